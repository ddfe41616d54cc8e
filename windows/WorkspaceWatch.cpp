#include "WorkspaceWatch.h"

#include "windows/UserFolders.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>

namespace varnholt {

namespace {
constexpr int kSettleMilliseconds = 150;
} // namespace

TWorkspaceWatch::TWorkspaceWatch(QObject* Parent, std::function<void()> Changed)
    : QObject(Parent), FWatcher(new QFileSystemWatcher(this)), FSettle(new QTimer(this)),
      FChanged(std::move(Changed)) {
    FSettle->setSingleShot(true);
    FSettle->setInterval(kSettleMilliseconds);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        FFolderChanged = true;
        FSettle->start();
    });
    connect(FWatcher, &QFileSystemWatcher::fileChanged, FSettle,
            static_cast<void (QTimer::*)()>(&QTimer::start));
    connect(FSettle, &QTimer::timeout, this, [this] {
        if (FFolderChanged)
            WatchFiles();
        FChanged();
    });
}

void TWorkspaceWatch::Watch(const QString& Folder) {
    FSettle->stop();
    if (!FWatcher->directories().isEmpty())
        FWatcher->removePaths(FWatcher->directories());
    FFolder = Folder;
    WatchFiles();
    if (Folder.isEmpty())
        return;
    NoteWorkspaceFolder(Folder);
    FWatcher->addPath(Folder);
}

void TWorkspaceWatch::WatchFiles() {
    FFolderChanged = false;
    FPending.clear();
    // A file replaced under its name is a new file: every watch is made anew.
    if (!FWatcher->files().isEmpty())
        FWatcher->removePaths(FWatcher->files());
    if (FFolder.isEmpty())
        return;
    const QDir Folder(FFolder);
    FPending.clear();
    for (const QString& Name : Folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (FPending.size() == MaxWatchedFiles)
            break;
        FPending.append(Folder.filePath(Name));
    }
    WatchPendingFiles();
}

void TWorkspaceWatch::WatchPendingFiles() {
    if (FPending.isEmpty())
        return;
    const qsizetype Count = std::min<qsizetype>(FPending.size(), FilesPerTurn);
    FWatcher->addPaths(FPending.first(Count));
    FPending.remove(0, Count);
    if (!FPending.isEmpty())
        QTimer::singleShot(0, this, [this] { WatchPendingFiles(); });
}

} // namespace varnholt

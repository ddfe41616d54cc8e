#include "WorkspaceWatch.h"

#include "windows/UserFolders.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>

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
    // A file replaced under its name is a new file: every watch is made anew.
    if (!FWatcher->files().isEmpty())
        FWatcher->removePaths(FWatcher->files());
    if (FFolder.isEmpty())
        return;
    const QDir Folder(FFolder);
    QStringList Files;
    for (const QString& Name : Folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (Files.size() == MaxWatchedFiles)
            break;
        Files.append(Folder.filePath(Name));
    }
    if (!Files.isEmpty())
        FWatcher->addPaths(Files);
}

} // namespace varnholt

/*
 * Passes folder changes through a single-shot timer: each reported change restarts its 150 ms, so
 * FChanged runs once after a burst. Watch can be called repeatedly and drops a notice still
 * pending for the earlier folder.
 */
#include "WorkspaceWatch.h"

#include "platform/FolderWatch.h"
#include "windows/shared/UserFolders.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

namespace varnholt {

namespace {
constexpr int kSettleMilliseconds = 150;
} // namespace

TWorkspaceWatch::TWorkspaceWatch(QObject* Parent, std::function<void()> Changed)
    : QObject(Parent), FSettle(new QTimer(this)), FChanged(std::move(Changed)) {
    FSettle->setSingleShot(true);
    FSettle->setInterval(kSettleMilliseconds);
    connect(FSettle, &QTimer::timeout, this, [this] { FChanged(); });
}

TWorkspaceWatch::~TWorkspaceWatch() {
    // As a child object it would otherwise live until the QObject base is destroyed, which is
    // after the member FFolderWatch has gone.
    delete FNotifier; // before the watch whose handle it listens to
}

void TWorkspaceWatch::Watch(const QString& Folder) {
    FSettle->stop();
    delete FNotifier;
    FNotifier = nullptr;
    FFolderWatch.reset();
    if (Folder.isEmpty())
        return;
    NoteWorkspaceFolder(Folder);
    FFolderWatch = std::make_unique<TFolderWatch>(QFile::encodeName(Folder).toStdString());
    if (FFolderWatch->Handle() < 0)
        return;
    FNotifier = new QSocketNotifier(FFolderWatch->Handle(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        if (FFolderWatch->TakeChanges())
            FSettle->start();
    });
}

} // namespace varnholt

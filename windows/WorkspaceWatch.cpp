#include "WorkspaceWatch.h"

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
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FSettle,
            static_cast<void (QTimer::*)()>(&QTimer::start));
    connect(FSettle, &QTimer::timeout, this, [this] { FChanged(); });
}

void TWorkspaceWatch::Watch(const QString& Folder) {
    FSettle->stop();
    if (const QStringList Watched = FWatcher->directories(); !Watched.isEmpty())
        FWatcher->removePaths(Watched);
    if (!Folder.isEmpty())
        FWatcher->addPath(Folder);
}

} // namespace varnholt

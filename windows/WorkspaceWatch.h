// Tells a window when the files of a workspace folder may have changed behind its back:
// files created, renamed, removed or given new times there (the way most editors save),
// a short moment after the last such change, so that a burst of writes costs one check.
// A write into a file in place shows only when the window looks again on its activation.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QFileSystemWatcher;
class QTimer;

namespace varnholt {

class TWorkspaceWatch : public QObject {
public:
    // Changed runs on the user-interface thread after a change has settled.
    TWorkspaceWatch(QObject* Parent, std::function<void()> Changed);

    // Watches Folder from now on instead of any earlier one; an empty Folder watches none.
    void Watch(const QString& Folder);

private:
    QFileSystemWatcher* FWatcher;
    QTimer* FSettle;
    std::function<void()> FChanged;
};

} // namespace varnholt

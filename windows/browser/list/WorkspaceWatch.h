// Tells a window when the files of a workspace folder may have changed behind its back:
// files created, renamed, removed or given new times there (the way most editors save),
// and files written in place (">>", "cat >", an editor that overwrites), a short moment
// after the last such change, so that a burst of writes costs one check. One watch of the
// system covers the folder, however many files it holds (platform/FolderWatch.h). The
// folder is noted as a workspace, where no file dialog starts.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace varnholt {

class TFolderWatch;

class TWorkspaceWatch : public QObject {
public:
    // Changed runs on the user-interface thread after a change has settled.
    TWorkspaceWatch(QObject* Parent, std::function<void()> Changed);
    ~TWorkspaceWatch() override;

    // Watches Folder from now on instead of any earlier one; an empty Folder watches none.
    // Where the system refuses a watch, changes show only when the window looks again (on
    // its activation, before it closes, at "Make").
    void Watch(const QString& Folder);

private:
    std::unique_ptr<TFolderWatch> FFolderWatch;
    QSocketNotifier* FNotifier = nullptr;
    QTimer* FSettle;
    std::function<void()> FChanged;
};

} // namespace varnholt

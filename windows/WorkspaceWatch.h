// Tells a window when the files of a workspace folder may have changed behind its back:
// files created, renamed, removed or given new times there (the way most editors save),
// and files written in place (">>", "cat >", an editor that overwrites), a short moment
// after the last such change, so that a burst of writes costs one check. The folder is
// noted as a workspace, where no file dialog starts.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QFileSystemWatcher;
class QTimer;

namespace varnholt {

class TWorkspaceWatch : public QObject {
public:
    // Beyond this many files in one workspace, writes in place show only when the window
    // looks again (on its activation, before it closes, at "Make"): the system's watches
    // are a resource that every program of the user shares.
    static constexpr int MaxWatchedFiles = 4096;

    // Changed runs on the user-interface thread after a change has settled.
    TWorkspaceWatch(QObject* Parent, std::function<void()> Changed);

    // Watches Folder and its files from now on instead of any earlier one; an empty Folder
    // watches none.
    void Watch(const QString& Folder);

private:
    // Watches the files that are in the folder now: FilesPerTurn of them at once, the rest
    // in later turns of the event loop, since each watch costs a call to the system and a
    // workspace of thousands of files would keep the windows from answering meanwhile.
    static constexpr int FilesPerTurn = 200;
    void WatchFiles();
    void WatchPendingFiles();
    QStringList FPending; // files still to be watched

    QFileSystemWatcher* FWatcher;
    QTimer* FSettle;
    QString FFolder;
    bool FFolderChanged = false; // files may have come, gone or been replaced
    std::function<void()> FChanged;
};

} // namespace varnholt

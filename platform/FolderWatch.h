// Changes to the files of one folder, as the system reports them: a file created, written
// (in place, or replaced under its name), given new times, renamed or removed there, and
// the folder's own removal. One watch of the system for the whole folder, however many
// files it holds: a watch for each file would cost a call to the system per file and run
// out of the watches that all of the user's programs share.
#pragma once

#include <string>

namespace varnholt {

class TFolderWatch {
public:
    // Watches Folder. Handle() is -1 when the system refuses (no such folder, no watch left).
    explicit TFolderWatch(const std::string& Folder);
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    // Readable (poll, a socket notifier) when changes have been reported.
    int Handle() const { return FHandle; }
    // Takes the changes reported so far: true when there were any.
    bool TakeChanges();

private:
    int FHandle = -1;
};

} // namespace varnholt

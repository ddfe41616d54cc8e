// Keeping the workspaces of copies of the program that run at the same time apart. Each
// running copy works in a session folder of its own under the workspace root and holds a
// lock on it (flock) for as long as it runs; the start-up wipe of the root deletes
// everything except the session folders whose lock another copy holds.
#pragma once

#include <memory>
#include <string>

namespace varnholt {

class TWorkspaceSession {
public:
    // Creates a fresh session folder under Root (which must exist) and locks it; nullptr
    // when that fails (Root missing or not writable).
    static std::unique_ptr<TWorkspaceSession> Create(const std::string& Root);
    // Removes the folder when it is empty, then releases the lock.
    ~TWorkspaceSession();
    TWorkspaceSession(const TWorkspaceSession&) = delete;
    TWorkspaceSession& operator=(const TWorkspaceSession&) = delete;

    // The session folder, with a trailing "/".
    const std::string& Path() const { return FPath; }

private:
    TWorkspaceSession(std::string Path, int Handle) : FPath(std::move(Path)), FHandle(Handle) {}
    std::string FPath;
    int FHandle;
};

// Deletes every item of Root (Root itself stays) except the folders locked by a live
// session. A folder is deleted only while the wipe holds its lock, so a copy that is just
// creating its session never loses it. Returns false when Root cannot be listed.
bool WipeWorkspaceRoot(const std::string& Root);

// The workspace root of a copy that cannot write beside its executable (a system-wide
// install): "varnholt/Temp" in the user's cache folder.
std::string UserWorkspaceRoot();

// True when Folder can be written: a file can be created in it.
bool IsWritableFolder(const std::string& Folder);

} // namespace varnholt

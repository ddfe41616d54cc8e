#include "WorkspaceLock.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace varnholt {

namespace {

// Opens Folder itself (never through a link) for locking; -1 when that fails.
int OpenFolder(const std::string& Folder) {
    return ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// True when the folder open as Handle is still the one at Path (no wipe removed it).
bool StillAt(int Handle, const std::string& Path) {
    struct stat Open {
    }, Named{};
    return ::fstat(Handle, &Open) == 0 && Open.st_nlink > 0 && ::lstat(Path.c_str(), &Named) == 0 &&
           Open.st_dev == Named.st_dev && Open.st_ino == Named.st_ino;
}

} // namespace

std::unique_ptr<TWorkspaceSession> TWorkspaceSession::Create(const std::string& Root) {
    // A wipe of another copy may take a new folder before it is locked: then try again.
    for (int Attempt = 0; Attempt < 8; ++Attempt) {
        std::string Template = IncludeTrailingSlash(Root) + "session-XXXXXX";
        if (::mkdtemp(Template.data()) == nullptr)
            return nullptr;
        const int Handle = OpenFolder(Template);
        if (Handle < 0)
            continue;
        if (::flock(Handle, LOCK_EX | LOCK_NB) == 0 && StillAt(Handle, Template))
            return std::unique_ptr<TWorkspaceSession>(
                new TWorkspaceSession(Template + "/", Handle));
        ::close(Handle);
    }
    return nullptr;
}

TWorkspaceSession::~TWorkspaceSession() {
    RemoveDir(ExcludeTrailingSlash(FPath)); // only when the archives left it empty
    ::close(FHandle);
}

bool WipeWorkspaceRoot(const std::string& Root) {
    std::vector<TSearchRec> Items;
    if (!ForEachItem(Root, [&Items](const TSearchRec& Item) {
            if (Item.Name != "." && Item.Name != "..")
                Items.push_back(Item);
        }))
        return false;
    const std::string Prefix = IncludeTrailingSlash(Root);
    for (const TSearchRec& Item : Items) {
        const std::string Path = Prefix + Item.Name;
        if (!Item.IsDirectory) {
            DeleteFile(Path);
            continue;
        }
        const int Handle = OpenFolder(Path);
        if (Handle < 0) {
            DeleteDirectory(Path); // cannot be locked, so no live copy holds it
            continue;
        }
        if (::flock(Handle, LOCK_EX | LOCK_NB) == 0)
            DeleteDirectory(Path); // held by us while it goes: no copy can take it meanwhile
        ::close(Handle);
    }
    return true;
}

std::string UserWorkspaceRoot() {
    return UserCacheFolder() + "/varnholt/Temp";
}

bool IsWritableFolder(const std::string& Folder) {
    std::string Probe = IncludeTrailingSlash(Folder) + ".write-probe-XXXXXX";
    const int Handle = ::mkstemp(Probe.data());
    if (Handle < 0)
        return false;
    ::close(Handle);
    ::unlink(Probe.c_str());
    return true;
}

} // namespace varnholt

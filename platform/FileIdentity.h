// A file's identity as the file system reports it: which file it is (device and inode),
// its size, and when its content (modification time) and its inode (change time) last
// changed. Equal identities prove a file unchanged, as far as a program can prove it:
// every write moves the change time, which no program can set back, so an edit that keeps
// the size and restores the modification time still shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnholt {

struct TFileTime {
    int64_t Seconds = 0;
    int64_t Nanoseconds = 0;

    auto operator<=>(const TFileTime&) const = default;
};

struct TFileIdentity {
    bool Exists = false; // a plain file (a symbolic link or a folder is none)
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    TFileTime Modified;
    TFileTime Changed;

    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the plain file Path; Exists is false when there is none.
TFileIdentity FileIdentityOf(const std::string& Path);
// The same for the file a symbolic link Path leads to, or for Path when it is no link.
TFileIdentity FileIdentityBehindLinks(const std::string& Path);
// The identity of the file open as Handle: what FileIdentityOf gives for its name while
// the name stays the file's, without looking the name up.
TFileIdentity FileIdentityOfHandle(int Handle);
// The identities of the files Names (plain names, no folders) in Folder, in their order,
// each looked up from one open handle of the folder rather than from the root; an empty
// name has none.
std::vector<TFileIdentity> FileIdentitiesIn(const std::string& Folder,
                                            const std::vector<std::string>& Names);

// Returns once a file written from now on is sure to get a change time later than Newest,
// however coarse the file system's clock: a file changed within the same tick of that
// clock as its identity was taken would otherwise look unchanged.
void WaitPastFileTime(const TFileTime& Newest);

} // namespace varnholt

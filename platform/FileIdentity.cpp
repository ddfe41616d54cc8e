#include "FileIdentity.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace varnholt {

namespace {

TFileTime FileTimeOf(const struct timespec& Time) {
    return {static_cast<int64_t>(Time.tv_sec), static_cast<int64_t>(Time.tv_nsec)};
}

TFileTime CoarseNow() {
    struct timespec Now {};
    // File times are taken from this clock: a tick of it, not the precise time.
    ::clock_gettime(CLOCK_REALTIME_COARSE, &Now);
    return FileTimeOf(Now);
}

// The identity lstat or fstatat reported; none when the call failed or found no plain file.
TFileIdentity IdentityOfStat(int Result, const struct stat& St) {
    if (Result != 0 || !S_ISREG(St.st_mode))
        return {};
    TFileIdentity Identity;
    Identity.Exists = true;
    Identity.Device = static_cast<uint64_t>(St.st_dev);
    Identity.Inode = static_cast<uint64_t>(St.st_ino);
    Identity.Size = static_cast<int64_t>(St.st_size);
    Identity.Modified = FileTimeOf(St.st_mtim);
    Identity.Changed = FileTimeOf(St.st_ctim);
    return Identity;
}

} // namespace

TFileIdentity FileIdentityOf(const std::string& Path) {
    struct stat St {};
    const int Result = ::lstat(Path.c_str(), &St);
    return IdentityOfStat(Result, St);
}

TFileIdentity FileIdentityOfHandle(int Handle) {
    struct stat St {};
    const int Result = ::fstat(Handle, &St);
    return IdentityOfStat(Result, St);
}

TFileIdentity FileIdentityBehindLinks(const std::string& Path) {
    struct stat St {};
    const int Result = ::stat(Path.c_str(), &St);
    return IdentityOfStat(Result, St);
}

namespace {

// From this many names on, two threads look them up, each half of them: the look-ups of
// different names in one folder do not wait for each other, and a browser looks at all of
// its workspace's files after each load and Make.
constexpr size_t kNamesForTwoThreads = 1024;

void LookUp(int Dir, const std::vector<std::string>& Names, size_t From, size_t To,
            std::vector<TFileIdentity>& Identities) {
    for (size_t i = From; i < To; ++i) {
        if (Names[i].empty())
            continue;
        struct stat St {};
        const int Result = ::fstatat(Dir, Names[i].c_str(), &St, AT_SYMLINK_NOFOLLOW);
        Identities[i] = IdentityOfStat(Result, St);
    }
}

} // namespace

std::vector<TFileIdentity> FileIdentitiesIn(const std::string& Folder,
                                            const std::vector<std::string>& Names) {
    std::vector<TFileIdentity> Identities(Names.size());
    // An empty folder is the working folder, as it is in front of a relative name.
    const int Dir =
        ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir < 0)
        return Identities; // no folder: no files
    size_t Half = Names.size();
    std::thread Helper;
    if (Names.size() >= kNamesForTwoThreads && std::thread::hardware_concurrency() > 1) {
        try {
            Helper = std::thread([&, From = Names.size() / 2] {
                LookUp(Dir, Names, From, Names.size(), Identities);
            });
            Half = Names.size() / 2;
        } catch (const std::system_error&) {
            // no thread to be had: this one looks them all up
        }
    }
    LookUp(Dir, Names, 0, Half, Identities);
    if (Helper.joinable())
        Helper.join();
    ::close(Dir);
    return Identities;
}

void WaitPastFileTime(const TFileTime& Newest) {
    // A time in whole seconds comes from a file system that keeps no finer times: a later
    // write in the same second would get the same time.
    const TFileTime Past = Newest.Nanoseconds == 0 ? TFileTime{Newest.Seconds + 1, 0} : Newest;
    const struct timespec Pause { 0, 1000000 };
    while (CoarseNow() <= Past)
        ::nanosleep(&Pause, nullptr);
}

} // namespace varnholt

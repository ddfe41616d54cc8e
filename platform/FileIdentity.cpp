#include "FileIdentity.h"

#include <ctime>
#include <sys/stat.h>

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

} // namespace

TFileIdentity FileIdentityOf(const std::string& Path) {
    struct stat St {};
    if (::lstat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode))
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

void WaitPastFileTime(const TFileTime& Newest) {
    // A time in whole seconds comes from a file system that keeps no finer times: a later
    // write in the same second would get the same time.
    const TFileTime Past = Newest.Nanoseconds == 0 ? TFileTime{Newest.Seconds + 1, 0} : Newest;
    const struct timespec Pause { 0, 1000000 };
    while (CoarseNow() <= Past)
        ::nanosleep(&Pause, nullptr);
}

} // namespace varnholt

#include "SaveFile.h"

#include "Errors.h"
#include "FileSystem.h"
#include "Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt {

namespace {

std::string ResolveTarget(const std::string& Target) {
    // Saving through a symbolic link replaces the file it points to, not the link.
    char Resolved[PATH_MAX];
    struct stat St {};
    if (::lstat(Target.c_str(), &St) == 0 && S_ISLNK(St.st_mode) &&
        ::realpath(Target.c_str(), Resolved) != nullptr)
        return Resolved;
    return Target;
}

// An existing target must be writable and not held by another of our processes.
int LockExistingTarget(const std::string& Shown, const std::string& Target) {
    struct stat St {};
    if (::stat(Target.c_str(), &St) != 0)
        return -1;
    if (S_ISDIR(St.st_mode))
        throw EFCreateError(CannotCreateFileMessage(Shown, SystemErrorText(EISDIR)));
    if (::access(Target.c_str(), W_OK) != 0)
        throw EFCreateError(CannotCreateFileMessage(Shown, SystemErrorText(errno)));
    const int Fd = ::open(Target.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return -1;
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(Fd);
        throw EFCreateError(CannotCreateFileMessage(Shown, kSharingViolationText));
    }
    return Fd;
}

// Removes temporaries of Target that no live save holds (left by a process that was killed).
void RemoveStaleTemporaries(const std::string& Target) {
    const std::string Prefix = TSaveFileStream::TemporaryPrefix(Target);
    const std::string Folder = ExtractFilePath(Target);
    const std::string NamePrefix = Prefix.substr(Folder.size());
    ForEachItem(Folder.empty() ? "." : Folder, [&](const TSearchRec& Item) {
        if (Item.IsDirectory || Item.Name.compare(0, NamePrefix.size(), NamePrefix) != 0)
            return;
        const std::string Path = Folder + Item.Name;
        const int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (Fd < 0)
            return;
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(Path.c_str());
        ::close(Fd);
    });
}

// A name for the temporary that does not exist yet.
std::string UniqueTemporaryName(const std::string& Target) {
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device Random;
    for (;;) {
        std::string Name = TSaveFileStream::TemporaryPrefix(Target);
        for (int i = 0; i < 8; ++i)
            Name += Letters[Random() % (sizeof Letters - 1)];
        struct stat St {};
        if (::lstat(Name.c_str(), &St) != 0)
            return Name;
    }
}

// Creates the temporary: unnamed where the file system allows it, so that nothing is left
// behind when the process dies while writing; else under a name with the target's prefix.
int CreateTemporary(const std::string& Shown, const std::string& Target, std::string& Name) {
    const std::string Folder = ExtractFilePath(Target);
    int Fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (Fd >= 0) {
        Name.clear();
    } else {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw EFCreateError(CannotCreateFileMessage(Shown, SystemErrorText(errno)));
        std::string Template = TSaveFileStream::TemporaryPrefix(Target) + "XXXXXX";
        Fd = ::mkostemp(Template.data(), O_CLOEXEC);
        if (Fd < 0)
            throw EFCreateError(CannotCreateFileMessage(Shown, SystemErrorText(errno)));
        Name = Template;
    }
    // Held while writing, so that a clean-up of stale temporaries can tell a live one.
    ::flock(Fd, LOCK_EX | LOCK_NB);
    return Fd;
}

// Gives an unnamed temporary a name in its folder.
bool LinkTemporary(int Fd, const std::string& Name) {
    const std::string Self = "/proc/self/fd/" + std::to_string(Fd);
    return ::linkat(AT_FDCWD, Self.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           ::linkat(Fd, "", AT_FDCWD, Name.c_str(), AT_EMPTY_PATH) == 0;
}

} // namespace

std::string TSaveFileStream::TemporaryPrefix(const std::string& Target) {
    return ExtractFilePath(Target) + "." + ExtractFileName(Target) + ".varnholt-";
}

TSaveFileStream::TPrepared TSaveFileStream::Prepare(const std::string& Target) {
    TPrepared P{ResolveTarget(Target), std::string(), -1, -1};
    P.TargetLock = LockExistingTarget(Target, P.Target);
    RemoveStaleTemporaries(P.Target);
    try {
        P.TemporaryHandle = CreateTemporary(Target, P.Target, P.Temporary);
    } catch (...) {
        if (P.TargetLock >= 0)
            ::close(P.TargetLock);
        throw;
    }
    return P;
}

TSaveFileStream::TSaveFileStream(const std::string& Target) : TSaveFileStream(Prepare(Target)) {}

TSaveFileStream::TSaveFileStream(TPrepared Prepared)
    : TFileStream(std::move(Prepared.Temporary), Prepared.TemporaryHandle),
      FTarget(std::move(Prepared.Target)), FTargetLock(Prepared.TargetLock) {}

TSaveFileStream::~TSaveFileStream() {
    if (!FCommitted) {
        CloseHandle();
        if (!FileName().empty())
            ::unlink(FileName().c_str());
    }
    if (FTargetLock >= 0)
        ::close(FTargetLock);
}

void TSaveFileStream::Commit() {
    // The new file takes the permissions the target has (or would get when created).
    struct stat St {};
    mode_t Mode;
    if (::stat(FTarget.c_str(), &St) == 0) {
        Mode = St.st_mode & 07777;
    } else {
        const mode_t Mask = ::umask(0);
        ::umask(Mask);
        Mode = 0666 & ~Mask;
    }
    ::fchmod(Handle(), Mode);
    std::string Name = FileName();
    if (Name.empty()) {
        Name = UniqueTemporaryName(FTarget);
        if (!LinkTemporary(Handle(), Name))
            throw EFCreateError(CannotCreateFileMessage(FTarget, SystemErrorText(errno)));
    }
    const bool Closed = CloseHandle();
    if (!Closed || ::rename(Name.c_str(), FTarget.c_str()) != 0) {
        const int Err = errno;
        ::unlink(Name.c_str());
        if (!Closed)
            throw EWriteError(kStreamWriteErrorText);
        throw EFCreateError(CannotCreateFileMessage(FTarget, SystemErrorText(Err)));
    }
    FCommitted = true;
}

} // namespace varnholt

#include "SaveFile.h"

#include "Errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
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

std::string FolderOf(const std::string& Path) {
    const auto Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string BaseNameOf(const std::string& Path) {
    const auto Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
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

int CreateTemporary(const std::string& Shown, const std::string& Target, std::string& Name) {
    std::string Template = TSaveFileStream::TemporaryPrefix(Target) + "XXXXXX";
    const int Fd = ::mkostemp(Template.data(), O_CLOEXEC);
    if (Fd < 0)
        throw EFCreateError(CannotCreateFileMessage(Shown, SystemErrorText(errno)));
    // Held while writing, so a clean-up of stale temporaries can tell a live one.
    ::flock(Fd, LOCK_EX | LOCK_NB);
    Name = Template;
    return Fd;
}

} // namespace

std::string TSaveFileStream::TemporaryPrefix(const std::string& Target) {
    return FolderOf(Target) + "." + BaseNameOf(Target) + ".varnholt-";
}

TSaveFileStream::TPrepared TSaveFileStream::Prepare(const std::string& Target) {
    TPrepared P{ResolveTarget(Target), std::string(), -1, -1};
    P.TargetLock = LockExistingTarget(Target, P.Target);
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
    if (!CloseHandle())
        throw EWriteError(kStreamWriteErrorText);
    if (::rename(FileName().c_str(), FTarget.c_str()) != 0)
        throw EFCreateError(CannotCreateFileMessage(FTarget, SystemErrorText(errno)));
    FCommitted = true;
}

} // namespace varnholt

#include "SaveFile.h"

#include "Errors.h"
#include "FileCopy.h"
#include "FileSystem.h"
#include "Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
// Returns -1 with errno set when the folder refuses it.
int CreateTemporary(const std::string& Target, std::string& Name) {
    const std::string Folder = ExtractFilePath(Target);
    int Fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (Fd >= 0) {
        Name.clear();
    } else {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
        std::string Template = TSaveFileStream::TemporaryPrefix(Target) + "XXXXXX";
        Fd = ::mkostemp(Template.data(), O_CLOEXEC);
        if (Fd < 0)
            return -1;
        Name = Template;
    }
    // Held while writing, so that a clean-up of stale temporaries can tell a live one.
    ::flock(Fd, LOCK_EX | LOCK_NB);
    return Fd;
}

// An unnamed temporary outside the target's folder, for a target written in place: in the
// system's temporary folder, else in memory. Read back by the commit, so opened for both.
int CreateDetachedTemporary() {
    const char* Folder = std::getenv("TMPDIR");
    int Fd = ::open(Folder != nullptr && *Folder != '\0' ? Folder : "/tmp",
                    O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (Fd < 0)
        Fd = ::memfd_create("varnholt-save", MFD_CLOEXEC);
    return Fd;
}

// The process's umask, read from /proc without changing it: asking umask() means setting
// it, and a file another thread creates between setting and putting it back would get
// every permission. Only where /proc does not say is umask() asked, once.
mode_t ProcessUmask() {
    if (std::FILE* Status = std::fopen("/proc/self/status", "re")) {
        char Line[256];
        unsigned Mask = 0;
        bool Found = false;
        while (!Found && std::fgets(Line, sizeof Line, Status) != nullptr)
            Found = std::sscanf(Line, "Umask: %o", &Mask) == 1;
        std::fclose(Status);
        if (Found)
            return static_cast<mode_t>(Mask);
    }
    static const mode_t Asked = [] {
        const mode_t Mask = ::umask(0);
        ::umask(Mask);
        return Mask;
    }();
    return Asked;
}

// The mode a file created now gets: 0666 less the process's umask.
mode_t NewFileMode() {
    return 0666 & ~ProcessUmask();
}

// Gives the new file the old one's owner and group where the process may (an owner who is
// not the administrator may still pass the group on, when it is one of the owner's own),
// then its mode, which a change of owner may have cut.
void KeepOwnerAndMode(int Fd, const struct stat& Old) {
    if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0)
        (void)!::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid);
    ::fchmod(Fd, Old.st_mode & 07777);
}

// Flushes a folder's list of names, so that a rename in it survives a power cut. A folder
// that cannot be flushed changes nothing: the file itself is in place already.
void FlushFolder(const std::string& Folder) {
    const int Fd =
        ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return;
    ::fsync(Fd);
    ::close(Fd);
}

// Whether the locked target has names besides its own (hard links), which must go on
// naming it after the save.
bool HasOtherNames(int TargetLock) {
    struct stat St {};
    return TargetLock >= 0 && ::fstat(TargetLock, &St) == 0 && St.st_nlink > 1;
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
    TPrepared P;
    P.Target = ResolveTarget(Target);
    P.TargetLock = LockExistingTarget(Target, P.Target);
    try {
        if (!HasOtherNames(P.TargetLock)) {
            RemoveStaleTemporaries(P.Target);
            P.TemporaryHandle = CreateTemporary(P.Target, P.Temporary);
            const int Err = errno;
            // A folder that refuses new files still lets a writable file in it be written.
            const bool FolderRefuses = Err == EACCES || Err == EPERM;
            if (P.TemporaryHandle < 0 && (P.TargetLock < 0 || !FolderRefuses))
                throw EFCreateError(CannotCreateFileMessage(Target, SystemErrorText(Err)));
        }
        if (P.TemporaryHandle < 0)
            PrepareInPlace(Target, P);
    } catch (...) {
        for (int Fd : {P.TargetLock, P.TargetWrite})
            if (Fd >= 0)
                ::close(Fd);
        throw;
    }
    return P;
}

void TSaveFileStream::PrepareInPlace(const std::string& Shown, TPrepared& P) {
    P.TargetWrite = ::open(P.Target.c_str(), O_WRONLY | O_CLOEXEC);
    if (P.TargetWrite < 0)
        throw EFCreateError(CannotCreateFileMessage(Shown, SystemErrorText(errno)));
    P.TemporaryHandle = CreateDetachedTemporary();
    if (P.TemporaryHandle < 0)
        throw EFCreateError(CannotCreateFileMessage(Shown, SystemErrorText(errno)));
}

TSaveFileStream::TSaveFileStream(const std::string& Target) : TSaveFileStream(Prepare(Target)) {}

TSaveFileStream::TSaveFileStream(TPrepared Prepared)
    : TFileStream(std::move(Prepared.Temporary), Prepared.TemporaryHandle),
      FTarget(std::move(Prepared.Target)), FTargetLock(Prepared.TargetLock),
      FTargetWrite(Prepared.TargetWrite) {}

TSaveFileStream::~TSaveFileStream() {
    if (!FCommitted) {
        CloseHandle();
        if (!FileName().empty())
            ::unlink(FileName().c_str());
    }
    for (int Fd : {FTargetWrite, FTargetLock})
        if (Fd >= 0)
            ::close(Fd);
}

void TSaveFileStream::Commit(const std::function<void()>& LastCheck) {
    if (FTargetWrite >= 0)
        CommitInPlace(LastCheck);
    else
        CommitByRename(LastCheck);
    FCommitted = true;
}

void TSaveFileStream::CommitByRename(const std::function<void()>& LastCheck) {
    // The new file takes the owner, group and permissions the target has (or the
    // permissions it would get when created).
    struct stat St {};
    if (::stat(FTarget.c_str(), &St) == 0)
        KeepOwnerAndMode(Handle(), St);
    else
        ::fchmod(Handle(), NewFileMode());
    if (LastCheck)
        LastCheck();
    // On the disk before its name replaces the old file's: file systems that write a rename
    // before the data would otherwise leave an empty file after a power cut.
    if (::fsync(Handle()) != 0)
        throw EWriteError(kStreamWriteErrorText);
    if (LastCheck)
        LastCheck(); // before an unnamed temporary gets a name that could be left behind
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
    FlushFolder(ExtractFilePath(FTarget));
}

void TSaveFileStream::CommitInPlace(const std::function<void()>& LastCheck) {
    if (LastCheck)
        LastCheck();
    // The new content is complete in the temporary; the target changes only from here on.
    // Its room is taken first, so that a full disk stops the save before the first byte.
    const int64_t NewSize = Size();
    if (NewSize > 0 && ::fallocate(FTargetWrite, FALLOC_FL_KEEP_SIZE, 0, NewSize) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        throw EWriteError(kStreamWriteErrorText);
    std::vector<uint8_t> Scratch;
    if (CopyBetweenFiles(Handle(), 0, FTargetWrite, 0, NewSize, Scratch) != NewSize ||
        ::ftruncate(FTargetWrite, NewSize) != 0 || ::fsync(FTargetWrite) != 0)
        throw EWriteError(kStreamWriteErrorText);
    CloseHandle();
}

void TSaveFileStream::WrittenByCopy(int64_t Position, int64_t Count) {
    // A hint: a failure here shows, if it matters, in Commit's flush.
    (void)::sync_file_range(Handle(), Position, Count, SYNC_FILE_RANGE_WRITE);
}

} // namespace varnholt

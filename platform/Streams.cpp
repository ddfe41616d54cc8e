#include "Streams.h"

#include "ByteOrder.h"
#include "Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt {

// ---- TStream ---------------------------------------------------------------

int64_t TStream::Size() {
    const int64_t Saved = Position();
    const int64_t End = Seek(0, TSeekOrigin::soEnd);
    SetPosition(Saved);
    return End;
}

int64_t TStream::ReadAt(int64_t Pos, void* Buffer, int64_t Count) {
    const int64_t Saved = Position();
    SetPosition(Pos);
    const int64_t Got = Read(Buffer, Count);
    SetPosition(Saved);
    return Got;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError(kStreamReadErrorText);
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError(kStreamWriteErrorText);
}

void TStream::WriteInt32(int32_t Value) {
    uint8_t Bytes[4];
    WriteInt32LE(Bytes, Value);
    WriteBuffer(Bytes, 4);
}

// ---- TFileStream -----------------------------------------------------------

namespace {

[[noreturn]] void ThrowOpenError(const std::string& Name, TFileMode Mode, const std::string& Why) {
    if (Mode == TFileMode::fmOpenReadShareDenyWrite || Mode == TFileMode::fmOpenReadExclusive ||
        Mode == TFileMode::fmOpenReadUnshared)
        throw EFOpenError(CannotOpenFileMessage(Name, Why));
    throw EFCreateError(CannotCreateFileMessage(Name, Why));
}

int CreateFresh(const std::string& Name) {
    const int Flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int Fd = ::open(Name.c_str(), Flags, 0666);
    if (Fd < 0 && errno == ELOOP && ::unlink(Name.c_str()) == 0)
        Fd = ::open(Name.c_str(), Flags, 0666);
    if (Fd < 0)
        ThrowOpenError(Name, TFileMode::fmCreateFresh, SystemErrorText(errno));
    return Fd;
}

int OpenWithShareMode(const std::string& Name, TFileMode Mode) {
    if (Mode == TFileMode::fmCreateFresh)
        return CreateFresh(Name);
    const bool Reading = Mode != TFileMode::fmCreateExclusive;
    const bool Shared = Mode == TFileMode::fmOpenReadShareDenyWrite;
    // No O_TRUNC here: an existing file is truncated only once the lock is ours.
    const int Flags = Reading ? O_RDONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_CLOEXEC;
    const int Fd = ::open(Name.c_str(), Flags, 0666);
    if (Fd < 0)
        ThrowOpenError(Name, Mode, SystemErrorText(errno));
    struct stat St {};
    if (::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode)) {
        ::close(Fd);
        ThrowOpenError(Name, Mode, SystemErrorText(EISDIR));
    }
    // Share modes are advisory locks among our own processes: readers share, a writer excludes.
    if (Mode != TFileMode::fmOpenReadUnshared &&
        ::flock(Fd, (Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        const int Err = errno;
        ::close(Fd);
        ThrowOpenError(Name, Mode,
                       Err == EWOULDBLOCK ? kSharingViolationText : SystemErrorText(Err));
    }
    if (!Reading && ::ftruncate(Fd, 0) != 0) {
        const int Err = errno;
        ::close(Fd);
        ThrowOpenError(Name, Mode, SystemErrorText(Err));
    }
    return Fd;
}

} // namespace

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode)
    : FName(FileName), FHandle(OpenWithShareMode(FileName, Mode)) {}

TFileStream::TFileStream(std::string FileName, int Handle)
    : FName(std::move(FileName)), FHandle(Handle) {}

TFileStream::~TFileStream() {
    CloseHandle();
}

bool TFileStream::CloseHandle() {
    if (FHandle < 0)
        return true;
    const bool Ok = ::close(FHandle) == 0;
    FHandle = -1;
    return Ok;
}

namespace {
// Repeats a read or write of the bytes from Done on until Count are done, the call reports
// the end, or an error other than an interruption; returns how many were done.
template <class TStep> int64_t Repeat(int64_t Count, TStep Step) {
    int64_t Done = 0;
    while (Done < Count) {
        const ssize_t N = Step(Done, static_cast<size_t>(Count - Done));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Done += N;
    }
    return Done;
}
} // namespace

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    auto* P = static_cast<char*>(Buffer);
    return Repeat(Count, [&](int64_t Done, size_t N) { return ::read(FHandle, P + Done, N); });
}

int64_t TFileStream::ReadAt(int64_t Pos, void* Buffer, int64_t Count) {
    if (Pos < 0)
        return 0;
    auto* P = static_cast<char*>(Buffer);
    return Repeat(
        Count, [&](int64_t Done, size_t N) { return ::pread(FHandle, P + Done, N, Pos + Done); });
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    const auto* P = static_cast<const char*>(Buffer);
    return Repeat(Count, [&](int64_t Done, size_t N) { return ::write(FHandle, P + Done, N); });
}

int64_t TFileStream::WriteAt(int64_t Pos, const void* Buffer, int64_t Count) {
    const auto* P = static_cast<const char*>(Buffer);
    return Repeat(
        Count, [&](int64_t Done, size_t N) { return ::pwrite(FHandle, P + Done, N, Pos + Done); });
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int Whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : Origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t Pos = ::lseek(FHandle, Offset, Whence);
    return Pos < 0 ? ::lseek(FHandle, 0, SEEK_CUR) : Pos;
}

int64_t TFileStream::Size() {
    struct stat St {};
    return ::fstat(FHandle, &St) == 0 ? St.st_size : 0;
}

void TFileStream::SetSize(int64_t NewSize) {
    if (::ftruncate(FHandle, NewSize) != 0)
        throw EWriteError(kStreamWriteErrorText);
}

// ---- TMemoryStream ---------------------------------------------------------

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    const int64_t Got = ReadAt(FPosition, Buffer, Count);
    FPosition += Got;
    return Got;
}

int64_t TMemoryStream::ReadAt(int64_t Pos, void* Buffer, int64_t Count) {
    if (Pos < 0 || Count <= 0 || Pos >= Size())
        return 0;
    const int64_t Got = std::min(Count, Size() - Pos);
    std::memcpy(Buffer, FData.data() + Pos, static_cast<size_t>(Got));
    return Got;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (FPosition < 0 || Count <= 0)
        return 0;
    if (FPosition + Count > Size())
        SetSize(FPosition + Count);
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t Base = Origin == TSeekOrigin::soBeginning ? 0
                         : Origin == TSeekOrigin::soCurrent ? FPosition
                                                            : Size();
    FPosition = Base + Offset;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    try {
        FData.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kMemoryStreamExpandText);
    } catch (const std::length_error&) {
        throw EOutOfMemory(kMemoryStreamExpandText);
    }
    FPosition = std::min(FPosition, Size());
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream File(FileName, TFileMode::fmOpenReadShareDenyWrite);
    LoadFromStream(File);
}

void TMemoryStream::LoadFromStream(TStream& Source) {
    Source.SetPosition(0);
    const int64_t Count = Source.Size();
    SetSize(Count);
    FPosition = 0;
    if (Count != 0)
        Source.ReadBuffer(FData.data(), Count);
}

} // namespace varnholt

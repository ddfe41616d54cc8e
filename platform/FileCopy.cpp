#include "FileCopy.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace varnholt {

namespace {

constexpr int64_t kPiece = 1 << 20; // bytes copied through memory at a time

void ReserveScratch(std::vector<uint8_t>& Scratch, int64_t Count) {
    if (Scratch.size() < static_cast<size_t>(std::min(Count, kPiece)))
        Scratch.resize(static_cast<size_t>(std::min(Count, kPiece)));
}

int64_t CopyThroughMemory(int From, int64_t FromPos, int To, int64_t ToPos, int64_t Count,
                          std::vector<uint8_t>& Scratch) {
    ReserveScratch(Scratch, Count);
    int64_t Done = 0;
    while (Done < Count) {
        const int64_t Want = std::min<int64_t>(Count - Done, static_cast<int64_t>(Scratch.size()));
        const ssize_t Got =
            ::pread(From, Scratch.data(), static_cast<size_t>(Want), FromPos + Done);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            break;
        for (ssize_t Put = 0; Put < Got;) {
            const ssize_t N = ::pwrite(To, Scratch.data() + Put, static_cast<size_t>(Got - Put),
                                       ToPos + Done + Put);
            if (N < 0 && errno == EINTR)
                continue;
            if (N <= 0)
                return Done + Put;
            Put += N;
        }
        Done += Got;
    }
    return Done;
}

} // namespace

int64_t CopyBetweenFiles(int From, int64_t FromPos, int To, int64_t ToPos, int64_t Count,
                         std::vector<uint8_t>& Scratch) {
    int64_t Done = 0;
    while (Done < Count) {
        loff_t In = FromPos + Done, Out = ToPos + Done;
        const ssize_t N =
            ::copy_file_range(From, &In, To, &Out, static_cast<size_t>(Count - Done), 0);
        if (N > 0) {
            Done += N;
            continue;
        }
        if (N == 0)
            return Done; // the source ended
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF || errno == ETXTBSY || errno == EPERM)
            return Done +
                   CopyThroughMemory(From, FromPos + Done, To, ToPos + Done, Count - Done, Scratch);
        return Done; // a write error such as a full disk
    }
    return Done;
}

int64_t CopyBetweenStreams(TStream& From, int64_t FromPos, TStream& To, int64_t ToPos,
                           int64_t Count, std::vector<uint8_t>& Scratch) {
    if (Count <= 0)
        return 0;
    if (From.FileHandle() >= 0 && To.FileHandle() >= 0) {
        const int64_t Copied =
            CopyBetweenFiles(From.FileHandle(), FromPos, To.FileHandle(), ToPos, Count, Scratch);
        if (Copied > 0)
            To.WrittenByCopy(ToPos, Copied);
        return Copied;
    }
    ReserveScratch(Scratch, Count);
    To.SetPosition(ToPos);
    int64_t Done = 0;
    while (Done < Count) {
        const int64_t Want = std::min<int64_t>(Count - Done, static_cast<int64_t>(Scratch.size()));
        const int64_t Got = From.ReadAt(FromPos + Done, Scratch.data(), Want);
        if (Got <= 0)
            break;
        const int64_t Put = To.Write(Scratch.data(), Got);
        Done += std::max<int64_t>(Put, 0);
        if (Put < Got)
            break;
    }
    return Done;
}

void TJoinedCopy::Copy(TStream& From, int64_t FromPos, TStream& To, int64_t ToPos, int64_t Count) {
    if (Count <= 0)
        return;
    if (FCount > 0 && &From == FFrom && &To == FTo && FromPos == FFromPos + FCount &&
        ToPos == FToPos + FCount) {
        FCount += Count;
        return;
    }
    Finish();
    FFrom = &From;
    FTo = &To;
    FFromPos = FromPos;
    FToPos = ToPos;
    FCount = Count;
}

void TJoinedCopy::Finish() {
    const int64_t Count = FCount;
    FCount = 0;
    const int64_t Piece = BeforePiece ? PieceSize : Count;
    for (int64_t Done = 0; Done < Count; Done += Piece) {
        if (BeforePiece)
            BeforePiece();
        const int64_t Part = std::min(Piece, Count - Done);
        if (CopyBetweenStreams(*FFrom, FFromPos + Done, *FTo, FToPos + Done, Part, FScratch) !=
            Part)
            throw EWriteError(kStreamWriteErrorText);
    }
}

void TJoinedWrite::Write(int64_t Pos, const uint8_t* Data, size_t Count) {
    if (!FWaiting.empty() && (Pos != FPos + static_cast<int64_t>(FWaiting.size()) ||
                              FWaiting.size() + Count > JoinedSize))
        Finish();
    if (Count >= JoinedSize) {
        FTo.SetPosition(Pos);
        FTo.WriteBuffer(Data, static_cast<int64_t>(Count));
        return;
    }
    if (FWaiting.empty()) {
        FWaiting.reserve(JoinedSize);
        FPos = Pos;
    }
    FWaiting.insert(FWaiting.end(), Data, Data + Count);
}

void TJoinedWrite::Finish() {
    if (FWaiting.empty())
        return;
    FTo.SetPosition(FPos);
    FTo.WriteBuffer(FWaiting.data(), static_cast<int64_t>(FWaiting.size()));
    FWaiting.clear();
}

} // namespace varnholt

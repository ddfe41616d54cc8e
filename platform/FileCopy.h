// Copying between streams: inside the kernel, without passing the bytes through memory,
// where both are open files.
#pragma once

#include "platform/Streams.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace varnholt {

// Copies up to Count bytes from position FromPos of the file From to position ToPos of the
// file To. Falls back to reading and writing through Scratch where the kernel cannot copy.
// Returns how many bytes were copied: fewer when From ends early or a write fails.
int64_t CopyBetweenFiles(int From, int64_t FromPos, int To, int64_t ToPos, int64_t Count,
                         std::vector<uint8_t>& Scratch);

// Copies up to Count bytes from position FromPos of From to position ToPos of To: between
// two open files as CopyBetweenFiles does, otherwise a piece at a time through Scratch
// (From read with ReadAt, so several copies may read it at once; To written from ToPos on).
// Returns how many bytes were copied: fewer when From ends early or a write comes up short.
int64_t CopyBetweenStreams(TStream& From, int64_t FromPos, TStream& To, int64_t ToPos,
                           int64_t Count, std::vector<uint8_t>& Scratch);

// Copies in as few pieces as it can: a copy that continues the waiting one in both streams
// joins it, so a run of adjacent pieces (the unchanged entries of an archive) costs one
// kernel copy instead of one per piece. Other copies, and Finish, complete the waiting one.
class TJoinedCopy {
public:
    explicit TJoinedCopy(std::vector<uint8_t>& Scratch) : FScratch(Scratch) {}

    // Copies Count bytes from FromPos of From to ToPos of To, now or later. Raises
    // EWriteError "Stream write error" when a waiting copy it completes comes up short.
    void Copy(TStream& From, int64_t FromPos, TStream& To, int64_t ToPos, int64_t Count);
    // Completes the waiting copy, raising EWriteError when it comes up short (From ends
    // early or a write fails). Call it before anything else writes to the target.
    void Finish();

    // When set, called before each piece of at most PieceSize bytes that Finish copies: a
    // long run of pieces can be stopped by its exception (a cancel) between two of them.
    std::function<void()> BeforePiece;
    static constexpr int64_t PieceSize = 4 << 20;

private:
    std::vector<uint8_t>& FScratch;
    TStream* FFrom = nullptr;
    TStream* FTo = nullptr;
    int64_t FFromPos = 0;
    int64_t FToPos = 0;
    int64_t FCount = 0; // bytes waiting
};

// Gathers writes that follow one another in To and writes them as one: the compressed
// entries of an archive, often a few KB each, then cost a write for every megabyte instead
// of a seek and a write each. Finish writes what waits; call it before anything else
// writes to To.
class TJoinedWrite {
public:
    explicit TJoinedWrite(TStream& To) : FTo(To) {}

    // Writes Count bytes at Pos of To, now or later. Raises EWriteError "Stream write
    // error" when a waiting write it completes comes up short.
    void Write(int64_t Pos, const uint8_t* Data, size_t Count);
    void Finish();

    static constexpr size_t JoinedSize = 1 << 20;

private:
    TStream& FTo;
    int64_t FPos = 0;
    std::vector<uint8_t> FWaiting;
};

} // namespace varnholt

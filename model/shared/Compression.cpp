/*
 * Deflates and inflates with zlib in three ways: a write-only stream that passes compressed blocks
 * to its destination as they fill, a compressor that turns one buffer in memory into another, and
 * an inflater fed in pieces that hands a limited part of its output to a callback. Input reaches
 * zlib in slices that fit its 32-bit counters. The stream needs Finish after the last Write, and
 * the inflater needs Begin before the first Feed of every stream. The two reusable classes reset
 * their zlib state between streams instead of allocating it again.
 */
#include "Compression.h"

#include <algorithm>
#include <climits>
#include <vector>
#include <zlib.h>

namespace varnholt {

namespace {
int ZLibLevel(TCompressionLevel Level) {
    switch (Level) {
    case TCompressionLevel::clNone:
        return Z_NO_COMPRESSION;
    case TCompressionLevel::clFastest:
        return Z_BEST_SPEED;
    case TCompressionLevel::clMax:
        return Z_BEST_COMPRESSION;
    case TCompressionLevel::clDefault:
        break;
    }
    return Z_DEFAULT_COMPRESSION;
}

// zlib counts in 32-bit units; larger pieces are passed on in slices of this size.
constexpr int64_t kMaxSlice = 1 << 30;
// One megabyte between two cancel checks, so that a long compression can stop soon.
constexpr int64_t kCheckedSlice = 1 << 20;
} // namespace

// ---- TCompressionStream ----------------------------------------------------

struct TCompressionStream::TState {
    // zlib's internal state points back to this struct, so it must keep one address from init to
    // end; the heap-allocated state sees to that.
    z_stream Z{};
    std::vector<uint8_t> Out = std::vector<uint8_t>(BlockSize);
};

TCompressionStream::TCompressionStream(TCompressionLevel Level, TStream& Dest,
                                       TCompressionProgress OnProgress)
    : FState(std::make_unique<TState>()), FDest(Dest), FOnProgress(std::move(OnProgress)) {
    if (deflateInit(&FState->Z, ZLibLevel(Level)) != Z_OK)
        throw EZCompressionError();
    FState->Z.next_out = FState->Out.data();
    FState->Z.avail_out = BlockSize;
}

// Frees zlib's memory but writes nothing: output still held back is lost unless Finish ran before.
TCompressionStream::~TCompressionStream() {
    deflateEnd(&FState->Z);
}

void TCompressionStream::PassBlock(int64_t Count) {
    FDest.WriteBuffer(FState->Out.data(), Count);
    FCompressedBytes += Count;
    FState->Z.next_out = FState->Out.data();
    FState->Z.avail_out = BlockSize;
}

// Runs deflate until the input is used up or, with Z_FINISH, until the stream has ended.
// Z_BUF_ERROR is no failure here: it comes when a block filled just as the input ran out and the
// extra turn finds nothing to do.
void TCompressionStream::Deflate(int Flush) {
    z_stream& Z = FState->Z;
    for (;;) {
        const int Result = deflate(&Z, Flush);
        if (Result == Z_STREAM_ERROR)
            throw EZCompressionError();
        // Tested before the end condition, because a full block may mean that zlib holds more
        // output even with no input left.
        if (Z.avail_out == 0) {
            PassBlock(BlockSize);
            if (FOnProgress)
                FOnProgress(*this);
            continue;
        }
        if (Flush == Z_FINISH ? Result == Z_STREAM_END : Z.avail_in == 0)
            return;
    }
}

int64_t TCompressionStream::Write(const void* Buffer, int64_t Count) {
    const auto* P = static_cast<const uint8_t*>(Buffer);
    for (int64_t Done = 0; Done < Count;) {
        const int64_t Slice = std::min(Count - Done, kMaxSlice);
        FState->Z.next_in = const_cast<Bytef*>(P + Done);
        FState->Z.avail_in = static_cast<uInt>(Slice);
        Deflate(Z_NO_FLUSH);
        Done += Slice;
    }
    return Count;
}

void TCompressionStream::Finish() {
    if (FFinished)
        return;
    FState->Z.avail_in = 0;
    Deflate(Z_FINISH);
    // With 65,000 bytes of room left, 536 go out. Zero is possible when the stream's end exactly
    // filled a block, which Deflate has already passed on.
    const int64_t Rest = BlockSize - FState->Z.avail_out;
    if (Rest > 0)
        PassBlock(Rest);
    FFinished = true;
}

int64_t TCompressionStream::Read(void*, int64_t) {
    throw EZCompressionError();
}
int64_t TCompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    // A zero offset from the current position or the end merely asks where the stream stands: the
    // answer counts uncompressed bytes taken in.
    if (Offset == 0 && Origin != TSeekOrigin::soBeginning)
        return static_cast<int64_t>(FState->Z.total_in);
    throw EZCompressionError();
}
void TCompressionStream::SetSize(int64_t) {
    throw EZCompressionError();
}

void CompressStream(TStream& Source, TStream& Dest, TCompressionLevel Level,
                    const TCompressionProgress& OnProgress) {
    TCompressionStream Compressor(Level, Dest, OnProgress);
    std::vector<uint8_t> Buffer(TCompressionStream::BlockSize);
    for (;;) {
        const int64_t Got = Source.Read(Buffer.data(), static_cast<int64_t>(Buffer.size()));
        if (Got <= 0)
            break;
        Compressor.Write(Buffer.data(), Got);
    }
    // Has to be called here, since the destructor does not flush.
    Compressor.Finish();
}

// ---- TDeflater -------------------------------------------------------------

struct TDeflater::TState {
    z_stream Z{};
    // Tells whether Z may be reset and must be ended; set once the first init succeeds.
    bool Initialised = false;
};

TDeflater::TDeflater() : FState(std::make_unique<TState>()) {}

TDeflater::~TDeflater() {
    if (FState->Initialised)
        deflateEnd(&FState->Z);
}

void TDeflater::Compress(const uint8_t* Data, int64_t Size, std::vector<uint8_t>& Out,
                         const TJob* Job) {
    // The output does not depend on how the input is sliced: slices only make room for
    // the checks.
    const int64_t MaxSlice = Job != nullptr ? kCheckedSlice : kMaxSlice;
    z_stream& Z = FState->Z;
    // A reset also drops whatever a cancelled or failed call left half done.
    const int Ready =
        FState->Initialised ? deflateReset(&Z) : deflateInit(&Z, Z_DEFAULT_COMPRESSION);
    if (Ready != Z_OK)
        throw EZCompressionError();
    FState->Initialised = true;
    // Worst-case room for the whole stream, so the loop below never has to empty or grow the
    // buffer.
    Out.resize(static_cast<size_t>(deflateBound(&Z, static_cast<uLong>(Size))));
    int64_t Done = 0;
    Z.next_out = Out.data();
    Z.avail_out = static_cast<uInt>(Out.size());
    for (;;) {
        if (Job != nullptr)
            Job->CheckCancelled();
        const int64_t Slice = std::min(Size - Done, MaxSlice);
        Z.next_in = const_cast<Bytef*>(Data + Done);
        Z.avail_in = static_cast<uInt>(Slice);
        Done += Slice;
        // With a job, 2.5 MB goes in as 1, 1 and 0.5 MB, the last with Z_FINISH. An empty input
        // finishes on the first turn and still gives a valid stream.
        const int Result = deflate(&Z, Done == Size ? Z_FINISH : Z_NO_FLUSH);
        if (Result == Z_STREAM_END)
            break;
        if (Done == Size || (Result != Z_OK && Result != Z_BUF_ERROR))
            throw EZCompressionError(); // cannot happen with deflateBound's room
    }
    Out.resize(Out.size() - Z.avail_out);
}

// ---- TBoundedInflater ------------------------------------------------------

struct TBoundedInflater::TState {
    z_stream Z{};
    bool Initialised = false;
    std::vector<uint8_t> Out = std::vector<uint8_t>(256 * 1024);
};

TBoundedInflater::TBoundedInflater() : FState(std::make_unique<TState>()) {}

TBoundedInflater::~TBoundedInflater() {
    if (FState->Initialised)
        inflateEnd(&FState->Z);
}

// A negative limit counts as zero: nothing reaches the sink, yet the stream is still inflated and
// verified.
void TBoundedInflater::Begin(int64_t Limit, TSink Sink) {
    z_stream& Z = FState->Z;
    const int Result = FState->Initialised ? inflateReset(&Z) : inflateInit(&Z);
    if (Result != Z_OK)
        throw EZDecompressionError();
    FState->Initialised = true;
    FSink = std::move(Sink);
    FLimit = std::max<int64_t>(Limit, 0);
    FProduced = 0;
    FInflated = 0;
    FDone = false;
    FFault.clear();
}

bool TBoundedInflater::Feed(const uint8_t* Data, int64_t Count) {
    z_stream& Z = FState->Z;
    std::vector<uint8_t>& Out = FState->Out;
    while (!FDone && Count > 0) {
        const int64_t Slice = std::min(Count, kMaxSlice);
        Z.next_in = const_cast<Bytef*>(Data);
        Z.avail_in = static_cast<uInt>(Slice);
        while (!FDone && Z.avail_in > 0) {
            Z.next_out = Out.data();
            Z.avail_out = static_cast<uInt>(Out.size());
            const int Result = inflate(&Z, Z_NO_FLUSH);
            const int64_t Made = static_cast<int64_t>(Out.size()) - Z.avail_out;
            FInflated += Made;
            // Output past the limit is inflated only to reach the check value.
            const int64_t Kept = std::min(Made, FLimit - FProduced);
            // With a limit of 300,000 and full buffers of 262,144 bytes, the sink gets 262,144,
            // then 37,856, then nothing. It gets them before the result is examined, so it may
            // already hold output of a stream that later proves invalid.
            if (Kept > 0) {
                FSink(Out.data(), Kept);
                FProduced += Kept;
            }
            if (Result == Z_STREAM_END)
                FDone = true;
            else if (Result == Z_BUF_ERROR && Made == 0)
                break; // needs more input than this piece holds
            else if (Result != Z_OK) {
                // Kept apart because the exception's own message is just "Error". A stream that
                // asks for a preset dictionary ends up here too.
                FFault = Z.msg != nullptr ? Z.msg : "invalid data";
                throw EZDecompressionError(); // invalid data or a failed check value
            }
        }
        // Bytes after the stream's end stay unused, and later calls return false without reading
        // their input.
        const int64_t Used = Slice - Z.avail_in;
        Data += Used;
        Count -= Used;
        if (Used < Slice && !FDone)
            break;
    }
    return !FDone;
}

} // namespace varnholt

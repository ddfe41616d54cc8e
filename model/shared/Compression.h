// zlib compression of whole streams, and the bounded inflate the LOD reader uses.
#pragma once

#include "model/shared/Job.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnholt {

enum class TCompressionLevel { clNone, clFastest, clDefault, clMax };

// Raised for invalid compressed data; the message is "Error".
class EZDecompressionError : public Exception {
public:
    EZDecompressionError() : Exception("Error") {}
};

// Raised when zlib cannot set up or run compression; the message is "Error".
class EZCompressionError : public Exception {
public:
    EZCompressionError() : Exception("Error") {}
};

class TCompressionStream;
using TCompressionProgress = std::function<void(TCompressionStream& Sender)>;

// A write-only stream that deflates what is written to it into Dest as one zlib stream.
class TCompressionStream : public TStream {
public:
    static constexpr int BlockSize = 64 * 1024;

    TCompressionStream(TCompressionLevel Level, TStream& Dest,
                       TCompressionProgress OnProgress = {});
    ~TCompressionStream() override;

    int64_t Write(const void* Buffer, int64_t Count) override;
    // Ends the zlib stream and passes the rest of the output to Dest.
    void Finish();

    int64_t Read(void*, int64_t) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t) override;

    int64_t CompressedBytes() const { return FCompressedBytes; }

private:
    void Deflate(int Flush);
    void PassBlock(int64_t Count);

    struct TState;
    std::unique_ptr<TState> FState;
    TStream& FDest;
    TCompressionProgress FOnProgress;
    int64_t FCompressedBytes = 0;
    bool FFinished = false;
};

// Compresses the whole of Source (positioned at its start) into Dest as one complete zlib
// stream with zlib's default window, memory level and strategy. OnProgress, if given, is
// called each time a full 64 KiB block of output has gone to Dest.
void CompressStream(TStream& Source, TStream& Dest, TCompressionLevel Level,
                    const TCompressionProgress& OnProgress = {});

// Compresses whole buffers at zlib's default level, each into one complete zlib stream,
// reusing one compression state from buffer to buffer.
class TDeflater {
public:
    TDeflater();
    ~TDeflater();
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // Out becomes the zlib stream of Data[0, Size); its capacity is kept for the next call.
    // Job, when given, is checked for a cancel after every megabyte compressed.
    void Compress(const uint8_t* Data, int64_t Size, std::vector<uint8_t>& Out,
                  const TJob* Job = nullptr);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Inflates one zlib stream fed in pieces and hands the first Limit bytes of its output to
// Sink. It inflates to the stream's end whatever the limit, discarding the output beyond
// it, so that the stream's check value is verified: a stream that fails it is invalid data
// like any other. Reusable across entries.
class TBoundedInflater {
public:
    using TSink = std::function<void(const uint8_t* Data, int64_t Count)>;

    TBoundedInflater();
    ~TBoundedInflater();
    TBoundedInflater(const TBoundedInflater&) = delete;
    TBoundedInflater& operator=(const TBoundedInflater&) = delete;

    void Begin(int64_t Limit, TSink Sink);
    // Feeds the next piece of compressed input. Returns false once the stream has ended
    // (its check value verified). Raises EZDecompressionError on invalid data.
    bool Feed(const uint8_t* Data, int64_t Count);
    // The output handed to Sink so far: at most Limit bytes.
    int64_t Produced() const { return FProduced; }
    // Everything the stream inflated to so far, the discarded part included.
    int64_t Inflated() const { return FInflated; }
    // True once the stream has ended, its check value verified.
    bool Ended() const { return FDone; }
    // Why the last Feed raised EZDecompressionError, as zlib tells it ("incorrect data
    // check" for a check value that does not match); empty before any failure.
    const std::string& FaultText() const { return FFault; }

private:
    struct TState;
    std::unique_ptr<TState> FState;
    TSink FSink;
    int64_t FLimit = 0;
    int64_t FProduced = 0;
    int64_t FInflated = 0;
    bool FDone = false;
    std::string FFault;
};

} // namespace varnholt

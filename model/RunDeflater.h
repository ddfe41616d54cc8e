// A zlib stream (deflate data in zlib's wrapper) that codes a byte repeated after itself as
// a copy from one byte back, and every other byte as itself, with deflate's fixed codes:
// no hashing, no search and no code tables to build, so it costs little more than reading
// its input once. Palette pictures are made of runs of one index, which is what it finds;
// any zlib or PNG reader reads what it writes.
//
// Writing an 8-bit picture as PNG with it costs no more than writing the same picture as a
// bitmap file, where zlib's fastest level takes several times as long as the copy; the file
// comes out somewhat larger than zlib's (a third, on the game's screens), still well under
// the bitmap's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnholt {

struct TBitSink;

class TRunDeflater {
public:
    TRunDeflater();

    // Appends Length bytes to the stream. A run may go on from one call to the next.
    void Add(const uint8_t* Data, size_t Length);
    // Ends the stream: the rest of a run, the block's end code and the Adler-32 checksum.
    void Finish();

    // What is coded so far; the caller may take it away (clear it) between calls.
    std::vector<uint8_t>& Output() { return FOut; }

private:
    TBitSink StartCoding(size_t Length);
    void EndCoding(TBitSink Sink);

    std::vector<uint8_t> FOut;
    uint64_t FBits = 0; // coded bits not yet in FOut, the first in the lowest bit
    int FBitCount = 0;
    uint32_t FAdler = 1;
    int FLast = -1;  // the byte last coded as itself, -1 before the first
    size_t FRun = 0; // repeats of FLast since, not yet coded
};

} // namespace varnholt

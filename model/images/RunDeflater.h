// A zlib stream (deflate data in zlib's wrapper) that codes a byte repeated after itself as
// a copy from one byte back, and every other byte as itself: no search for longer matches,
// so that it costs little more than reading its input twice. Each block of up to
// kRunBlockSymbols codes gets Huffman codes made for it, so a picture's common indices take
// fewer bits than its rare ones. Palette pictures are made of runs of one index and of a
// few common indices, which is what it is made for; any zlib or PNG reader reads it.
//
// Writing a 640x480 8-bit picture as PNG with it takes about a fifth longer than writing it
// as a bitmap file (the coding itself about 2 ms), where zlib's fastest level takes several
// times as long; the file comes out a little larger than zlib's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnholt {

struct TBitSink;

inline constexpr size_t kRunBlockSymbols = 64 * 1024;

class TRunDeflater {
public:
    TRunDeflater();

    // Appends Length bytes to the stream. A run may go on from one call to the next.
    void Add(const uint8_t* Data, size_t Length);
    // Ends the stream: the rest of a run, the last block and the Adler-32 checksum.
    void Finish();

    // What is coded so far; the caller may take it away (clear it) between calls.
    std::vector<uint8_t>& Output() { return FOut; }

private:
    // Deflate's literal/length alphabet: 256 bytes, the end of a block, 29 copy lengths.
    static constexpr int kSymbolCount = 286;

    void Parse(const uint8_t* Data, size_t Length);
    void EndBlock(bool Last);
    TBitSink StartCoding(size_t Bytes);
    void EndCoding(TBitSink Sink);

    // Room for the codes of a block at first; it doubles as they come, up to a block's.
    static constexpr size_t kFirstCodeRoom = 4096;
    // Past the room: the codes a run's end and the stream's end may add.
    static constexpr size_t kCodeSlack = 4;
    // The block's codes, in order: a byte (0 to 255), or a copy as 256 + its length.
    std::vector<uint16_t> FCodes;
    size_t FCodeCount = 0;
    std::array<uint32_t, kSymbolCount> FSymbolCounts{};
    std::vector<uint8_t> FOut;
    uint64_t FBits = 0; // coded bits not yet in FOut, the first in the lowest bit
    int FBitCount = 0;
    uint32_t FAdler = 1;
    int FLast = -1;  // the byte last coded as itself, -1 before the first
    size_t FRun = 0; // repeats of FLast since, not yet coded
};

} // namespace varnholt

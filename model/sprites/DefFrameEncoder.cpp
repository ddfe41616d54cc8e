#include "DefFrameEncoder.h"

#include "model/sprites/DefFile.h"
#include "model/sprites/DefFrameDecoder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace varnholt {

namespace {

constexpr uint32_t kLongestRun = 256;    // encoding 1: the length byte holds length - 1
constexpr uint32_t kLongestSegment = 32; // encodings 2 and 3: 5 bits hold length - 1
constexpr uint8_t kRunCopyCode = 255;
constexpr uint8_t kSegmentCopyCode = 7;
// Shorter runs cost as much repeated as copied inside a copy.
constexpr uint32_t kShortestRepeat = 3;

// Length of the run of equal pixels that starts at Row[X], at most Limit.
uint32_t RunLength(const uint8_t* Row, uint32_t X, uint32_t Width, uint32_t Limit) {
    uint32_t N = 1;
    while (X + N < Width && N < Limit && Row[X + N] == Row[X])
        ++N;
    return N;
}

bool RepeatsInRunRow(const uint8_t* Row, uint32_t X, uint32_t Width) {
    return Row[X] != kRunCopyCode && RunLength(Row, X, Width, kShortestRepeat) >= kShortestRepeat;
}

void PutWord(std::vector<uint8_t>& Out, size_t Pos, size_t Value, int Size) {
    for (int i = 0; i < Size; ++i)
        Out[Pos + static_cast<size_t>(i)] = static_cast<uint8_t>(Value >> (8 * i));
}

// Encoding 1: (index, length - 1) repeats the index, (255, length - 1) copies what follows.
void EncodeRunRow(std::vector<uint8_t>& Out, const uint8_t* Row, uint32_t Width) {
    for (uint32_t X = 0; X < Width;) {
        if (RepeatsInRunRow(Row, X, Width)) {
            const uint32_t Run = RunLength(Row, X, Width, kLongestRun);
            Out.insert(Out.end(), {Row[X], static_cast<uint8_t>(Run - 1)});
            X += Run;
            continue;
        }
        uint32_t N = 1; // copy up to the next repeatable run
        while (X + N < Width && N < kLongestRun && !RepeatsInRunRow(Row, X + N, Width))
            ++N;
        Out.insert(Out.end(), {kRunCopyCode, static_cast<uint8_t>(N - 1)});
        Out.insert(Out.end(), Row + X, Row + X + N);
        X += N;
    }
}

// Encodings 2 and 3: one byte (code << 5 | length - 1); code 7 copies what follows,
// codes 0 to 6 repeat that index.
void EncodeSegments(std::vector<uint8_t>& Out, const uint8_t* Row, uint32_t Width) {
    for (uint32_t X = 0; X < Width;) {
        if (Row[X] < kSegmentCopyCode) {
            const uint32_t Run = RunLength(Row, X, Width, kLongestSegment);
            Out.push_back(static_cast<uint8_t>(Row[X] << 5 | (Run - 1)));
            X += Run;
            continue;
        }
        uint32_t N = 1;
        while (X + N < Width && N < kLongestSegment && Row[X + N] >= kSegmentCopyCode)
            ++N;
        Out.push_back(static_cast<uint8_t>(kSegmentCopyCode << 5 | (N - 1)));
        Out.insert(Out.end(), Row + X, Row + X + N);
        X += N;
    }
}

std::vector<uint8_t> EncodeRunFrame(const uint8_t* Pixels, uint32_t W, uint32_t H) {
    std::vector<uint8_t> Out(size_t{4} * H);
    for (uint32_t Y = 0; Y < H; ++Y) {
        PutWord(Out, size_t{4} * Y, Out.size(), 4);
        EncodeRunRow(Out, Pixels + size_t{Y} * W, W);
    }
    return Out;
}

// Encoding 2 keeps an offset for every row, encoding 3 one for every 32 pixels of a row.
std::vector<uint8_t> EncodeSegmentFrame(const uint8_t* Pixels, uint32_t W, uint32_t H,
                                        uint32_t Encoding) {
    const uint32_t BlockWidth = Encoding == 3 ? kDefBlockWidth : W;
    const uint32_t Blocks = Encoding == 3 ? (W + BlockWidth - 1) / BlockWidth : 1;
    std::vector<uint8_t> Out(size_t{2} * H * Blocks);
    for (uint32_t Y = 0; Y < H; ++Y) {
        for (uint32_t B = 0; B < Blocks; ++B) {
            if (Out.size() > 0xFFFF)
                throw EDefError("a frame of " + std::to_string(W) + "x" + std::to_string(H) +
                                " pixels needs more than the 65535 bytes that encoding " +
                                std::to_string(Encoding) + " can address");
            PutWord(Out, size_t{2} * (size_t{Y} * Blocks + B), Out.size(), 2);
            const uint32_t X = B * BlockWidth;
            EncodeSegments(Out, Pixels + size_t{Y} * W + X, std::min(BlockWidth, W - X));
        }
    }
    return Out;
}

} // namespace

std::vector<uint8_t> EncodeDefFrameData(const uint8_t* Pixels, uint32_t Width, uint32_t Height,
                                        uint32_t Encoding) {
    if (Encoding > 3)
        throw EDefError("unknown encoding " + std::to_string(Encoding));
    if (uint64_t{Width} * Height == 0)
        return {};
    switch (Encoding) {
    case 0:
        return {Pixels, Pixels + size_t{Width} * Height};
    case 1:
        return EncodeRunFrame(Pixels, Width, Height);
    default:
        return EncodeSegmentFrame(Pixels, Width, Height, Encoding);
    }
}

} // namespace varnholt

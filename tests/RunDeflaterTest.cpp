// The run coder's output is read back with zlib's own inflate, which knows nothing of how it
// was written: every byte must come back, at every run length deflate splits differently.
#include "model/images/RunDeflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace varnholt;

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Inflated(const TBytes& Stream, size_t ExpectedSize) {
    TBytes Out(ExpectedSize + 1); // one more: a longer result must show
    uLongf Length = static_cast<uLongf>(Out.size());
    const int Result = uncompress(Out.data(), &Length, Stream.data(), Stream.size());
    EXPECT_EQ(Result, Z_OK) << "zlib refused the stream";
    Out.resize(Length);
    return Out;
}

// Codes Data handed over in pieces of PieceSize bytes (all at once when 0).
TBytes Coded(const TBytes& Data, size_t PieceSize = 0) {
    TRunDeflater Deflater;
    const size_t Step = PieceSize == 0 ? Data.size() : PieceSize;
    for (size_t At = 0; At < Data.size(); At += Step)
        Deflater.Add(Data.data() + At, std::min(Step, Data.size() - At));
    Deflater.Finish();
    return Deflater.Output();
}

TBytes Repeated(uint8_t Byte, size_t Length) {
    return TBytes(Length, Byte);
}

TBytes Joined(std::initializer_list<TBytes> Parts) {
    TBytes All;
    for (const TBytes& Part : Parts)
        All.insert(All.end(), Part.begin(), Part.end());
    return All;
}

TBytes Random(size_t Length, int Colours) {
    std::mt19937 Generator(7);
    std::uniform_int_distribution<int> Pick(0, Colours - 1);
    TBytes Data(Length);
    for (uint8_t& Byte : Data)
        Byte = static_cast<uint8_t>(Pick(Generator));
    return Data;
}

TBytes EveryIndexRepeated(size_t Times) {
    TBytes Data;
    for (int Index = 0; Index < 256; ++Index)
        Data.insert(Data.end(), Times, static_cast<uint8_t>(Index));
    return Data;
}

// Index k appears as often as the k-th Fibonacci number, in a shuffled order: a Huffman
// code of these frequencies is deeper than deflate's 15 bits, which must be mended.
TBytes FibonacciFrequencies() {
    TBytes Data;
    uint32_t Previous = 1, Times = 1;
    for (int Index = 0; Index < 25; ++Index) {
        Data.insert(Data.end(), Times, static_cast<uint8_t>(Index * 10));
        Times = std::exchange(Previous, Previous + Times);
    }
    std::shuffle(Data.begin(), Data.end(), std::mt19937(3));
    return Data;
}

struct TCase {
    const char* What;
    TBytes Data;
};

} // namespace

TEST(RunDeflater, ZlibReadsBackEveryRunLengthAndEveryByte) {
    const TCase Cases[] = {
        {"nothing", {}},
        {"one byte", {200}},
        {"two the same (too short for a copy)", Repeated(9, 2)},
        {"three the same (the shortest copy)", Repeated(9, 3)},
        {"a copy of 257 after the first", Repeated(0, 258)},
        {"the longest copy after the first", Repeated(0, 259)},
        {"the longest copy and one more", Repeated(0, 260)},
        {"the longest copy and two more", Repeated(0, 261)},
        {"the longest copy and three more", Repeated(0, 262)},
        {"two longest copies", Repeated(255, 517)},
        {"a long run", Repeated(143, 100000)},
        {"every index, each alone", EveryIndexRepeated(1)},
        {"every index, at each copy length's edges", EveryIndexRepeated(4)},
        {"every index, runs of 11 (a length with extra bits)", EveryIndexRepeated(11)},
        {"runs meeting", Joined({Repeated(1, 5), Repeated(2, 258), Repeated(1, 3), Repeated(1, 1),
                                 Repeated(3, 2)})},
        {"random indices", Random(200000, 256)},
        {"random among few colours (many short runs)", Random(200000, 3)},
        {"frequencies too skewed for 15-bit codes", FibonacciFrequencies()},
        {"blocks of one code each, and one run across them", Repeated(5, 258 * 70000)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(Inflated(Coded(Case.Data), Case.Data.size()), Case.Data);
    }
}

// Also past the room the codes take at first (4,096), which grows as pieces come. However
// the bytes come, they get the same codes: a run is never cut where a piece ends.
TEST(RunDeflater, ARunGoesOnAcrossPiecesHandedOverApart) {
    const TBytes Data = Joined({Repeated(7, 600),
                                Random(1000, 2),
                                Repeated(200, 259),
                                {1, 1, 1},
                                Random(9000, 256),
                                Repeated(4, 300)});
    for (size_t Piece : {1, 2, 3, 257, 258, 259, 1000, 4095, 4097}) {
        SCOPED_TRACE("pieces of " + std::to_string(Piece));
        EXPECT_EQ(Inflated(Coded(Data, Piece), Data.size()), Data);
        EXPECT_EQ(Coded(Data, Piece), Coded(Data)) << "the pieces changed the codes";
    }
}

TEST(RunDeflater, RunsTakeLessThanTheirBytes) {
    const TBytes Data = Repeated(0, 640 * 480);
    EXPECT_LT(Coded(Data).size(), Data.size() / 100);
}

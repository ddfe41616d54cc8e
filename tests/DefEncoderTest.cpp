// The DEF frame encoder, checked by the tests' own decoder, which reads frame data as the
// game does: no run may reach past its row or its 32-pixel block.
#include "DefWriter.h"

#include "model/sprites/DefFile.h"
#include "model/sprites/DefFrameEncoder.h"

#include <gtest/gtest.h>

#include <numeric>

namespace varnholt::test {
namespace {

// The height follows from the number of pixels, so Pixels must hold whole rows and Width must not
// be 0.
TBytes Encoded(const TBytes& Pixels, uint32_t Width, uint32_t Encoding) {
    return EncodeDefFrameData(Pixels.data(), Width, static_cast<uint32_t>(Pixels.size() / Width),
                              Encoding);
}

TBytes Repeated(size_t Count, uint8_t Index) {
    return TBytes(Count, Index);
}

TBytes Joined(std::initializer_list<TBytes> Parts) {
    TBytes Out;
    for (const TBytes& Part : Parts)
        Out.insert(Out.end(), Part.begin(), Part.end());
    return Out;
}

// Rows that put every kind of run at and just past its limit, and every index.
TEST(DefEncoderTest, EveryEncodingReadsBackAsTheGameReadsIt) {
    // The indices rise from 0 to 255 and then fall from 255 to 0, so the two 255s in the middle
    // form the one run longer than a pixel.
    TBytes EveryIndex(512);
    std::iota(EveryIndex.begin(), EveryIndex.begin() + 256, 0);
    std::iota(EveryIndex.rbegin(), EveryIndex.rbegin() + 256, 0);
    // The widths are chosen to give whole rows: 495 pixels are 15 rows of 33, and 513 is 256 +
    // 257, which puts a run at the limit and one just past it into the same row.
    const struct {
        const char* What;
        uint32_t Width;
        TBytes Pixels;
    } Rows[] = {
        {"every index, up and down", 512, EveryIndex},
        {"every index in rows of 32", 32, EveryIndex},
        {"every index in rows of 33", 33, TBytes(EveryIndex.begin(), EveryIndex.begin() + 495)},
        {"runs of 256 and 257", 513, Joined({Repeated(256, 3), Repeated(257, 200)})},
        {"runs of 255 (the copy code of encoding 1)", 600, Repeated(600, 255)},
        {"runs of 0 across blocks", 100, Joined({Repeated(33, 0), Repeated(64, 6), {0, 0, 0}})},
        {"runs of 32 and 33 of a copied index", 65, Joined({Repeated(32, 9), Repeated(33, 7)})},
        {"a copy of 257 changing pixels", 257,
         [] {
             TBytes P(257);
             // Neighbours alternate between 7 and 8, so no index repeats, and neither fits the
             // three-bit code of a repeat in encodings 2 and 3. The row has to be copied, one
             // pixel beyond the 256 that a copy in encoding 1 can hold.
             for (size_t i = 0; i < P.size(); ++i)
                 P[i] = static_cast<uint8_t>(7 + i % 2);
             return P;
         }()},
        {"sample rows", 70, SamplePixels(70, 9, 3)},
        {"one pixel", 1, {255}},
        {"one pixel of 0", 1, {0}},
    };
    for (uint32_t Encoding = 0; Encoding < 4; ++Encoding)
        for (const auto& Row : Rows) {
            const uint32_t Height = static_cast<uint32_t>(Row.Pixels.size() / Row.Width);
            try {
                EXPECT_EQ(ReferenceDecode(Encoded(Row.Pixels, Row.Width, Encoding), Encoding,
                                          Row.Width, Height),
                          Row.Pixels)
                    << Row.What << ", encoding " << Encoding;
            } catch (const std::runtime_error& Error) {
                // Caught for each row, so that one broken run is reported with its name and the
                // remaining rows are still tried.
                ADD_FAILURE() << Row.What << ", encoding " << Encoding << ": " << Error.what();
            }
        }
}

// The bytes at the limits, stated by hand: a run that one code cannot hold is split.
TEST(DefEncoderTest, SplitsRunsAtTheirLimits) {
    // 0xFF is code 7, a copy, in the upper three bits and 31, for 32 pixels, in the lower five;
    // the pixels follow.
    const TBytes Copy32Of9 = Joined({{0xFF}, Repeated(32, 9)});
    const struct {
        const char* What;
        // In encoding 1 a four-byte offset comes first, then pairs of index and length - 1. For
        // 257 pixels, 3, 255 repeats 256 of them and the one left over is a copy: 255, 0, 3. For
        // 259 the three left over are a repeat again: 3, 2.
        uint32_t Encoding, Width;
        TBytes Pixels;
        // Encodings 2 and 3 use two-byte offsets and put code and length - 1 into one byte: 0xDF
        // is index 6 for 32 pixels, 0xC0 index 6 for one. In the 40-pixel copy of encoding 3 the
        // second block starts at 37, after 4 bytes of offsets, the copy byte and its 32 pixels.
        TBytes Data;
    } Cases[] = {
        {"encoding 1: a run of 256", 1, 256, Repeated(256, 3), {4, 0, 0, 0, 3, 255}},
        {"encoding 1: a run of 257", 1, 257, Repeated(257, 3), {4, 0, 0, 0, 3, 255, 255, 0, 3}},
        {"encoding 1: a run of 259", 1, 259, Repeated(259, 3), {4, 0, 0, 0, 3, 255, 3, 2}},
        {"encoding 1: index 255 is copied",
         1,
         3,
         Repeated(3, 255),
         {4, 0, 0, 0, 255, 2, 255, 255, 255}},
        {"encoding 1: index 0 repeats", 1, 4, Repeated(4, 0), {4, 0, 0, 0, 0, 3}},
        {"encoding 2: a run of 32 of index 0", 2, 32, Repeated(32, 0), {2, 0, 0x1F}},
        {"encoding 2: a run of 33 of index 6", 2, 33, Repeated(33, 6), {2, 0, 0xDF, 0xC0}},
        {"encoding 2: 33 of index 9 are copied", 2, 33, Repeated(33, 9),
         Joined({{2, 0}, Copy32Of9, {0xE0, 9}})},
        {"encoding 2: index 255 is copied", 2, 1, {255}, {2, 0, 0xE0, 255}},
        {"encoding 3: a run of 40 split at the block",
         3,
         40,
         Repeated(40, 2),
         {4, 0, 5, 0, 0x5F, 0x47}},
        {"encoding 3: a copy of 40 split at the block", 3, 40, Repeated(40, 9),
         Joined({{4, 0, 37, 0}, Copy32Of9, {0xE7}, Repeated(8, 9)})},
        {"encoding 0: the pixels", 0, 3, {0, 255, 7}, {0, 255, 7}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Encoded(Case.Pixels, Case.Width, Case.Encoding), Case.Data) << Case.What;
}

TEST(DefEncoderTest, RefusesDataBeyondTheReachOfSixteenBitOffsets) {
    TBytes Noise(300 * 300); // all copied: more than 90000 bytes in encodings 2 and 3
    // The values stay within 7 to 255 and neighbours differ, because 7919 is not a multiple of
    // 249. No repeats can shrink the data.
    for (size_t i = 0; i < Noise.size(); ++i)
        Noise[i] = static_cast<uint8_t>(7 + i * 7919 % 249);
    for (const uint32_t Encoding : {2u, 3u})
        EXPECT_THROW(Encoded(Noise, 300, Encoding), EDefError) << Encoding;
    // Encoding 1 has four-byte offsets, so the same pixels fit.
    EXPECT_NO_THROW(Encoded(Noise, 300, 1));
}

// The sprite writer's file, read by the program's reader: every frame as written.
TEST(DefEncoderTest, WrittenSpritesLoadWithEveryFrameAsWritten) {
    // The wide frame spans the canvas, the narrow one is a pixel short of a block and ends at the
    // right edge (269 + 31 = 300), and the empty one has no data to decode.
    TTestDef Def;
    Def.Width = 300;
    Def.Height = 40;
    for (uint32_t Encoding = 0; Encoding < 4; ++Encoding)
        Def.Groups.push_back(
            {Encoding * 10,
             {{"wide", Encoding, 300, 2, 0, 0, SamplePixels(300, 2, Encoding)},
              {"narrow", Encoding, 31, 40, 269, 0, SamplePixels(31, 40, Encoding + 4)},
              {"empty", Encoding, 0, 0, 0, 0, {}}}});
    THMM3DefFile File;
    File.LoadFromBytes(DefBytes(Def));
    ASSERT_EQ(File.Groups.size(), 4u);
    for (size_t g = 0; g < 4; ++g)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(File.DecodeFrame(File.Groups[g].Frames[i]), Def.Groups[g].Frames[i].Pixels)
                << g << "/" << i;
}

} // namespace
} // namespace varnholt::test

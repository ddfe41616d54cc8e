// The DEF sprite reader: header, groups, the four frame encodings and the canvas.
#include "DefWriter.h"
#include "PCXTestImages.h"

#include "model/sprites/DefFile.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

THMM3DefFile Loaded(const TBytes& Bytes) {
    THMM3DefFile Def;
    Def.LoadFromBytes(Bytes);
    return Def;
}

// The pixels are sized from W and H, so the frame is consistent from the start; a test that
// replaces them has to keep W * H of them.
TTestDefFrame Frame(std::string Name, uint32_t Encoding, uint32_t W, uint32_t H, int32_t Left,
                    int32_t Top, unsigned Seed) {
    return {std::move(Name), Encoding, W, H, Left, Top, SamplePixels(W, H, Seed)};
}

// Every encoding at sizes that matter to it: one pixel, a full canvas, runs longer than a
// segment can hold, format 3 rows with a partial last block; and an empty group.
TTestDef AllEncodings() {
    TTestDef Def;
    Def.Type = 0x43;
    Def.Width = 70;
    Def.Height = 40;
    Def.Palette = RampPalette();
    // The group ids 0, 7, 2 are out of order, so a reader that sorted them would be noticed. The
    // frame "long" reaches beyond the canvas on both sides, with a negative left that has to
    // survive the reading.
    Def.Groups = {
        {0,
         {Frame("raw", 0, 5, 4, 3, 2, 0), Frame("runs", 1, 70, 40, 0, 0, 1),
          Frame("segments", 2, 33, 7, 10, 30, 2), Frame("blocks", 3, 70, 3, 0, 37, 3)}},
        {7, {}},
        {2,
         {Frame("tile", 3, 32, 32, 5, 5, 4), Frame("long", 1, 300, 2, -100, 0, 5),
          Frame("dot", 2, 1, 1, 69, 39, 6), Frame("wide", 2, 100, 3, 0, 0, 7)}},
    };
    // Runs longer than one segment: 600 pixels of one index in format 1, 100 in format 2.
    Def.Groups[2].Frames[1].Pixels.assign(600, 4);
    // 300 pixels are three rows of 100. A segment holds at most 32, so each row needs four: 32 +
    // 32 + 32 + 4.
    Def.Groups[2].Frames[3].Pixels.assign(300, 3);
    return Def;
}

TEST(DefFileTest, ReadsTheHeaderAndTheGroupsInFileOrder) {
    const TTestDef Source = AllEncodings();
    const THMM3DefFile Def = Loaded(DefBytes(Source));
    EXPECT_EQ(Def.Type, 0x43u);
    EXPECT_EQ(Def.CanvasWidth, 70u);
    EXPECT_EQ(Def.CanvasHeight, 40u);
    EXPECT_EQ(Def.Palette, RampPalette());
    ASSERT_EQ(Def.Groups.size(), 3u);
    for (size_t g = 0; g < 3; ++g) {
        EXPECT_EQ(Def.Groups[g].Id, Source.Groups[g].Id);
        ASSERT_EQ(Def.Groups[g].Frames.size(), Source.Groups[g].Frames.size());
        for (size_t i = 0; i < Def.Groups[g].Frames.size(); ++i) {
            const TDefFrame& Got = Def.Groups[g].Frames[i];
            const TTestDefFrame& Want = Source.Groups[g].Frames[i];
            EXPECT_EQ(Got.Name, Want.Name);
            // The expected offset is the one the writer noted while it laid out the same sprite.
            EXPECT_EQ(Got.Offset, DefFrameOffset(Source, g, i));
            EXPECT_EQ(Got.Encoding, Want.Encoding);
            EXPECT_EQ(Got.Width, Want.Width);
            EXPECT_EQ(Got.Height, Want.Height);
            EXPECT_EQ(Got.Left, Want.Left);
            EXPECT_EQ(Got.Top, Want.Top);
            // The full size is that of the canvas, whatever the frame's own width and height.
            EXPECT_EQ(Got.FullWidth, 70u);
            EXPECT_EQ(Got.FullHeight, 40u);
        }
    }
}

TEST(DefFileTest, DecodesEveryEncodingToTheWrittenPixels) {
    const TTestDef Source = AllEncodings();
    const THMM3DefFile Def = Loaded(DefBytes(Source));
    for (size_t g = 0; g < Def.Groups.size(); ++g)
        for (size_t i = 0; i < Def.Groups[g].Frames.size(); ++i)
            EXPECT_EQ(Def.DecodeFrame(Def.Groups[g].Frames[i]), Source.Groups[g].Frames[i].Pixels)
                << "frame " << i << " of group " << g;
}

// Frame data written byte by byte, so that the bit layout of the segments is pinned down
// independently of the test writer.
TEST(DefFileTest, DecodesHandWrittenFrameData) {
    // Format 1, traced: after the offset 4, the pair 9, 2 repeats index 9 three times, 255, 1
    // copies the two bytes 7 and 8, and 0, 0 is one pixel of 0. In the cut run, 4, 9 asks for ten
    // pixels in a row of three, and the reader stops at the row's end.
    const struct {
        const char* What;
        uint32_t Encoding, Width, Height;
        // Format 2, traced: 0x42 is code 2 with length 3, 0xE1 is code 7, a copy, with length 2,
        // and 0x20 is code 1 with length 1. In format 3 each row has one offset for every 32
        // pixels begun, so a row of 34 has two.
        TBytes Data;
        TBytes Pixels;
    } Cases[] = {
        {"raw rows", 0, 2, 2, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"format 1: a repeat run, a copy, a one-pixel run",
         1,
         6,
         1,
         {4, 0, 0, 0, 9, 2, 255, 1, 7, 8, 0, 0},
         {9, 9, 9, 7, 8, 0}},
        {"format 1: a run cut at the end of its row", 1, 3, 1, {4, 0, 0, 0, 4, 9}, {4, 4, 4}},
        {"format 2: code in the upper 3 bits, length - 1 in the lower 5",
         2,
         6,
         1,
         {2, 0, 0x42, 0xE1, 200, 201, 0x20},
         {2, 2, 2, 200, 201, 1}},
        {"format 2: two rows sharing their data", 2, 2, 2, {4, 0, 4, 0, 0x61}, {3, 3, 3, 3}},
        {"format 3: each block from its own offset, the second block's data first",
         3,
         34,
         1,
         {5, 0, 4, 0, 0xC1, 0x1F},
         [] {
             // The first offset, 5, leads to 0x1F, 32 pixels of 0; the second, 4, leads to 0xC1,
             // two pixels of 6. A reader that ran on from block to block would get them in the
             // wrong order.
             TBytes P(32, 0);
             P.insert(P.end(), {6, 6});
             return P;
         }()},
        {"format 3: two blocks of a row sharing their data",
         3,
         64,
         1,
         {4, 0, 4, 0, 0x3F},
         TBytes(64, 1)},
        {"format 3: rows of two blocks, the second row a copy of 32 and one of 1", 3, 33, 2,
         [] {
             // Two rows of two blocks take four offsets, 8 bytes. The data then starts at 8 (32 of
             // index 0), 9 (one of index 2), 10 (the copy of 32) and 43, which is 10 + 1 + 32.
             TBytes D = {8, 0, 9, 0, 10, 0, 43, 0, 0x1F, 0x40, 0xFF};
             D.insert(D.end(), 32, 7);
             D.insert(D.end(), {0xE0, 77});
             return D;
         }(),
         [] {
             TBytes P(32, 0);
             P.push_back(2);
             P.insert(P.end(), 32, 7);
             P.push_back(77);
             return P;
         }()},
    };
    for (const auto& Case : Cases) {
        const TBytes& Data = Case.Data;
        TTestDef Def;
        Def.Width = Case.Width;
        Def.Height = Case.Height;
        // The test writer supplies a valid header, group and frame entry around the data. With a
        // single frame its data comes last, so it can be cut off and replaced.
        Def.Groups = {{0, {{"f", Case.Encoding, Case.Width, Case.Height, 0, 0, Case.Pixels}}}};
        TBytes Bytes = DefBytes(Def);
        // Replace the writer's data by the hand-written bytes.
        const size_t Header = DefFrameOffset(Def, 0, 0);
        // Keeps the 32 bytes of the frame's header and drops the data behind them.
        Bytes.resize(Header + 32);
        // The first word of the frame's header is the size of its data, which has to match the
        // bytes appended next.
        SetWord(Bytes, Header, static_cast<uint32_t>(Data.size()));
        Bytes.insert(Bytes.end(), Data.begin(), Data.end());
        THMM3DefFile File;
        ASSERT_NO_THROW(File.LoadFromBytes(Bytes)) << Case.What;
        EXPECT_EQ(File.DecodeFrame(File.Groups[0].Frames[0]), Case.Pixels) << Case.What;
    }
}

TEST(DefFileTest, DrawsFramesOnTheCanvasAndDropsWhatFallsOutside) {
    TTestDef Source;
    Source.Width = 4;
    Source.Height = 3;
    const struct {
        int32_t Left, Top;
        uint32_t W, H;
    } Places[] = {
        {-1, -1, 2, 2}, // over the top-left corner
        {3, 2, 2, 2},   // over the bottom-right corner
        {0, 0, 4, 3},   // the whole canvas
        {-2, 1, 8, 1},  // wider than the canvas on both sides
        {4, 0, 1, 1},   // right of the canvas
        {0, -1, 1, 1},  // above it
        {2, 1, 0, 0},   // no pixels
    };
    Source.Groups.push_back({0, {}});
    for (const auto& P : Places) {
        TBytes Pixels(size_t{P.W} * P.H);
        // The values start at 10 and differ from each other, at most 21 in the 4 x 3 frame, so a
        // shifted pixel cannot pass for another one or for the empty canvas.
        for (size_t i = 0; i < Pixels.size(); ++i)
            Pixels[i] = static_cast<uint8_t>(10 + i);
        Source.Groups[0].Frames.push_back({"f", 0, P.W, P.H, P.Left, P.Top, Pixels});
    }
    const THMM3DefFile Def = Loaded(DefBytes(Source));
    // ReferenceCanvas asks for each canvas pixel whether the frame covers it, so it needs no
    // clipping of its own to be compared with.
    for (size_t i = 0; i < Source.Groups[0].Frames.size(); ++i)
        EXPECT_EQ(Def.DrawFrame(Def.Groups[0].Frames[i]),
                  ReferenceCanvas(Source, Source.Groups[0].Frames[i]))
            << "frame " << i;
}

TEST(DefFileTest, RefusesToDrawACanvasBeyondItsLimit) {
    TTestDef Source;
    // The limit itself is still allowed; a height of 1 keeps that canvas small.
    Source.Width = THMM3DefFile::kMaxCanvasSide;
    Source.Height = 1;
    Source.Groups = {{0, {{"f", 0, 1, 1, 0, 0, {9}}}}};
    THMM3DefFile Def = Loaded(DefBytes(Source));
    EXPECT_EQ(Def.DrawFrame(Def.Groups[0].Frames[0]).size(), THMM3DefFile::kMaxCanvasSide);
    // The width is changed after loading, so that the check in DrawFrame is the one under test.
    Def.CanvasWidth = THMM3DefFile::kMaxCanvasSide + 1;
    EXPECT_THROW(Def.DrawFrame(Def.Groups[0].Frames[0]), EDefError);
}

TEST(DefFileTest, NamesStopAtTheirFirstNul) {
    TTestDef Source;
    // The explicit length 7 keeps the NUL and what follows it in the string. "thirteen-long" fills
    // its 13 bytes completely, so the reader finds no NUL there and has to stop by the count.
    Source.Groups = {{0,
                      {{std::string("abc\0def", 7), 0, 0, 0, 0, 0, {}},
                       {"thirteen-long", 0, 0, 0, 0, 0, {}},
                       {"", 0, 0, 0, 0, 0, {}}}}};
    const THMM3DefFile Def = Loaded(DefBytes(Source));
    EXPECT_EQ(Def.Groups[0].Frames[0].Name, "abc");
    EXPECT_EQ(Def.Groups[0].Frames[1].Name, "thirteen-long");
    EXPECT_EQ(Def.Groups[0].Frames[2].Name, "");
}

// The game lists one frame under several names; such entries share the frame's data and
// count once against the pixels that the file can hold.
TEST(DefFileTest, ManyEntriesMayShareOneFrame) {
    TTestDef Source;
    Source.Width = 256;
    Source.Height = 64;
    TTestDefFrame Big{"big", 1, 256, 64, 0, 0, TBytes(256 * 64, 3)};
    Source.Groups = {{0, std::vector<TTestDefFrame>(300, Big)}};
    // The writer stores the 300 equal frames once, at one offset.
    const TBytes Bytes = DefBytes(Source);
    // The file is smaller than the 16384 pixels of one frame, while its 300 entries taken singly
    // would claim 4915200. The load below must not be refused for that.
    EXPECT_LT(Bytes.size(), size_t{256} * 64);
    const THMM3DefFile Def = Loaded(Bytes);
    ASSERT_EQ(Def.Groups[0].Frames.size(), 300u);
    EXPECT_EQ(Def.Groups[0].Frames[299].Offset, Def.Groups[0].Frames[0].Offset);
    EXPECT_EQ(Def.DecodeFrame(Def.Groups[0].Frames[299]), Big.Pixels);
}

TEST(DefFileTest, LoadFromFileReadsTheFileAndNamesItInItsErrors) {
    TScratchFolder Folder;
    const TTestDef Source = AllEncodings();
    WriteFileBytes(Folder / "all.def", DefBytes(Source));
    THMM3DefFile Def;
    // A good file is loaded into the same object first, so that the check for empty groups further
    // down shows that a failed load drops the earlier sprite.
    Def.LoadFromFile(Folder / "all.def");
    EXPECT_EQ(Def.Groups.size(), 3u);
    WriteFileBytes(Folder / "short.def", TBytes(100, 0));
    try {
        Def.LoadFromFile(Folder / "short.def");
        FAIL() << "a 100-byte file loaded";
    } catch (const EDefError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "\"" + Folder / "short.def" +
                      "\" is not a readable DEF file: its 100 bytes are fewer than the 784 of "
                      "the header.");
    }
    EXPECT_TRUE(Def.Groups.empty());
    // A file that cannot be opened gives another exception type than one whose content is refused.
    EXPECT_THROW(Def.LoadFromFile(Folder / "missing.def"), EFOpenError);
}

} // namespace
} // namespace varnholt::test

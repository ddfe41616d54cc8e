// varnholt-cli's def-info and def-export, run as a separate process.
#include "ChildProcess.h"
#include "DefWriter.h"
#include "PCXTestImages.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

// Writes small DEF files, sound and damaged, and checks what def-info prints and what def-export
// leaves on disk. EdgeSprite supplies the sound sprite, DefBytes its bytes and Put the file; the
// damaged ones are made by changing those bytes or the description before it is written. Exported
// bitmaps are compared with canvases that ReferenceCanvas draws from the description, so the
// expected picture does not come from the tool's output.
class CliDefTest : public ::testing::Test {
protected:
    TScratchFolder Folder;

    TChildEnd Run(const std::vector<std::string>& Args) { return RunProgram(VARNHOLT_CLI, Args); }
    std::string Put(const std::string& Name, const TBytes& Bytes) {
        WriteFileBytes(Folder / Name, Bytes);
        return Folder / Name;
    }
};

// A 5 x 4 canvas with a frame in each encoding, frames over every edge, and an empty group.
TTestDef EdgeSprite() {
    TTestDef Def;
    Def.Type = 0x49;
    Def.Width = 5;
    Def.Height = 4;
    Def.Palette = RampPalette();
    // Of "raw", placed at -1,-1, only the pixel 13 lands on the canvas, at its top left corner.
    // "segments" covers columns -1 to 5 and so sticks out on both sides, and "outside" starts at
    // column 5, just past the last one. The ids 0, 12, 3 are not in order: the group at position 2
    // has id 3.
    Def.Groups = {
        {0,
         {{"raw", 0, 2, 2, -1, -1, {10, 11, 12, 13}},
          {"runs", 1, 3, 2, 3, 3, SamplePixels(3, 2, 1)},
          {"segments", 2, 7, 1, -1, 0, SamplePixels(7, 1, 2)},
          {"blocks", 3, 5, 4, 0, 0, SamplePixels(5, 4, 3)}}},
        {12, {}},
        {3, {{"outside", 2, 1, 1, 5, 0, {4}}}},
    };
    return Def;
}

TEST_F(CliDefTest, DefInfoListsTheHeaderAndEveryFrame) {
    TTestDef Def = EdgeSprite();
    // Tab and newline would break the listing's columns and lines, so they must come out as \x09
    // and \x0a, with the backslash doubled. The byte 0xe9 passes unchanged, while 0x7f is escaped.
    Def.Groups[0].Frames[0].Name = "a\tb\\c\x7f\xe9\n";
    const TChildEnd R = Run({"def-info", Put("edge.def", DefBytes(Def))});
    EXPECT_EQ(R.Exit, 0) << R.Err;
    // The first line is type, canvas width, canvas height and group count. The empty group is
    // counted among the 3 but gets no line of its own.
    EXPECT_EQ(R.Out, "73\t5\t4\t3\n"
                     "0\t0\ta\\x09b\\\\c\\x7f\xe9\\x0a\t0\t2\t2\t-1\t-1\n"
                     "0\t1\truns\t1\t3\t2\t3\t3\n"
                     "0\t2\tsegments\t2\t7\t1\t-1\t0\n"
                     "0\t3\tblocks\t3\t5\t4\t0\t0\n"
                     "3\t0\toutside\t2\t1\t1\t5\t0\n");
}

TEST_F(CliDefTest, DefExportWritesEveryFrameOnItsCanvasAsAnEightBitBitmap) {
    const TTestDef Def = EdgeSprite();
    const std::string Out = Folder / "out/frames"; // made with its parent
    const TChildEnd R = Run({"def-export", Put("edge.def", DefBytes(Def)), Out});
    ASSERT_EQ(R.Exit, 0) << R.Err;
    EXPECT_EQ(FolderNames(Out), (std::vector<std::string>{"0_0.bmp", "0_1.bmp", "0_2.bmp",
                                                          "0_3.bmp", "3_0.bmp", "def.txt"}));
    // Group here is the position in Def.Groups, while the file name carries the id: position 2
    // gives 3_0.bmp. The first tuple is spelled out so that the list has a type to which the plain
    // braces convert.
    for (const auto& [Group, Index, Name] : {std::tuple{0, 0, "0_0.bmp"},
                                             {0, 1, "0_1.bmp"},
                                             {0, 2, "0_2.bmp"},
                                             {0, 3, "0_3.bmp"},
                                             {2, 0, "3_0.bmp"}}) {
        const TTestDefFrame& Frame = Def.Groups[Group].Frames[Index];
        THMM3PCXImage Expected; // as pcx-to-bmp writes the canvas
        LoadImage(Expected, PCX8(5, 4, ReferenceCanvas(Def, Frame), Def.Palette));
        EXPECT_EQ(ReadFileBytes(Out + "/" + Name), BitmapBytes(Expected)) << Name;
    }
    // The manifest: groups in file order (the empty one has no line), names escaped.
    EXPECT_EQ(ReadFileBytes(Out + "/def.txt"),
              BytesOf("type\t73\nsize\t5\t4\n"
                      "frame\t0\traw\t0\t0_0.bmp\nframe\t0\truns\t1\t0_1.bmp\n"
                      "frame\t0\tsegments\t2\t0_2.bmp\nframe\t0\tblocks\t3\t0_3.bmp\n"
                      "frame\t3\toutside\t2\t3_0.bmp\n"));
    // Into a folder that exists: the same files again.
    ASSERT_EQ(Run({"def-export", Folder / "edge.def", Out + "/"}).Exit, 0);
    EXPECT_EQ(FolderNames(Out).size(), 6u);
}

TEST_F(CliDefTest, AnUnreadableDefFailsAndWritesNothing) {
    TTestDef Sprite = EdgeSprite();
    TBytes LastRowCut = DefBytes(Sprite);
    LastRowCut.pop_back(); // the last frame's data now runs past the end of the file
    TBytes BadEncoding = DefBytes(Sprite);
    // Overwrites the encoding in the frame's header. The expected message counts groups by
    // position, so it says group 2 although the id is 3.
    SetWord(BadEncoding, DefFrameOffset(Sprite, 2, 0) + 4, 9);
    // The two damaged copies above are already made, so changing the width now affects just the
    // canvases that follow.
    Sprite.Width = 20000;
    const TBytes HugeCanvas = DefBytes(Sprite);
    Sprite.Width = 0;
    const TBytes EmptyCanvas = DefBytes(Sprite);
    // A file of 950 bytes that declares a 16384 x 16384 canvas.
    TTestDef Huge;
    Huge.Width = Huge.Height = 16384;
    Huge.Groups = {{0, {{"f", 0, 2, 2, 0, 0, {1, 2, 3, 4}}}}};
    TBytes Implausible = DefBytes(Huge);
    Implausible.resize(950, 0);
    // 40 entries of one frame on a 2048 x 2048 canvas: 160 million pixels from 2 KB.
    Huge.Width = Huge.Height = 2048;
    // Each frame would be drawn on a full canvas: 40 x 2048 x 2048 = 167772160 pixels. It is the
    // sum that the message objects to.
    Huge.Groups[0].Frames.resize(40, Huge.Groups[0].Frames[0]);
    const TBytes Flood = DefBytes(Huge);
    const struct {
        const char* Name;
        TBytes Bytes;
        const char* Message;
    } Cases[] = {
        {"short.def", TBytes(500, 0), "is not a readable DEF file: its 500 bytes are fewer"},
        {"cut.def", LastRowCut, "frame 0 of group 2: its 3 bytes of data run past the end"},
        {"encoding.def", BadEncoding, "frame 0 of group 2: unknown encoding 9"},
        {"huge.def", HugeCanvas, "The canvas of 20000x4 pixels is too large"},
        {"empty.def", EmptyCanvas, "The canvas of 0x4 pixels is empty"},
        {"implausible.def", Implausible,
         "The canvas of 16384x16384 pixels is more than a file of 950 bytes can plausibly hold "
         "(at most 4194304 pixels)."},
        {"flood.def", Flood,
         "Its 40 frames on a canvas of 2048x2048 pixels come to 167772160 "
         "pixels, more than a file of"},
    };
    // All cases share the output name "none", which must not exist after any of them: the tool has
    // to refuse before it makes the folder.
    for (const auto& Case : Cases) {
        const std::string In = Put(Case.Name, Case.Bytes);
        const TChildEnd R = Run({"def-export", In, Folder / "none"});
        EXPECT_EQ(R.Exit, 1) << Case.Name;
        EXPECT_NE(R.Err.find(Case.Message), std::string::npos) << R.Err;
        EXPECT_FALSE(PathExists(Folder / "none")) << Case.Name;
        // These three are broken in their structure, so def-info must refuse them as well. In
        // cut.def the damage is in the last frame; the empty output shows that no line is printed
        // before the whole file has been checked.
        if (std::string(Case.Name) == "cut.def" || std::string(Case.Name) == "encoding.def" ||
            std::string(Case.Name) == "short.def") {
            const TChildEnd Info = Run({"def-info", In});
            EXPECT_EQ(Info.Exit, 1) << Case.Name;
            EXPECT_TRUE(Info.Out.empty()) << Case.Name;
            EXPECT_NE(Info.Err.find("\"" + In + "\" is not a readable DEF file"), std::string::npos)
                << Info.Err;
        }
    }
    const TChildEnd Missing = Run({"def-export", Folder / "missing.def", Folder / "none"});
    EXPECT_EQ(Missing.Exit, 1);
    EXPECT_FALSE(PathExists(Folder / "none"));
}

} // namespace
} // namespace varnholt::test

// varnholt-cli def-build, and the round trip def-export then def-build, run as separate
// processes on sprites of each of the game's kinds.
#include "ChildProcess.h"
#include "DefWriter.h"
#include "PCXTestImages.h"
#include "TestFiles.h"

#include "model/images/PngWriter.h"
#include "model/sprites/DefFile.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace varnholt::test {
namespace {

// Sends sprites through the command line tool in child processes and checks what comes back.
// KindSprite describes a sprite in memory, DefBytes turns it into file bytes, def-export unpacks
// that file to a folder of frame images with a def.txt, and def-build makes a sprite from such a
// folder. Loaded then parses the result inside the test process so that ExpectSameSprite can
// compare content. The tests depend on one another for nothing: googletest makes a new fixture,
// and with it a new scratch folder, for each.
class CliDefBuildTest : public ::testing::Test {
protected:
    TScratchFolder Folder;

    TChildEnd Run(const std::vector<std::string>& Args) { return RunProgram(VARNHOLT_CLI, Args); }
};

THMM3DefFile Loaded(const std::string& FileName) {
    THMM3DefFile Def;
    Def.LoadFromFile(FileName);
    return Def;
}

// A palette whose first entries repeat colours, as the game's sprites do.
TPCXPalette SpritePalette() {
    TPCXPalette P = RampPalette();
    // After these two lines black sits at 1, 4, 6 and 7 and cyan at 0 and 5. A colour alone
    // therefore no longer tells its index, and a lookup by colour has to settle on one of several.
    P[1] = P[4] = P[6] = P[7] = TPCXColor{0, 0, 0};
    P[5] = P[0] = TPCXColor{0, 255, 255};
    return P;
}

// A sprite of the given type with frames in every encoding: index 0 and 255 at every
// edge, runs past their limits, a frame of index 0 alone, a frame over the canvas's edge.
TTestDef KindSprite(uint32_t Type) {
    TTestDef Def;
    Def.Type = Type;
    Def.Width = 300;
    Def.Height = 20;
    Def.Palette = SpritePalette();
    TBytes Edges = SamplePixels(300, 20, Type);
    for (size_t i = 0; i < 300; ++i)
        Edges[i] = Edges[19 * 300 + i] = 255; // top and bottom rows
    // The left and right columns: for y = 1 these are elements 300 and 599. With the rows above,
    // index 255 frames the whole picture.
    for (size_t y = 0; y < 20; ++y)
        Edges[y * 300] = Edges[y * 300 + 299] = 255;
    // A frame is name, encoding, width, height, left, top and pixels, so the pixel count must be
    // width times height (290 x 2 = 580). The first group holds the same pixels in all four
    // encodings. Its id is larger than the second group's 1, so a tool that sorted the groups by
    // id would be noticed. "over" spans columns 280 to 319 and rows 17 to 21 of a 300 x 20 canvas,
    // and the first name in group 1 has a backslash and a tab, which def.txt must carry through.
    Def.Groups = {
        {Type, // any id; the second group is 1
         {{"edges0", 0, 300, 20, 0, 0, Edges},
          {"edges1", 1, 300, 20, 0, 0, Edges},
          {"edges2", 2, 300, 20, 0, 0, Edges},
          {"edges3", 3, 300, 20, 0, 0, Edges}}},
        {1,
         {{"runs\\x\t", 1, 290, 2, 5, 9, TBytes(580, 200)},
          {"nothing", 2, 0, 0, 0, 0, {}},
          {"over", 3, 40, 5, 280, 17, SamplePixels(40, 5, 9)},
          {"thirteen-byte", 2, 33, 3, 1, 1, TBytes(99, 6)}}},
    };
    return Def;
}

// What a round trip keeps: type, canvas, palette, groups in order, names, encodings, and
// each frame as drawn on the canvas.
void ExpectSameSprite(const THMM3DefFile& Got, const THMM3DefFile& Want, const std::string& What) {
    EXPECT_EQ(Got.Type, Want.Type) << What;
    EXPECT_EQ(Got.CanvasWidth, Want.CanvasWidth) << What;
    EXPECT_EQ(Got.CanvasHeight, Want.CanvasHeight) << What;
    EXPECT_EQ(Got.Palette, Want.Palette) << What;
    // The counts are asserted because the loops index both sprites by Got's sizes. ASSERT leaves
    // this function alone; the calling test goes on.
    ASSERT_EQ(Got.Groups.size(), Want.Groups.size()) << What;
    for (size_t g = 0; g < Got.Groups.size(); ++g) {
        EXPECT_EQ(Got.Groups[g].Id, Want.Groups[g].Id) << What;
        ASSERT_EQ(Got.Groups[g].Frames.size(), Want.Groups[g].Frames.size()) << What;
        for (size_t i = 0; i < Got.Groups[g].Frames.size(); ++i) {
            const TDefFrame& A = Got.Groups[g].Frames[i];
            const TDefFrame& B = Want.Groups[g].Frames[i];
            EXPECT_EQ(A.Name, B.Name) << What;
            EXPECT_EQ(A.Encoding, B.Encoding) << What << " " << A.Name;
            // Compared as drawn, because an exported image covers the whole canvas: a frame's own
            // rectangle, and pixels beyond the canvas, do not survive the trip. That is why size
            // and position are not compared on their own.
            EXPECT_EQ(Got.DrawFrame(A), Want.DrawFrame(B)) << What << " " << A.Name;
        }
    }
}

TEST_F(CliDefBuildTest, BuildsBackWhatWasExportedForEveryKindOfSprite) {
    const struct {
        const char* Kind;
        uint32_t Type;
    } Kinds[] = {{"creature", 0x42}, {"adventure object", 0x43}, {"interface", 0x47}};
    // Six rounds, three types in two image formats, reuse the same file and folder names. Frames
    // of an earlier round may still lie in "one" and "two"; the def.txt written last names the
    // files that count.
    for (const auto& Kind : Kinds)
        for (const bool Png : {false, true}) {
            const std::string What = std::string(Kind.Kind) + (Png ? " as PNG" : " as BMP");
            const std::string Source = Folder.Write("source.def", DefBytes(KindSprite(Kind.Type)));
            const std::vector<std::string> Flag =
                Png ? std::vector<std::string>{"--png"} : std::vector<std::string>{};
            const auto Export = [&](const std::string& Def, const std::string& Dir) {
                std::vector<std::string> Args{"def-export", Def, Dir};
                Args.insert(Args.end(), Flag.begin(), Flag.end());
                const TChildEnd R = Run(Args);
                EXPECT_EQ(R.Exit, 0) << What << ": " << R.Err;
            };
            Export(Source, Folder / "one");
            EXPECT_TRUE(PathExists(Folder / (Png ? "one/1_3.png" : "one/1_3.bmp"))) << What;
            const TChildEnd Built = Run({"def-build", Folder / "one", Folder / "built.def"});
            // Must stop here on failure: otherwise Loaded would read the built.def that the round
            // before left.
            ASSERT_EQ(Built.Exit, 0) << What << ": " << Built.Err;
            ExpectSameSprite(Loaded(Folder / "built.def"), Loaded(Source), What);
            // A sprite that def-build wrote comes back byte for byte.
            Export(Folder / "built.def", Folder / "two");
            ASSERT_EQ(Run({"def-build", Folder / "two", Folder / "again.def"}).Exit, 0) << What;
            // Bytes are compared from the second build on. The first source was laid out by
            // DefBytes, so against it only the content has to agree.
            EXPECT_EQ(ReadFileBytes(Folder / "again.def"), ReadFileBytes(Folder / "built.def"))
                << What;
        }
}

// Frame files that an editor wrote in another form: an RGB PNG and a 24-bit BMP take
// each colour's lowest index in the first frame's palette.
TEST_F(CliDefBuildTest, MatchesTheColoursOfFramesWithoutThePalette) {
    const TPCXPalette P = SpritePalette();
    const TBytes Indices = {2, 3, 9, 0};
    SaveIndexedPngFile(Folder / "first.png", 2, 2, Indices.data(), P);
    TBytes Rgb;
    // The colours of indices 5, 7, 255 and 2 as plain RGB, twelve bytes for the 2 x 2 picture.
    // Entries 5 and 7 repeat the colours of 0 and 1, so the original indices cannot be recovered.
    for (const int i : {5, 7, 255, 2})
        Rgb.insert(Rgb.end(), {P[i].Red, P[i].Green, P[i].Blue});
    SaveRgbPngFile(Folder / "rgb.png", 2, 2, Rgb.data());
    THMM3PCXImage Image;
    LoadImage(Image, PCX8(2, 2, {5, 7, 255, 2}, P));
    // Drops the palette, so that the bitmap written next also holds colours and no indices.
    Image.ConvertTo24Bit();
    WriteFileBytes(Folder / "rgb.bmp", BitmapBytes(Image));
    // A frame line gives group id, name, encoding and file, separated by tabs. first.png comes
    // first because its palette becomes the sprite's.
    WriteFileBytes(Folder / "def.txt",
                   BytesOf("type\t71\nsize\t2\t2\nframe\t0\ta\t0\tfirst.png\n"
                           "frame\t0\tb\t1\trgb.png\nframe\t0\tc\t3\trgb.bmp\n"));
    const TChildEnd R = Run({"def-build", Folder.Path(), Folder / "out.def"});
    ASSERT_EQ(R.Exit, 0) << R.Err;
    const THMM3DefFile Def = Loaded(Folder / "out.def");
    ASSERT_EQ(Def.Groups.size(), 1u);
    ASSERT_EQ(Def.Groups[0].Frames.size(), 3u);
    EXPECT_EQ(Def.Palette, P);
    EXPECT_EQ(Def.DrawFrame(Def.Groups[0].Frames[0]), Indices);
    // 5 is 0's colour, 7 is 1's, and 255 its own.
    EXPECT_EQ(Def.DrawFrame(Def.Groups[0].Frames[1]), (TBytes{0, 1, 255, 2}));
    EXPECT_EQ(Def.DrawFrame(Def.Groups[0].Frames[2]), (TBytes{0, 1, 255, 2}));
    EXPECT_EQ(Def.Groups[0].Frames[2].Encoding, 3u);
}

TEST_F(CliDefBuildTest, AnyErrorExitsWithOneAndLeavesOutUntouched) {
    const std::string Source = Folder.Write("source.def", DefBytes(KindSprite(0x43)));
    ASSERT_EQ(Run({"def-export", Source, Folder / "good", "--png"}).Exit, 0);
    const TBytes Good = ReadFileBytes(Folder / "good/def.txt");
    const std::string GoodText(Good.begin(), Good.end());
    // Changes the first place where From stands. From must occur in the exported text: with npos,
    // std::string::replace throws. "1_0.png" hits the second group's first frame, since the first
    // group's files begin with 67_.
    const auto Replaced = [&](const std::string& From, const std::string& To) {
        std::string Text = GoodText;
        Text.replace(Text.find(From), From.size(), To);
        return Text;
    };
    // Each case spoils one thing in a manifest that is otherwise good, so the message can be tied
    // to it. The two paths outside the folder lead to source.def, which exists, so they are
    // refused for where they point and not as missing.
    const struct {
        const char* What;
        std::string Manifest; // empty: no def.txt
        const char* Message;
    } Cases[] = {
        {"no manifest", "", "def.txt\" is missing"},
        {"an unknown keyword", GoodText + "fram\t1\tx\t0\t1_0.png\n", "unknown keyword \"fram\""},
        {"no type", Replaced("type\t67\n", ""), "gives no type line"},
        {"no size", Replaced("size\t300\t20\n", ""), "gives no size line"},
        {"a missing frame file", Replaced("1_0.png", "1_9.png"), "1_9.png\" is missing."},
        {"an unreadable frame file", Replaced("1_0.png", "def.txt"), "def.txt\" cannot be read"},
        {"a frame of another size", Replaced("1_0.png", "small.png"),
         "small.png\" is 1x1 pixels, not the sprite's 300x20."},
        {"an encoding outside 0 to 3", Replaced("\t1\t1_0.png", "\t4\t1_0.png"),
         "the encoding \"4\" is not a number from 0 to 3"},
        {"a frame file outside", Replaced("1_0.png", "../source.def"), "is not a file name inside"},
        {"an absolute frame file", Replaced("1_0.png", Source), "is not a file name inside"},
    };
    const uint8_t Dot = 2;
    SaveIndexedPngFile(Folder / "good/small.png", 1, 1, &Dot, SpritePalette());
    const std::string Out = Folder.Write("out.def", BytesOf("the old sprite"));
    for (const auto& Case : Cases) {
        // The case without a manifest comes first, while the exported def.txt is still there to
        // remove; the later ones write the file anew.
        if (Case.Manifest.empty())
            ASSERT_EQ(std::remove((Folder / "good/def.txt").c_str()), 0);
        else
            WriteFileBytes(Folder / "good/def.txt", BytesOf(Case.Manifest));
        const TChildEnd R = Run({"def-build", Folder / "good", Out});
        EXPECT_EQ(R.Exit, 1) << Case.What;
        EXPECT_NE(R.Err.find(Case.Message), std::string::npos) << Case.What << ": " << R.Err;
        EXPECT_EQ(ReadFileBytes(Out), BytesOf("the old sprite")) << Case.What;
    }
    // Nothing but the inputs and the old out.def may remain, so a failed build leaves no
    // half-written file beside its target.
    EXPECT_EQ(FolderNames(Folder.Path()),
              (std::vector<std::string>{"good", "out.def", "source.def"}));
}

} // namespace
} // namespace varnholt::test

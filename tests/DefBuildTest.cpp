// Building a DEF sprite from its manifest and frame pictures: the palette and colour
// rules, the crop, group order, and every refusal. The pictures come from a table here,
// so that each rule is stated by its pixels; reading real BMP and PNG files is the command
// line tests' part.
#include "DefWriter.h"
#include "PCXTestImages.h"
#include "TestFiles.h"

#include "model/sprites/DefBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt::test {
namespace {

// The members are filled by position: the flag marks a picture with a colour table, and the two
// empty members at the end are the RGB and alpha bytes that Colours fills instead.
TFramePicture Indexed(uint32_t W, uint32_t H, TBytes Indices, std::vector<TPCXColor> Table) {
    return {W, H, true, std::move(Table), std::move(Indices), {}, {}};
}

// Rgb holds three bytes for a pixel and Alpha one; leaving Alpha empty gives a picture without
// transparency.
TFramePicture Colours(uint32_t W, uint32_t H, TBytes Rgb, TBytes Alpha = {}) {
    return {W, H, false, {}, {}, std::move(Rgb), std::move(Alpha)};
}

// Count must not exceed the palette's size, since the end of the range is not checked. A smaller
// Count gives the short tables that some pictures have.
std::vector<TPCXColor> TableOf(const TPCXPalette& Palette, size_t Count = 256) {
    return {Palette.begin(), Palette.begin() + static_cast<std::ptrdiff_t>(Count)};
}

// A folder with a manifest and placeholder frame files whose pictures come from Pictures.
class DefBuildTest : public ::testing::Test {
protected:
    TScratchFolder Folder;
    std::map<std::string, TFramePicture> Pictures;

    // Fill Pictures first, since placeholders are written just for the names it holds at the call.
    // Existing picture files are kept while the manifest is replaced, so a test can call this
    // again for its next case.
    void Put(const std::string& Manifest) {
        WriteFileBytes(Folder / "def.txt", BytesOf(Manifest));
        for (const auto& Entry : Pictures)
            if (!PathExists(Folder / Entry.first))
                WriteFileBytes(Folder / Entry.first, BytesOf("picture"));
    }
    TDefSprite Build() {
        // The builder passes a full path; cutting off the folder's part leaves the key into
        // Pictures, such as sub/in.bmp. For a name without a picture, at() throws
        // std::out_of_range, which BuildError does not catch, so a refusal expected for such a
        // file has to come before its picture is read.
        return BuildDefSprite(Folder.Path(), [this](const std::string& Path) {
            return Pictures.at(Path.substr(Folder.Path().size()));
        });
    }
    std::string BuildError() {
        try {
            Build();
        } catch (const EDefBuildError& Error) {
            return Error.what();
        }
        // A success gives a text too, so that one table can state both outcomes. No refusal is
        // caught here but EDefBuildError; another exception fails the test.
        return "built";
    }
};

// A palette with the same colour at indices 2 and 9, and at 0 and 200.
TPCXPalette TwinPalette() {
    TPCXPalette P = RampPalette();
    P[9] = P[2];
    P[200] = P[0];
    return P;
}

// In the case "top and bottom edges" the marked pixels are at places 1 and 10 of the canvas, that
// is (1, 0) and (2, 2), so the box has left 1, top 0, width 2 and height 3.
TEST_F(DefBuildTest, CropsEachFrameToWhatIsNotIndexZeroAtEveryEdge) {
    // A 4 x 3 canvas; X marks the pixels that are not 0.
    const struct {
        const char* What;
        TBytes Canvas;
        uint32_t W, H;
        int32_t Left, Top;
    } Cases[] = {
        {"all", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 4, 3, 0, 0},
        {"top left", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, 0, 0},
        {"bottom right", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 1, 1, 3, 2},
        {"left and right edges", {0, 0, 0, 0, 3, 0, 0, 3, 0, 0, 0, 0}, 4, 1, 0, 1},
        {"top and bottom edges", {0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0}, 2, 3, 1, 0},
        {"inside", {0, 0, 0, 0, 0, 255, 4, 0, 0, 0, 0, 0}, 2, 1, 1, 1},
    };
    for (const auto& Case : Cases) {
        const TDefSpriteFrame Frame = CroppedFrame(Case.Canvas, 4, 3);
        EXPECT_EQ(Frame.Width, Case.W) << Case.What;
        EXPECT_EQ(Frame.Height, Case.H) << Case.What;
        EXPECT_EQ(Frame.Left, Case.Left) << Case.What;
        EXPECT_EQ(Frame.Top, Case.Top) << Case.What;
        // Drawing the cropped frame back at its place must restore the canvas, which checks the
        // pixels as well as the box.
        TTestDef Def;
        Def.Width = 4;
        Def.Height = 3;
        EXPECT_EQ(ReferenceCanvas(Def, Frame), Case.Canvas) << Case.What;
    }
    // With nothing but index 0 there is no box to find: the frame becomes 0 x 0 and has no pixels.
    const TDefSpriteFrame Empty = CroppedFrame(TBytes(12, 0), 4, 3);
    EXPECT_EQ(Empty.Width, 0u);
    EXPECT_EQ(Empty.Height, 0u);
    EXPECT_TRUE(Empty.Pixels.empty());
}

TEST_F(DefBuildTest, TakesThePaletteFromTheFirstFrameAndMatchesColoursExactly) {
    const TPCXPalette P = TwinPalette();
    // Writes palette entries out as RGB bytes, so the colour pictures below can be stated by
    // index. Twins give the same bytes: 9 and 2 cannot be told apart afterwards.
    const auto Rgb = [&](std::initializer_list<int> Indices) {
        TBytes Out;
        for (const int i : Indices)
            Out.insert(Out.end(), {P[i].Red, P[i].Green, P[i].Blue});
        return Out;
    };
    // The first frame's table, cut short: the rest of the palette is black.
    Pictures["a.png"] = Indexed(3, 1, {9, 200, 2}, TableOf(P, 210));
    // The same table: indices kept, twins included.
    Pictures["b.bmp"] = Indexed(3, 1, {200, 9, 0}, TableOf(P, 210));
    // Another table: each colour takes its lowest index.
    std::vector<TPCXColor> Shifted(TableOf(P, 210));
    // After the rotation entry i holds the colour P[i + 1], so the indices 8, 199 and 5 below mean
    // P[9], P[200] and P[6]. The twins fall to 2 and 0, which gives {2, 0, 6}.
    std::rotate(Shifted.begin(), Shifted.begin() + 1, Shifted.end());
    Pictures["c.bmp"] = Indexed(3, 1, {8, 199, 5}, Shifted);
    // Colours: the lowest index; a transparent pixel index 0, whatever its colour.
    Pictures["d.png"] = Colours(3, 1, Rgb({9, 7, 5}), {255, 0, 255});
    Pictures["e.bmp"] = Colours(3, 1, Rgb({200, 2, 100}));
    // The fourth field of a frame line is its encoding; the five lines run 0, 1, 2, 3, 0, which
    // the loop below checks as i % 4.
    Put("type\t66\nsize\t3\t1\nframe\t0\ta\t0\ta.png\nframe\t0\tb\t1\tb.bmp\n"
        "frame\t0\tc\t2\tc.bmp\nframe\t0\td\t3\td.png\nframe\t0\te\t0\te.bmp\n");
    const TDefSprite Sprite = Build();
    TPCXPalette Expected = P;
    std::fill(Expected.begin() + 210, Expected.end(), TPCXColor{});
    EXPECT_EQ(Sprite.Palette, Expected);
    ASSERT_EQ(Sprite.Groups.size(), 1u);
    const auto& Frames = Sprite.Groups[0].Frames;
    ASSERT_EQ(Frames.size(), 5u);
    // The fourth canvas shows both rules for colours: 9 becomes its twin 2, the middle pixel has
    // alpha 0 and becomes 0, and 5 stays.
    const TBytes Canvases[] = {{9, 200, 2}, {200, 9, 0}, {2, 0, 6}, {2, 0, 5}, {0, 2, 100}};
    TTestDef Def;
    Def.Width = 3;
    Def.Height = 1;
    for (size_t i = 0; i < 5; ++i) {
        // The frames are stored cropped, so they are compared on the whole canvas: the last one,
        // {0, 2, 100}, loses its first pixel to the crop.
        EXPECT_EQ(ReferenceCanvas(Def, Frames[i]), Canvases[i]) << i;
        EXPECT_EQ(Frames[i].Encoding, i % 4);
    }
    EXPECT_EQ(Frames[0].Name, "a");
}

TEST_F(DefBuildTest, NamesTheFileAndPixelOfAColourThePaletteLacks) {
    const TPCXPalette P = RampPalette();
    Pictures["a.bmp"] = Indexed(2, 2, {1, 2, 3, 4}, TableOf(P, 16));
    // Three black pixels, then one of colour (1, 2, 3). Black is in the palette, at the latest
    // among the entries past the 16 of the first table, so the fourth pixel is the first to fail.
    Pictures["b.png"] = Colours(2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3});
    Put("type\t66\nsize\t2\t2\nframe\t0\ta\t0\ta.bmp\nframe\t0\tb\t0\tb.png\n");
    const std::string Error = BuildError();
    EXPECT_NE(Error.find("b.png\" has a colour at pixel (1, 1) that the sprite's palette lacks: "
                         "red 1, green 2, blue 3"),
              std::string::npos)
        << Error;
}

TEST_F(DefBuildTest, OrdersGroupsByTheirFirstFrameLine) {
    for (const char* Name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        Pictures[Name] = Indexed(1, 1, {static_cast<uint8_t>(Name[0])}, TableOf(RampPalette()));
    // The lines of groups 7 and 2 alternate, so the builder has to gather each group's frames
    // while keeping both the order of first mention and the order within a group.
    Put("type\t66\nsize\t1\t1\nframe\t7\ta\t0\ta.bmp\nframe\t2\tb\t0\tb.bmp\n"
        "frame\t7\tc\t0\tc.bmp\nframe\t2\td\t0\td.bmp\n");
    const TDefSprite Sprite = Build();
    ASSERT_EQ(Sprite.Groups.size(), 2u);
    EXPECT_EQ(Sprite.Groups[0].Id, 7u);
    EXPECT_EQ(Sprite.Groups[1].Id, 2u);
    EXPECT_EQ(Sprite.Groups[0].Frames[1].Name, "c");
    EXPECT_EQ(Sprite.Groups[1].Frames[0].Name, "b");
    // Each picture's one pixel is the first letter of its file name, which proves that the frame
    // got the picture of its own line.
    EXPECT_EQ(Sprite.Groups[1].Frames[1].Pixels, TBytes{'d'});
}

TEST_F(DefBuildTest, RefusesFramesThatAreMissingOfAnotherSizeOrOutsideTheFolder) {
    Pictures["a.bmp"] = Indexed(2, 1, {1, 2}, TableOf(RampPalette()));
    Pictures["small.bmp"] = Indexed(1, 1, {1}, TableOf(RampPalette()));
    Pictures["rgb.png"] = Colours(2, 1, {1, 2, 3, 4, 5, 6});
    Put("");
    ASSERT_EQ(::mkdir((Folder / "sub").c_str(), 0700), 0);
    WriteFileBytes(Folder / "sub/in.bmp", BytesOf("picture"));
    Pictures["sub/in.bmp"] = Pictures["a.bmp"];
    // The file outside really exists, so the refusals below are due to where it lies and not to
    // its absence.
    TScratchFolder Outside;
    WriteFileBytes(Outside / "x.bmp", BytesOf("picture"));
    // Both links have harmless names inside the folder, one for a file and one for a whole folder;
    // just following them shows that they lead out.
    ASSERT_EQ(::symlink((Outside / "x.bmp").c_str(), (Folder / "link.bmp").c_str()), 0);
    ASSERT_EQ(::symlink(Outside.Path().c_str(), (Folder / "out").c_str()), 0);
    // A valid first frame supplies the palette, so that each case built on it can fail at its
    // second frame alone. The rgb.png case leaves it out, because there the picture without a
    // table has to come first.
    const std::string Head = "type\t66\nsize\t2\t1\nframe\t0\ta\t0\ta.bmp\n";
    const struct {
        std::string Manifest;
        std::string Message; // "built" when it builds
    } Cases[] = {
        {Head + "frame\t0\tb\t0\tsub/in.bmp\n", "built"},
        {Head + "frame\t0\tb\t0\tnone.bmp\n",
         "The frame file \"" + Folder / "none.bmp" + "\" is missing."},
        {Head + "frame\t0\tb\t0\tsmall.bmp\n", "small.bmp\" is 1x1 pixels, not the sprite's 2x1."},
        {Head + "frame\t0\tb\t0\t../x.bmp\n",
         "The frame file \"../x.bmp\" is not a file name inside the sprite's folder."},
        {Head + "frame\t0\tb\t0\tsub/../../x.bmp\n", "is not a file name inside"},
        {Head + "frame\t0\tb\t0\t" + Outside / "x.bmp" + "\n", "is not a file name inside"},
        {Head + "frame\t0\tb\t0\tlink.bmp\n", "link.bmp\" leads out of the sprite's folder."},
        {Head + "frame\t0\tb\t0\tout/x.bmp\n", "out/x.bmp\" leads out of the sprite's folder."},
        {"type\t66\nsize\t2\t1\nframe\t0\tb\t0\trgb.png\n",
         "rgb.png\" has no colour table: the first frame gives the sprite's palette"},
    };
    for (const auto& Case : Cases) {
        Put(Case.Manifest);
        // The second call of BuildError runs just when the check fails, since the streamed text is
        // not evaluated otherwise.
        EXPECT_NE(BuildError().find(Case.Message), std::string::npos) << Case.Manifest << "\n"
                                                                      << BuildError();
    }
    // This has to follow the loop, as Put would write the manifest again.
    ASSERT_EQ(::unlink((Folder / "def.txt").c_str()), 0);
    EXPECT_NE(BuildError().find("def.txt\" is missing"), std::string::npos) << BuildError();
}

} // namespace
} // namespace varnholt::test

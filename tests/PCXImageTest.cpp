// The game's PCX files: classification, loads of well-formed, odd and short files, saves.
#include "PCXTestImages.h"
#include "TestFiles.h"

#include "model/images/PCXImage.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <optional>

namespace varnholt::test {
namespace {

// A size field equal to W x H means 8-bit and one equal to 3 x W x H means 24-bit. The products
// need more than 32 bits: 65536 x 65536 would wrap to 0 and 3 x 1431655766 to 2, each matching the
// S of its case. Two negative sides still multiply to a match here; it is loading that turns them
// away.
TEST(PCXDetectPixelFormat, ClassifiesByTheHeaderWithoutOverflow) {
    const struct {
        int32_t S, W, H;
        TPCXPixelFormat Format;
    } Cases[] = {
        {1, 1, 1, pcx8bit},
        {3, 1, 1, pcx24bit},
        {2, 1, 1, pcxNone},
        {0, 0, 5, pcx8bit}, // both tests hold; the first wins
        {6000, 100, 20, pcx24bit},
        {4, -2, -2, pcx8bit},
        // products beyond 32 bits must not match their wrapped value
        {0, 65536, 65536, pcxNone},
        {static_cast<int32_t>(46341u * 46341u), 46341, 46341, pcxNone},
        {static_cast<int32_t>(3u * 30000u * 30000u), 30000, 30000, pcxNone},
        {static_cast<int32_t>(3u * 1431655766u), 1431655766, 1, pcxNone},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(THMM3PCXImage::DetectPixelFormat(Case.S, Case.W, Case.H), Case.Format)
            << Case.S << " " << Case.W << " " << Case.H;
}

// Writes the three fields as given, without checking that they agree, then Filler bytes of 0x5A.
// Tests can so promise more pixels than follow, or a size that fits no format.
TBytes Header(int32_t S, int32_t W, int32_t H, size_t Filler) {
    TBytes Bytes;
    PutInt32(Bytes, S);
    PutInt32(Bytes, W);
    PutInt32(Bytes, H);
    Bytes.resize(Bytes.size() + Filler, 0x5A);
    return Bytes;
}

// Files that leave the image empty, whatever their header promises.
TEST(PCXImageLoad, InvalidOrShortFilesGiveAnEmptyImage) {
    // The 800 filler bytes rule out shortness as the cause where the header itself is at fault.
    // The short 8-bit cases differ: one holds 900 of its 1000 pixels, the other has its single
    // pixel but, at 13 bytes in all, no room for a 768-byte palette.
    const struct {
        const char* What;
        TBytes Bytes;
    } Cases[] = {
        {"nothing", {}},
        {"part of a header", {6, 0, 0, 0, 2, 0, 0, 0}},
        {"zero width", Header(0, 0, 5, 800)},
        {"fits neither format", Header(2, 1, 1, 800)},
        {"negative size", Header(4, -2, -2, 800)},
        {"8-bit, pixels cut short", Header(1000, 100, 10, 900)},
        {"8-bit, too short for its palette", Header(1, 1, 1, 1)},
        {"24-bit, pixels cut short", Header(300, 10, 10, 299)},
    };
    for (const auto& Case : Cases) {
        THMM3PCXImage Image;
        LoadImage(Image, Case.Bytes);
        EXPECT_TRUE(Image.IsEmpty()) << Case.What;
        EXPECT_EQ(ImageStatusText(Image), "0x0 unknown pixel format") << Case.What;
        EXPECT_EQ(Image.Pixels, nullptr);
        EXPECT_EQ(Image.PixelDataSize, 0);
        // Saving an empty image succeeds and writes nothing, not even a header.
        EXPECT_TRUE(SavedBytes(Image).empty()) << Case.What;
    }
}

TEST(PCXImageLoad, WellFormedFilesLoadInPlaceAndSaveUnchanged) {
    const TBytes Eight = PCX8(3, 2, {0, 1, 2, 3, 4, 255}, RampPalette());
    const TBytes TwentyFour = PCX24(2, 1, {{1, 2, 3}, {4, 5, 6}});
    for (const TBytes& Bytes : {Eight, TwentyFour}) {
        THMM3PCXImage Image;
        LoadImage(Image, Bytes);
        ASSERT_FALSE(Image.IsEmpty());
        // The pixels are not copied out: they point into the loaded buffer, just past the 12-byte
        // header, and so depend on that buffer staying alive.
        EXPECT_EQ(Image.Pixels, Image.Buffer.get() + 12);
        EXPECT_EQ(SavedBytes(Image), Bytes);
    }
    // The same object takes both files, so the second load must also replace the format and size
    // left by the first.
    THMM3PCXImage Image;
    LoadImage(Image, Eight);
    EXPECT_EQ(ImageStatusText(Image), "3x2 8 bits");
    EXPECT_EQ(Image.Palette, RampPalette());
    LoadImage(Image, TwentyFour);
    EXPECT_EQ(ImageStatusText(Image), "2x1 24 bits");
}

TEST(PCXImageLoad, TheEightBitPaletteIsTheLast768BytesOfTheFile) {
    // Extra bytes after the palette shift it; saving writes that palette and drops the rest.
    TBytes Extra = PCX8(2, 2, {9, 8, 7, 6}, RampPalette());
    // Two more bytes at the end move the start of the palette two bytes on, to the blue of the
    // original entry 0. Entry 0 changes from (0, 255, 0) to (0, 1, 254), and entry 255 ends with
    // the two added bytes.
    Extra.insert(Extra.end(), {0xEE, 0xDD});
    THMM3PCXImage Image;
    LoadImage(Image, Extra);
    ASSERT_EQ(Image.PixelFormat, pcx8bit);
    EXPECT_EQ(Image.Palette[0],
              (TPCXColor{RampPalette()[0].Blue, RampPalette()[1].Red, RampPalette()[1].Green}));
    EXPECT_EQ(Image.Palette[255], (TPCXColor{RampPalette()[255].Blue, 0xEE, 0xDD}));
    const TBytes Saved = SavedBytes(Image);
    // Header, four pixels and palette: 784 bytes, two fewer than were loaded.
    EXPECT_EQ(Saved.size(), 12u + 4 + 768);
    EXPECT_TRUE(std::equal(Extra.end() - 768, Extra.end(), Saved.end() - 768));

    // A file that ends with its pixels takes its palette from its own last 768 bytes.
    TBytes NoPalette = Header(30 * 30, 30, 30, 0);
    // The file is 12 + 900 = 912 bytes, so its last 768 start at offset 144, which is pixel 132.
    // The palette and the pixels share those bytes, and entry 0 becomes (132, 133, 134).
    for (int i = 0; i < 900; ++i)
        NoPalette.push_back(static_cast<uint8_t>(i));
    LoadImage(Image, NoPalette);
    ASSERT_EQ(Image.PixelFormat, pcx8bit);
    EXPECT_EQ(0, std::memcmp(Image.Palette.data(), NoPalette.data() + NoPalette.size() - 768, 768));
}

TEST(PCXImageLoad, TwentyFourBitExtraBytesAreDroppedOnSave) {
    const TBytes Exact = PCX24(1, 2, {{1, 2, 3}, {4, 5, 6}});
    TBytes Extra = Exact;
    Extra.insert(Extra.end(), 1000, 7);
    THMM3PCXImage Image;
    LoadImage(Image, Extra);
    // The buffer keeps all 1018 bytes of the file, while saving goes by the pixel size and writes
    // 12 + 6.
    EXPECT_EQ(Image.BufferSize, static_cast<int64_t>(Extra.size()));
    EXPECT_EQ(SavedBytes(Image), Exact);
}

TEST(PCXImageLoad, TheStreamIsReadFromItsPosition) {
    TBytes Bytes = {1, 2, 3};
    const TBytes Image24 = PCX24(1, 1, {{7, 8, 9}});
    Bytes.insert(Bytes.end(), Image24.begin(), Image24.end());
    TMemoryStream Stream;
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    // Writing left the position at the end. Moving it to 3 skips the leading bytes, which would
    // otherwise be taken for the header.
    Stream.SetPosition(3);
    THMM3PCXImage Image;
    Image.LoadFromStream(Stream);
    EXPECT_EQ(SavedBytes(Image), Image24);
    EXPECT_EQ(Stream.Position(), Stream.Size());
}

class PCXImageFileTest : public ::testing::Test {
protected:
    // Folder must stay declared before Name, whose initializer uses it: members are initialized in
    // the order of their declaration.
    TScratchFolder Folder;
    std::string Name = Folder / "image.pcx";
    THMM3PCXImage Image;
};

TEST_F(PCXImageFileTest, ALaterLoadReplacesTheImageCompletely) {
    WriteFileBytes(Name, PCX8(2, 2, {1, 2, 3, 4}, RampPalette()));
    Image.LoadFromFile(Name);
    ASSERT_EQ(Image.PixelFormat, pcx8bit);
    WriteFileBytes(Name, PCX24(1, 1, {{5, 6, 7}}));
    Image.LoadFromFile(Name);
    EXPECT_EQ(ImageStatusText(Image), "1x1 24 bits");
    const struct {
        const char* Name;
        std::optional<TBytes> Content; // none: no such file
    } Failing[] = {{"missing.pcx", std::nullopt},
                   {"empty.pcx", TBytes{}},
                   {"invalid.pcx", Header(5, 1, 1, 20)}};
    for (const auto& Case : Failing) {
        // A valid image is loaded before each failing file, so an empty one afterwards shows that
        // the failed load cleared it and did not merely leave it untouched.
        Image.LoadFromFile(Name);
        ASSERT_FALSE(Image.IsEmpty());
        if (Case.Content)
            WriteFileBytes(Folder / Case.Name, *Case.Content);
        Image.LoadFromFile(Folder / Case.Name); // reports nothing
        EXPECT_TRUE(Image.IsEmpty()) << Case.Name;
        EXPECT_EQ(ImageStatusText(Image), "0x0 unknown pixel format") << Case.Name;
    }
}

TEST_F(PCXImageFileTest, AFileInUseCannotBeLoaded) {
    WriteFileBytes(Name, PCX24(1, 1, {{5, 6, 7}}));
    // Reader stays open until the test ends. A file that is held this way raises an error, unlike
    // a missing or invalid one, which only leaves the image empty.
    TFileStream Reader(Name, TFileMode::fmOpenReadShareDenyWrite);
    EXPECT_THROW(Image.LoadFromFile(Name), EFOpenError);
    EXPECT_TRUE(Image.IsEmpty());
}

TEST_F(PCXImageFileTest, SavesReplaceTheFileOnlyWhenComplete) {
    const TBytes Old = PCX8(2, 1, {1, 2}, RampPalette());
    WriteFileBytes(Name, Old);
    Image.LoadFromFile(Name);
    // The conversion makes the image in memory differ from the file on disk, so a save that got
    // through, even partly, would show in the comparison with Old.
    ASSERT_TRUE(Image.ConvertTo24Bit());
    {
        // The inner block closes Holder at its end; the later save to the same name needs the file
        // free.
        TFileStream Holder(Name, TFileMode::fmOpenReadShareDenyWrite);
        EXPECT_THROW(Image.SaveToFile(Name), EFCreateError);
    }
    EXPECT_EQ(ReadFileBytes(Name), Old);
    // The 24-bit file needs 12 + 6 = 18 bytes. With room for 15 the header fits and the pixels do
    // not, so the failure comes in the middle of the save.
    TShortStream Full(15);
    EXPECT_THROW(Image.SaveToStream(Full), EWriteError);

    Image.SaveToFile(Name);
    // The indices 1 and 2 have become the palette's colours at those entries.
    EXPECT_EQ(ReadFileBytes(Name), PCX24(2, 1, {RampPalette()[1], RampPalette()[2]}));
    // The save leaves no temporary or backup file beside the image.
    EXPECT_EQ(FolderNames(Folder.Path()), std::vector<std::string>{"image.pcx"});
}

} // namespace
} // namespace varnholt::test

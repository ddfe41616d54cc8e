// Pictures of other programs into the game's pixels by one rule: the same picture as a PNG
// or a BMP gives the same image; each failure says one text whichever way in it takes; a
// command that names a format takes only that format; and the images written back as PNG
// or BMP read back as they were.
#include "BmpTestImages.h"
#include "PCXTestImages.h"
#include "PngTestImages.h"
#include "TestFiles.h"

#include "imaging/PictureFile.h"
#include "imaging/PngFile.h"
#include "model/images/BmpFile.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

// Colours as 0xRRGGBB. The PNG and BMP builders below share this table and IndexAt, which is what
// makes their pictures the same.
const std::vector<uint32_t> kTable = {0x102030, 0x405060, 0x708090, 0xA0B0C0};

// Row 0 reads 0, 3, 2, 1, 0 and row 1 reads 1, 0, 3, 2, 1. Neighbours differ both across and down,
// so a shifted, mirrored or upside-down picture does not pass for the right one.
uint32_t IndexAt(int x, int y) {
    return static_cast<uint32_t>((x * 3 + y) % 4);
}

TBytes IndexedPng(int W, int H) {
    TPngSpec S;
    S.Width = W;
    S.Height = H;
    S.Palette = kTable;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            S.Samples.push_back(static_cast<uint16_t>(IndexAt(x, y)));
    return PngBytes(S);
}

// An Alpha of 255 gives PNG colour type 2, which has no alpha samples; any other value gives type
// 6, with a fourth sample per pixel. Only the top left pixel takes Alpha and the rest stay opaque,
// so a single pixel has to be enough for transparency to be noticed.
TBytes ColourPng(int W, int H, uint16_t Alpha = 255) {
    TPngSpec S;
    S.ColourType = Alpha == 255 ? 2 : 6;
    S.Width = W;
    S.Height = H;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t C = kTable[IndexAt(x, y)];
            // PNG stores the samples of a pixel as red, green, blue, so the highest byte of the
            // colour goes first.
            for (const int Shift : {16, 8, 0})
                S.Samples.push_back(static_cast<uint16_t>(C >> Shift & 0xFF));
            if (Alpha != 255)
                S.Samples.push_back(x == 0 && y == 0 ? Alpha : 255);
        }
    return PngBytes(S);
}

TBytes IndexedBmp(int W, int H) {
    return Bmp(8, W, H, kTable, IndexAt);
}

// The table is empty because each pixel carries its own colour, the one the indexed picture would
// look up.
TBytes ColourBmp(int W, int H) {
    return Bmp(24, W, H, {}, [](int x, int y) { return kTable[IndexAt(x, y)]; });
}

// The format is found from the bytes themselves, then the file is decoded and copied into Image.
// The tests that compare PNG with BMP therefore take one path for both.
void ReadInto(THMM3PCXImage& Image, const TBytes& File) {
    CopyFromPicture(
        Image, ReadPicture(File.data(), File.size(), PictureFormatOf(File.data(), File.size())));
}

// The game's file of the image the picture file File gives.
TBytes PcxOf(const TBytes& File) {
    THMM3PCXImage Image;
    ReadInto(Image, File);
    return SavedBytes(Image);
}

// The text of what Work raises; "no error" when it raises nothing.
template <class Work> std::string ErrorOf(Work Run) {
    // Only Exception and types derived from it become text. Anything else passes through and fails
    // the test that called.
    try {
        Run();
    } catch (const Exception& Error) {
        return Error.what();
    }
    return "no error";
}

TEST(PictureFile, TheSamePictureGivesTheSameImageAsAPngOrABmp) {
    const struct {
        const char* Name;
        TBytes Png, Bmp;
        TPCXPixelFormat Format;
    } Cases[] = {{"indexed", IndexedPng(5, 3), IndexedBmp(5, 3), pcx8bit},
                 {"colour", ColourPng(5, 3), ColourBmp(5, 3), pcx24bit}};
    for (const auto& Case : Cases) {
        THMM3PCXImage FromPng;
        ReadInto(FromPng, Case.Png);
        EXPECT_EQ(FromPng.PixelFormat, Case.Format) << Case.Name;
        // Comparing the saved files covers header, pixels and palette at once, and so the format
        // of the image from the BMP as well.
        EXPECT_EQ(SavedBytes(FromPng), PcxOf(Case.Bmp)) << Case.Name;
    }
    // Indexed: the picture's indices, its colour table as the palette and black after it.
    THMM3PCXImage Image;
    ReadInto(Image, IndexedPng(5, 3));
    TBytes Indices;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            Indices.push_back(static_cast<uint8_t>(IndexAt(x, y)));
    EXPECT_EQ(PixelBytes(Image), Indices);
    for (size_t i = 0; i < Image.Palette.size(); ++i) {
        // The table has four colours, so entries 4 to 255 must be black. Entry 0, 0x102030, splits
        // into red 0x10, green 0x20 and blue 0x30.
        const uint32_t C = i < kTable.size() ? kTable[i] : 0;
        EXPECT_EQ(Image.Palette[i],
                  (TPCXColor{static_cast<uint8_t>(C >> 16), static_cast<uint8_t>(C >> 8),
                             static_cast<uint8_t>(C)}))
            << i;
    }
}

TEST(PictureFile, EachFailureSaysOneTextWhicheverWayInItTakes) {
    TScratchFolder Folder;
    TBytes CutBmp = ColourBmp(4, 4);
    // Ten bytes are less than one row of four 3-byte pixels: the headers stay whole and only pixel
    // data is lost.
    CutBmp.resize(CutBmp.size() - 10);
    const TBytes Png = IndexedPng(4, 4);
    const struct {
        const char* Name;
        TBytes Bytes;
        std::string Text;
    } Cases[] = {
        {"words.bmp", BytesOf("no picture in here, only a few words"), kInvalidBitmapText},
        {"cut.bmp", CutBmp, kBitmapCutShortText},
        {"cut.png", TBytes(Png.begin(), Png.end() - 20), kPngCutShortText},
    };
    const std::string Out = Folder / "out.pcx";
    for (const auto& Case : Cases) {
        const std::string In = Folder.Write(Case.Name, Case.Bytes);
        // Text that is no picture at all is expected to be reported as an invalid bitmap, while
        // the cut PNG keeps its start and is still handled as a PNG.
        const TPictureFormat Format = PictureFormatOf(Case.Bytes.data(), Case.Bytes.size());
        // The three ways in are reading alone, converting with the format detected, and converting
        // with it named.
        EXPECT_EQ(ErrorOf([&] { ReadPictureFile(In); }), Case.Text) << Case.Name;
        EXPECT_EQ(ErrorOf([&] { ConvertPictureFile(In, Out); }), Case.Text) << Case.Name;
        EXPECT_EQ(ErrorOf([&] { ConvertPictureFile(In, Out, Format); }), Case.Text) << Case.Name;
        // Out is shared by the cases, so a partial file left by one failure would show up here.
        EXPECT_FALSE(PathExists(Out)) << Case.Name;
    }
}

TEST(PictureFile, ACommandThatNamesAFormatTakesOnlyThatFormat) {
    TScratchFolder Folder;
    const std::string Png = Folder.Write("picture.png", IndexedPng(3, 2));
    const std::string Bmp = Folder.Write("picture.bmp", IndexedBmp(3, 2));
    const std::string Out = Folder / "out.pcx";
    // Both files are valid. The refusal comes from the named format alone, and its text speaks of
    // the format asked for, not of the one found.
    EXPECT_EQ(ErrorOf([&] { ConvertPictureFile(Png, Out, TPictureFormat::pfBmp); }),
              kInvalidBitmapText);
    EXPECT_EQ(ErrorOf([&] { ConvertPictureFile(Bmp, Out, TPictureFormat::pfPng); }),
              kInvalidPngText);
    EXPECT_FALSE(PathExists(Out));
    // Without a format named, each is read as what it is.
    for (const std::string& In : {Png, Bmp}) {
        // An empty result means there is nothing to tell the user. The second pass writes over the
        // output of the first.
        EXPECT_EQ(ConvertPictureFile(In, Out), "") << In;
        THMM3PCXImage Image;
        LoadImage(Image, ReadFileBytes(Out));
        EXPECT_EQ(Image.PixelFormat, pcx8bit) << In;
    }
}

TEST(PictureFile, APictureWithoutPixelsIsNoImageToWrite) {
    TScratchFolder Folder;
    // A bitmap of 0 by 0 pixels: the reader accepts it, and it is the conversion that refuses to
    // write a file from it.
    const TBytes Empty = BmpHeaders(24, 0, 0, 0, {}, 0);
    const std::string In = Folder.Write("empty.bmp", Empty);
    const std::string Out = Folder / "out.pcx";
    EXPECT_EQ(ErrorOf([&] { ConvertPictureFile(In, Out); }),
              "\"" + In + "\" holds no valid image.");
    EXPECT_FALSE(PathExists(Out));
    THMM3PCXImage Image;
    // Image is filled first, so that its being empty at the end shows that copying a picture
    // without pixels clears it, without raising an error.
    ReadInto(Image, IndexedBmp(2, 2));
    CopyFromPicture(Image, ReadPicture(Empty.data(), Empty.size(), TPictureFormat::pfBmp));
    EXPECT_TRUE(Image.IsEmpty());
}

TEST(PictureFile, APngThatLosesItsTransparencySaysSo) {
    TScratchFolder Folder;
    const std::string Out = Folder / "out.pcx";
    const std::string Clear = Folder.Write("clear.png", ColourPng(3, 2, 0));
    // Lost transparency comes back as the returned text and is not raised as an error. One clear
    // pixel is enough to cause it.
    EXPECT_EQ(ConvertPictureFile(Clear, Out), DroppedTransparencyText(Clear));
    const std::string Opaque = Folder.Write("opaque.png", ColourPng(3, 2));
    EXPECT_EQ(ConvertPictureFile(Opaque, Out), "");
}

TEST(PictureFile, ImagesWrittenAsPicturesReadBackAsTheyWere) {
    TScratchFolder Folder;
    for (const TBytes& Source : {IndexedPng(5, 3), ColourPng(5, 3)})
        for (const TPictureFormat Format : {TPictureFormat::pfPng, TPictureFormat::pfBmp}) {
            THMM3PCXImage Image;
            ReadInto(Image, Source);
            // The name has no extension, so the format written can come only from the argument,
            // and reading back has to recognise it from the content.
            const std::string File = Folder / "written";
            SavePictureFile(Image, File, Format);
            const TBytes Written = ReadFileBytes(File);
            EXPECT_EQ(PictureFormatOf(Written.data(), Written.size()), Format);
            // Both sides are compared as the game's files, so an indexed image must come back with
            // its indices and palette, not merely with the same colours.
            EXPECT_EQ(PcxOf(Written), SavedBytes(Image));
        }
}

} // namespace
} // namespace varnholt::test

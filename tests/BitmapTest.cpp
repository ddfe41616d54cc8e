// The bitmap object and the exchange between PCX images and bitmaps: round trips, empty
// and unreadable bitmaps, and BMP files of every depth as another program writes them.
#include "PCXTestImages.h"
#include "TestFiles.h"

#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace varnholt::test {
namespace {

TBytes Indices(int32_t W, int32_t H) {
    TBytes Bytes;
    for (int p = 0; p < W * H; ++p)
        Bytes.push_back(static_cast<uint8_t>(p * 37 + 11));
    return Bytes;
}

TBytes Rgb(int32_t W, int32_t H) {
    TBytes Bytes;
    for (int p = 0; p < W * H; ++p)
        Bytes.insert(Bytes.end(), {static_cast<uint8_t>(p * 7), static_cast<uint8_t>(255 - p),
                                   static_cast<uint8_t>(p * 53)});
    return Bytes;
}

TEST(BitmapExchange, ImagesComeBackFromTheirBitmapUnchangedForWidthsOneToFour) {
    for (int32_t W = 1; W <= 4; ++W) {
        const int32_t H = 3;
        for (const TBytes& File :
             {PCX8(W, H, Indices(W, H), RampPalette()), PCX24(W, H, Rgb(W, H))}) {
            THMM3PCXImage Image;
            LoadImage(Image, File);
            const TPCXPixelFormat Format = Image.PixelFormat;
            TBitmap Bitmap;
            CopyToBitmap(Image, Bitmap);
            ASSERT_FALSE(Bitmap.Empty());
            EXPECT_EQ(Bitmap.Width(), W);
            EXPECT_EQ(Bitmap.Height(), H);
            EXPECT_EQ(Bitmap.BitsPerPixel(), Format == pcx8bit ? 8 : 24);

            THMM3PCXImage Back;
            CopyFromBitmap(Back, Bitmap, Format);
            EXPECT_EQ(ImageStatusText(Back), ImageStatusText(Image));
            // The save writes header, pixels and (8-bit) palette: the very file loaded.
            EXPECT_EQ(SavedBytes(Back), File) << W;
        }
    }
}

TEST(BitmapExchange, AnEightBitImportKeepsTheWholeColourTable) {
    TPCXPalette Palette{}; // entries 200 to 255 black
    for (int i = 0; i < 200; ++i)
        Palette[i] = TPCXColor{static_cast<uint8_t>(i), 1, 2};
    THMM3PCXImage Image;
    LoadImage(Image, PCX8(5, 2, {0, 199, 200, 255, 7, 8, 9, 10, 11, 12}, Palette));
    TBitmap Bitmap;
    CopyToBitmap(Image, Bitmap);
    THMM3PCXImage Back;
    CopyFromBitmap(Back, Bitmap, pcx8bit);
    EXPECT_EQ(Back.Palette, Palette);
    EXPECT_EQ(PixelBytes(Back), PixelBytes(Image));
    EXPECT_EQ(Back.BufferSize, 12 + 10 + 768);
    EXPECT_EQ(SavedBytes(Back).size(), 12u + 10 + 768);
}

TEST(BitmapExchange, AnEmptyImageLeavesTheBitmapAndAnEmptyBitmapGivesAnEmptyImage) {
    THMM3PCXImage Image;
    LoadImage(Image, PCX24(2, 2, Rgb(2, 2)));
    TBitmap Bitmap;
    CopyToBitmap(Image, Bitmap);
    THMM3PCXImage Empty;
    CopyToBitmap(Empty, Bitmap);
    EXPECT_EQ(Bitmap.Width(), 2);

    TBitmap NoPicture;
    CopyFromBitmap(Image, NoPicture, pcx24bit);
    EXPECT_TRUE(Image.IsEmpty());
    EXPECT_EQ(ImageStatusText(Image), "0x0 unknown pixel format");
}

TEST(BitmapExchange, AFailedPixelReadLeavesAnEmptyImageWithTheBitmapsSizeAndFormat) {
    THMM3PCXImage Image;
    LoadImage(Image, PCX24(2, 2, Rgb(2, 2)));
    TBitmap Bitmap;
    CopyToBitmap(Image, Bitmap);
    // The image asks for more rows than the bitmap has.
    THMM3PCXImage Target;
    Target.PixelFormat = pcx8bit;
    Target.Width = 2;
    Target.Height = 5;
    ReadBitmap8(Target, Bitmap);
    EXPECT_TRUE(Target.IsEmpty());
    EXPECT_EQ(Target.Pixels, nullptr);
    EXPECT_EQ(ImageStatusText(Target), "2x5 8 bits");
}

// A BMP file image whose header announces no pixels.
TBytes EmptyBmp() {
    TBytes B = {'B', 'M'};
    PutInt32(B, 54);
    PutInt32(B, 0);
    PutInt32(B, 54);
    for (int32_t V : {40, 0, 0})
        PutInt32(B, V);
    B.insert(B.end(), {1, 0, 24, 0});
    B.resize(54, 0);
    return B;
}

TEST(Bitmap, LoadsEmptyBitmapsAndRefusesWhatIsNoBitmap) {
    TScratchFolder Folder;
    WriteFileBytes(Folder / "empty.bmp", EmptyBmp());
    TBitmap Bitmap;
    Bitmap.LoadFromFile(Folder / "empty.bmp");
    EXPECT_TRUE(Bitmap.Empty());
    THMM3PCXImage Image;
    LoadImage(Image, PCX24(1, 1, Rgb(1, 1)));
    EXPECT_EQ(Bitmap.BitsPerPixel(), 24);
    EXPECT_TRUE(ImportBitmap(Image, Bitmap));
    EXPECT_TRUE(Image.IsEmpty());
    EXPECT_EQ(ImageStatusText(Image), "0x0 unknown pixel format");

    TBitmap Nothing; // nothing loaded: no depth, so the image is not touched
    LoadImage(Image, PCX24(1, 1, Rgb(1, 1)));
    EXPECT_FALSE(ImportBitmap(Image, Nothing));
    EXPECT_FALSE(Image.IsEmpty());

    CopyToBitmap(Image, Bitmap);
    TBytes Cut = BitmapBytes(Image);
    Cut.resize(40);
    const TBytes NotBitmaps[] = {{},
                                 BytesOf("just some text, long enough to be a header......"),
                                 Cut,
                                 PCX24(1, 1, Rgb(1, 1))};
    for (const TBytes& Bytes : NotBitmaps) {
        EXPECT_THROW(Bitmap.LoadFromMemory(Bytes.data(), Bytes.size()), EInvalidGraphic);
        EXPECT_EQ(Bitmap.Width(), 1); // the bitmap keeps its picture
    }
    EXPECT_THROW(Bitmap.LoadFromFile(Folder / "missing.bmp"), EFOpenError);
}

// A header of a few bytes that declares a picture of gigabytes is refused before anything
// is allocated for it.
TEST(Bitmap, RefusesAPictureLargerThanItsFileCanHold) {
    auto Header = [](int32_t Width, int32_t Height, uint16_t Bits, uint32_t Compression) {
        TBytes B = BytesOf("BM");
        PutInt32(B, 200);
        PutInt32(B, 0);
        PutInt32(B, 54);
        PutInt32(B, 40);
        PutInt32(B, Width);
        PutInt32(B, Height);
        B.push_back(1);
        B.push_back(0);
        B.push_back(static_cast<uint8_t>(Bits));
        B.push_back(static_cast<uint8_t>(Bits >> 8));
        PutInt32(B, static_cast<int32_t>(Compression));
        B.resize(150, 0x11);
        return B;
    };
    const TBytes Hostile[] = {Header(2097154, 122, 32, 0), Header(100000, -100000, 24, 0),
                              Header(60000, 60000, 8, 1), Header(3, 40, 24, 0)};
    for (const TBytes& Bytes : Hostile) {
        TBitmap Bitmap;
        EXPECT_THROW(Bitmap.LoadFromMemory(Bytes.data(), Bytes.size()), EInvalidGraphic);
        EXPECT_TRUE(Bitmap.Empty());
    }
}

TEST(Bitmap, SixteenBitChannelsReachTheFullRange) {
    // 16 bits without masks: 5 bits of red, green and blue, little-endian.
    const struct {
        uint16_t Pixel;
        TBytes Bgr;
    } Cases[] = {{0x7FFF, {255, 255, 255}},
                 {0x7C00, {0, 0, 255}},
                 {0x0421, {8, 8, 8}},
                 {0x0010, {132, 0, 0}}};
    for (const auto& Case : Cases) {
        TBytes B = {'B', 'M'};
        PutInt32(B, 58);
        PutInt32(B, 0);
        PutInt32(B, 54);
        for (int32_t V : {40, 1, 1})
            PutInt32(B, V);
        B.insert(B.end(), {1, 0, 16, 0});
        B.resize(54, 0);
        B.insert(B.end(),
                 {static_cast<uint8_t>(Case.Pixel), static_cast<uint8_t>(Case.Pixel >> 8), 0, 0});
        TBitmap Bitmap;
        Bitmap.LoadFromMemory(B.data(), B.size());
        EXPECT_EQ(Bitmap.BitsPerPixel(), 16);
        uint8_t Row[4] = {};
        ASSERT_EQ(Bitmap.ReadRows24(Row), 1);
        EXPECT_EQ(TBytes(Row, Row + 3), Case.Bgr) << std::hex << Case.Pixel;
    }
}

TEST(Bitmap, TwentyFourBitPixelsIgnoreTheAlphaChannel) {
    QImage Picture(2, 1, QImage::Format_ARGB32);
    Picture.setPixel(0, 0, qRgba(10, 20, 30, 0));
    Picture.setPixel(1, 0, qRgba(200, 100, 50, 128));
    TBitmap Bitmap;
    Bitmap.Assign(Picture);
    EXPECT_EQ(Bitmap.BitsPerPixel(), 24);
    uint8_t Rows[8] = {};
    ASSERT_EQ(Bitmap.ReadRows24(Rows), 1);
    EXPECT_EQ(TBytes(Rows, Rows + 8), (TBytes{30, 20, 10, 50, 100, 200, 0, 0}));
}

TEST(Bitmap, SavesItsPictureAtItsDepth) {
    TScratchFolder Folder;
    for (const TBytes& File : {PCX8(3, 2, Indices(3, 2), RampPalette()), PCX24(3, 2, Rgb(3, 2))}) {
        THMM3PCXImage Image;
        LoadImage(Image, File);
        TBitmap Bitmap;
        CopyToBitmap(Image, Bitmap);
        Bitmap.SaveToFile(Folder / "saved.bmp");
        TBitmap Reloaded;
        Reloaded.LoadFromFile(Folder / "saved.bmp");
        EXPECT_EQ(Reloaded.BitsPerPixel(), Bitmap.BitsPerPixel());
        THMM3PCXImage Back;
        ASSERT_TRUE(ImportBitmap(Back, Reloaded));
        EXPECT_EQ(SavedBytes(Back), File);
    }
}

// ---- BMP files written by ImageMagick ---------------------------------------

bool HaveImageMagick() {
    return std::system("command -v convert > /dev/null 2>&1") == 0;
}

struct TForeignBmp {
    const char* Name;
    const char* Options; // between the source and the output of convert
    const char* Format;  // ImageMagick's name of the BMP variant
    int ColorCount;      // colours of the picture
    int BitsPerPixel;    // what the file declares
};

void PrintTo(const TForeignBmp& Case, std::ostream* Out) {
    *Out << Case.Name;
}

std::vector<TPCXColor> PictureColors(int Count) {
    std::vector<TPCXColor> Colors;
    for (int i = 0; i < Count; ++i)
        Colors.push_back(TPCXColor{static_cast<uint8_t>(i * 6 + 3),
                                   static_cast<uint8_t>(255 - i * 5),
                                   static_cast<uint8_t>(i * 37)});
    return Colors;
}

// The pixels of a binary PPM file as ImageMagick writes it.
std::vector<TPCXColor> ReadPpm(const std::string& Path) {
    const TBytes Bytes = ReadFileBytes(Path);
    std::string Text(Bytes.begin(), Bytes.end());
    std::istringstream In(Text);
    std::string Magic;
    int W = 0, H = 0, Max = 0;
    In >> Magic >> W >> H >> Max;
    In.get();
    std::vector<TPCXColor> Pixels;
    for (int p = 0; p < W * H && Magic == "P6" && Max == 255; ++p) {
        char C[3];
        In.read(C, 3);
        Pixels.push_back(TPCXColor{static_cast<uint8_t>(C[0]), static_cast<uint8_t>(C[1]),
                                   static_cast<uint8_t>(C[2])});
    }
    return Pixels;
}

class ForeignBmpTest : public ::testing::TestWithParam<TForeignBmp> {};

TEST_P(ForeignBmpTest, ImportsWithItsColours) {
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const TForeignBmp& Case = GetParam();
    constexpr int W = 9, H = 5; // padded rows at 8 and at 24 bits
    const std::vector<TPCXColor> Colors = PictureColors(Case.ColorCount);
    std::vector<TPCXColor> Pixels;
    for (int p = 0; p < W * H; ++p)
        Pixels.push_back(Colors[(p * 3 + p / W) % Colors.size()]);

    TScratchFolder Folder;
    TBytes Ppm = BytesOf("P6\n9 5\n255\n");
    for (const TPCXColor& C : Pixels)
        Ppm.insert(Ppm.end(), {C.Red, C.Green, C.Blue});
    WriteFileBytes(Folder / "source.ppm", Ppm);
    const std::string Written = Folder / "picture.bmp";
    const std::string Command = "convert '" + Folder / "source.ppm" + "' " + Case.Options + " '" +
                                Case.Format + ":" + Written + "' 2>&1";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;

    // The colours as ImageMagick itself reads its file: 16-bit pixels hold fewer shades.
    const std::string Reread =
        "convert '" + Written + "' -depth 8 'PPM:" + Folder / "back.ppm" + "'";
    ASSERT_EQ(std::system(Reread.c_str()), 0) << Reread;
    const std::vector<TPCXColor> Expected = ReadPpm(Folder / "back.ppm");
    ASSERT_EQ(Expected.size(), Pixels.size());
    if (Case.BitsPerPixel != 16) {
        ASSERT_EQ(Expected, Pixels) << "convert changed the colours";
    }

    TBitmap Bitmap;
    Bitmap.LoadFromFile(Written);
    ASSERT_EQ(Bitmap.BitsPerPixel(), Case.BitsPerPixel) << "convert wrote another depth";
    THMM3PCXImage Image;
    ASSERT_TRUE(ImportBitmap(Image, Bitmap));
    ASSERT_EQ(Image.Width, W);
    ASSERT_EQ(Image.Height, H);
    const bool Indexed = Case.BitsPerPixel <= 8;
    EXPECT_EQ(Image.PixelFormat, Indexed ? pcx8bit : pcx24bit);
    for (int p = 0; p < W * H; ++p) {
        const TPCXColor Got = Indexed ? Image.Palette[Image.Pixels[p]]
                                      : TPCXColor{Image.Pixels[3 * p], Image.Pixels[3 * p + 1],
                                                  Image.Pixels[3 * p + 2]};
        ASSERT_EQ(Got, Expected[p]) << "pixel " << p;
    }
    EXPECT_EQ(SavedBytes(Image).size(), Indexed ? 12u + W * H + 768 : 12u + 3 * W * H);
}

INSTANTIATE_TEST_SUITE_P(
    ImageMagick, ForeignBmpTest,
    ::testing::Values(
        TForeignBmp{"OneBit", "-type palette", "BMP3", 2, 1},
        TForeignBmp{"FourBit", "-type palette", "BMP3", 8, 4},
        TForeignBmp{"EightBit", "-type palette", "BMP3", 40, 8},
        TForeignBmp{"EightBitRle", "-type palette -compress rle", "BMP3", 8, 8},
        TForeignBmp{"SixteenBit565", "-alpha off -define bmp:subtype=RGB565", "BMP", 40, 16},
        TForeignBmp{"SixteenBit555", "-alpha off -define bmp:subtype=RGB555", "BMP", 40, 16},
        TForeignBmp{"TwentyFourBit", "-type truecolor", "BMP3", 40, 24},
        TForeignBmp{"TwentyFourBitCoreHeader", "-type truecolor", "BMP2", 40, 24},
        TForeignBmp{"ThirtyTwoBitWithAlpha", "-alpha on", "BMP", 40, 32}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace varnholt::test

// The bitmap object and the exchange between PCX images and bitmaps: round trips, empty
// and unreadable bitmaps, and BMP files of every depth as another program writes them.
#include "BmpTestImages.h"
#include "PCXTestImages.h"
#include "TestFiles.h"

#include "imaging/Bitmap.h"
#include "model/sprites/BitmapFrame.h"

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

// ---- bitmaps of 1, 4 and 8 bits, built byte by byte ----------------------------

// A bitmap with a colour table, and what its import must give: the table's entries as the
// first palette entries (the rest black) and every pixel's own index, rows from the top.
struct TIndexedBmp {
    const char* Name;
    TBytes File;
    std::vector<uint32_t> Table; // 0xRRGGBB
    TBytes Indices;
};

void PrintTo(const TIndexedBmp& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// 5 x 3 pixels: every row padded, at every depth.
constexpr int kIndexedW = 5, kIndexedH = 3;

TIndexedBmp Uncompressed(const char* Name, int Bits, const std::vector<uint32_t>& Table,
                         bool TopDown, int Colors) {
    TBytes Indices;
    for (int y = 0; y < kIndexedH; ++y)
        for (int x = 0; x < kIndexedW; ++x)
            Indices.push_back(static_cast<uint8_t>((x + 2 * y) % Colors));
    const TBytes File = Bmp(
        Bits, kIndexedW, kIndexedH, Table,
        [&](int x, int y) { return Indices[size_t(y * kIndexedW + x)]; }, TopDown);
    return {Name, File, Table, Indices};
}

// The OS/2 core header: 16-bit sizes and a table of blue, green, red triples.
TIndexedBmp CoreHeader8() {
    const std::vector<uint32_t> Table = {0x102030, 0xA0B0C0, 0x00FF00};
    TBytes B = {'B', 'M'};
    PutInt32(B, 0);
    PutInt32(B, 0);
    PutInt32(B, 26 + 9);
    PutInt32(B, 12);
    B.insert(B.end(), {2, 0, 2, 0, 1, 0, 8, 0}); // 2 x 2, 1 plane, 8 bits
    // The core header has no colour count: the table has 256 entries.
    for (int i = 0; i < 256; ++i) {
        const uint32_t C = i < 3 ? Table[size_t(i)] : 0;
        B.insert(B.end(), {static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8),
                           static_cast<uint8_t>(C >> 16)});
    }
    B.insert(B.end(), {2, 1, 0, 0, 0, 2, 0, 0}); // bottom row 2, 1; top row 0, 2
    return {"EightBitsCoreHeader", B, Table, {0, 2, 2, 1}};
}

std::vector<TIndexedBmp> IndexedBmps() {
    const std::vector<uint32_t> Eight = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                         0x0000FF, 0xFFFF00, 0x00FFFF, 0x808080};
    std::vector<TIndexedBmp> Cases = {
        Uncompressed("OneBitBlackThenWhite", 1, {0x000000, 0xFFFFFF}, false, 2),
        Uncompressed("OneBitWhiteThenBlackTopDown", 1, {0xFFFFFF, 0x000000}, true, 2),
        Uncompressed("OneBitDarkThenLight", 1, {0x203040, 0xF0E0D0}, false, 2),
        Uncompressed("OneBitLightThenDarkTopDown", 1, {0xF0E0D0, 0x203040}, true, 2),
        // One colour for a depth of two: index 1 stays 1, its palette entry black.
        Uncompressed("OneBitOneColour", 1, {0x336699}, false, 2),
        Uncompressed("FourBitsThreeColours", 4, {0x112233, 0x445566, 0x778899}, false, 3),
        Uncompressed("FourBitsThreeColoursTopDown", 4, {0x112233, 0x445566, 0x778899}, true, 3),
        Uncompressed("EightBitsFiveColours", 8, {0xFFFFFF, 0, 0x00FF00, 0x123456, 0xFEDCBA}, false,
                     5),
        Uncompressed("EightBitsFiveColoursTopDown", 8, {0xFFFFFF, 0, 0x00FF00, 0x123456, 0xFEDCBA},
                     true, 5),
        // Pixels may name entries beyond a short table: they keep their index.
        Uncompressed("EightBitsIndicesBeyondTheTable", 8, {0xFF00FF, 0x00FFFF}, false, 7),
        CoreHeader8(),
    };
    // Run-length coded, bottom row first: pixels that the codes skip (end of line, delta)
    // get index 0.
    Cases.push_back({"EightBitsRunLength",
                     RleBmp(8, 5, 3, Eight,
                            {3, 7, 0, 0,       // bottom row: 7 7 7, end of line
                             0, 3, 1, 2, 3, 0, // middle row: 1 2 3 as they stand
                             0, 2, 1, 1,       // delta: right 1, up 1 to x 4 of the top
                             1, 4, 0, 1}),     // one 4, end of picture
                     Eight,
                     {0, 0, 0, 0, 4, 1, 2, 3, 0, 0, 7, 7, 7, 0, 0}});
    Cases.push_back({"FourBitsRunLength",
                     RleBmp(4, 5, 2, {Eight.begin(), Eight.begin() + 6},
                            {5, 0x12, 0, 0,            // bottom row: 1 2 1 2 1
                             0, 3, 0x34, 0x50, 0, 1}), // top row: 3 4 5 as they stand
                     {Eight.begin(), Eight.begin() + 6},
                     {3, 4, 5, 0, 0, 1, 2, 1, 2, 1}});
    return Cases;
}

class IndexedBmpTest : public ::testing::TestWithParam<TIndexedBmp> {};

TEST_P(IndexedBmpTest, ImportsTheColourTableAsPaletteAndKeepsEveryIndex) {
    const TIndexedBmp& Case = GetParam();
    TBitmap Bitmap;
    Bitmap.LoadFromMemory(Case.File.data(), Case.File.size());
    THMM3PCXImage Image;
    ASSERT_TRUE(ImportBitmap(Image, Bitmap));
    ASSERT_EQ(Image.PixelFormat, pcx8bit);
    EXPECT_EQ(PixelBytes(Image), Case.Indices);
    TPCXPalette Expected{};
    for (size_t i = 0; i < Case.Table.size(); ++i)
        Expected[i] = TPCXColor{static_cast<uint8_t>(Case.Table[i] >> 16),
                                static_cast<uint8_t>(Case.Table[i] >> 8),
                                static_cast<uint8_t>(Case.Table[i])};
    EXPECT_EQ(Image.Palette, Expected);
}

// The sprite build's own reader, without Qt, gives the same table and indices.
TEST_P(IndexedBmpTest, TheFrameReaderWithoutQtReadsTheSameTableAndIndices) {
    const TIndexedBmp& Case = GetParam();
    TScratchFolder Folder;
    WriteFileBytes(Folder / "frame.bmp", Case.File);
    const std::optional<TFramePicture> Picture = ReadIndexedBitmapFrame(Folder / "frame.bmp");
    ASSERT_TRUE(Picture.has_value());
    EXPECT_TRUE(Picture->Indexed);
    EXPECT_EQ(Picture->Indices, Case.Indices);
    std::vector<TPCXColor> Table;
    for (const uint32_t C : Case.Table)
        Table.push_back(
            {static_cast<uint8_t>(C >> 16), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C)});
    // A table shorter than the depth allows is as long as the file says (the 1-bit picture
    // of one colour says two).
    Table.resize(Picture->Table.size());
    EXPECT_EQ(Picture->Table, Table);
}

TEST(BitmapFrame, LeavesEveryOtherPictureToTheImageLibrary) {
    TScratchFolder Folder;
    THMM3PCXImage TrueColour;
    LoadImage(TrueColour, PCX24(2, 1, Rgb(2, 1)));
    const std::pair<const char*, TBytes> Others[] = {
        {"24-bit.bmp", BitmapBytes(TrueColour)},
        {"empty.bmp", EmptyBmp()},
        {"text.bmp", BytesOf("just some text, long enough to be a header......")},
    };
    for (const auto& [Name, Bytes] : Others) {
        WriteFileBytes(Folder / Name, Bytes);
        EXPECT_FALSE(ReadIndexedBitmapFrame(Folder / Name).has_value()) << Name;
    }
}

INSTANTIATE_TEST_SUITE_P(HandBuilt, IndexedBmpTest, ::testing::ValuesIn(IndexedBmps()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- bitmaps whose file ends before their pixel data does --------------------------

TBytes Cut(TBytes Bytes, size_t Size) {
    Bytes.resize(Size);
    return Bytes;
}

TEST(Bitmap, RefusesAFileCutShortAndKeepsItsPicture) {
    const auto Colour = [](int x, int y) {
        return static_cast<uint32_t>(0x102030 * (x + 2 * y + 1));
    };
    const TBytes TwoByTwo = Bmp(24, 2, 2, {}, Colour); // 54 + 2 rows of 8 bytes
    const auto Index = [](int x, int y) { return static_cast<uint32_t>((x + y) % 2); };
    const TBytes Eight = Bmp(8, 6, 4, {0x111111, 0x222222}, Index);
    const TBytes Mono = Bmp(1, 9, 3, {0, 0xFFFFFF}, Index, true);
    const TBytes Rle = RleBmp(8, 4, 2, {0, 0xFFFFFF}, {4, 1, 0, 0, 4, 0, 0, 1});
    const TBytes ThirtyTwo = Bmp(32, 3, 3, {}, Colour);
    const struct {
        const char* Name;
        TBytes File;
    } Cases[] = {
        {"24 bits, 6 of 16 pixel bytes", Cut(TwoByTwo, 60)},
        {"24 bits, 8 of 16 pixel bytes", Cut(TwoByTwo, 62)},
        {"24 bits, one byte short", Cut(TwoByTwo, 69)},
        {"32 bits, two rows of three", Cut(ThirtyTwo, ThirtyTwo.size() - 12)},
        {"8 bits, table cut", Cut(Eight, 58)},
        {"8 bits, last row cut", Cut(Eight, Eight.size() - 3)},
        {"1 bit top-down, one row short", Cut(Mono, Mono.size() - 4)},
        {"run-length, ends inside the second row", Cut(Rle, Rle.size() - 3)},
    };
    THMM3PCXImage Shown;
    LoadImage(Shown, PCX24(1, 1, Rgb(1, 1)));
    for (const auto& Case : Cases) {
        TBitmap Bitmap;
        CopyToBitmap(Shown, Bitmap);
        try {
            Bitmap.LoadFromMemory(Case.File.data(), Case.File.size());
            ADD_FAILURE() << Case.Name << ": loaded";
        } catch (const EInvalidGraphic& Error) {
            EXPECT_STREQ(Error.what(), kBitmapCutShortText) << Case.Name;
        }
        EXPECT_EQ(Bitmap.Width(), 1) << Case.Name;
    }
    // The whole files load.
    for (const TBytes& Whole : {TwoByTwo, Eight, Mono, Rle, ThirtyTwo}) {
        TBitmap Bitmap;
        EXPECT_NO_THROW(Bitmap.LoadFromMemory(Whole.data(), Whole.size()));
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

// The colour table of a BMP file with a 40-byte info header, as a palette.
TPCXPalette ColourTableOf(const TBytes& File) {
    const int32_t TableStart = 14 + Int32At(File, 14);
    const int Bits = File[28];
    const int32_t Count = Int32At(File, 46) != 0 ? Int32At(File, 46) : 1 << Bits;
    TPCXPalette Palette{};
    for (int32_t i = 0; i < Count; ++i) {
        const uint8_t* Quad = File.data() + TableStart + 4 * i;
        Palette[size_t(i)] = TPCXColor{Quad[2], Quad[1], Quad[0]};
    }
    return Palette;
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
    if (Indexed) { // entry i of the file's colour table is palette entry i, the rest black
        EXPECT_EQ(Image.Palette, ColourTableOf(ReadFileBytes(Written)));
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

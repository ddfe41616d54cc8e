// The Windows bitmap file image that the export writes, byte by byte.
#include "PCXTestImages.h"

#include "model/images/BitmapWriter.h"
#include "model/images/PCXImage.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

uint32_t U32(const TBytes& B, size_t At) {
    return static_cast<uint32_t>(Int32At(B, At));
}
uint32_t U16(const TBytes& B, size_t At) {
    return B[At] | uint32_t{B[At + 1]} << 8;
}

TEST(WriteBitmap24, TheTwoByTwoPictureIsWrittenBottomUpInBlueGreenRed) {
    THMM3PCXImage Image;
    LoadImage(Image, PCX24(2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}));
    TBytes Expected = {'B', 'M', 70,  0, 0,   0, 0, 0, 0,    0,    54, 0,   0,    0, // file header
                       40,  0,   0,   0, 2,   0, 0, 0, 2,    0,    0,  0,   1,    0,
                       24,  0, // size, W, H, planes, bits
                       0,   0,   0,   0, 16,  0, 0, 0, 0xE2, 0x0E, 0,  0,   0xE2, 0x0E,
                       0,   0, // 3810
                       0,   0,   0,   0, 0,   0, 0, 0, 255,  0,    0,  255, 255,  255,
                       0,   0,                          // blue, white
                       0,   0,   255, 0, 255, 0, 0, 0}; // red, green
    EXPECT_EQ(BitmapBytes(Image), Expected);
}

TEST(WriteBitmap8, HeadersColourTableAndRows) {
    TPCXPalette Palette = RampPalette();
    THMM3PCXImage Image;
    LoadImage(Image, PCX8(3, 2, {1, 2, 3, 4, 5, 6}, Palette));
    const TBytes B = BitmapBytes(Image);
    ASSERT_EQ(B.size(), 1078u + 4 * 2);
    EXPECT_EQ(U16(B, 0), 19778u);
    EXPECT_EQ(U32(B, 2), 1086u);  // bfSize
    EXPECT_EQ(U32(B, 6), 0u);     // reserved
    EXPECT_EQ(U32(B, 10), 1078u); // bfOffBits
    EXPECT_EQ(U32(B, 14), 40u);
    EXPECT_EQ(U32(B, 18), 3u);
    EXPECT_EQ(U32(B, 22), 2u);
    EXPECT_EQ(U16(B, 26), 1u);
    EXPECT_EQ(U16(B, 28), 8u);
    EXPECT_EQ(U32(B, 30), 0u);
    EXPECT_EQ(U32(B, 34), 8u); // biSizeImage
    EXPECT_EQ(U32(B, 38), 3810u);
    EXPECT_EQ(U32(B, 42), 3810u);
    EXPECT_EQ(U32(B, 46), 256u); // biClrUsed
    EXPECT_EQ(U32(B, 50), 256u); // entry 255 is not black
    for (int i = 0; i < 256; ++i) {
        const TBytes Quad(B.begin() + 54 + 4 * i, B.begin() + 58 + 4 * i);
        EXPECT_EQ(Quad, (TBytes{Palette[i].Blue, Palette[i].Green, Palette[i].Red, 0})) << i;
    }
    EXPECT_EQ(TBytes(B.begin() + 1078, B.end()), (TBytes{4, 5, 6, 0, 1, 2, 3, 0}));
}

// Rows are padded to a multiple of 4 bytes: 8-bit (4 - W mod 4) mod 4, 24-bit W mod 4.
TEST(WriteBitmap, RowsArePaddedWithZerosForWidthsOneToFour) {
    const struct {
        int32_t W;
        int Pad8, Pad24;
    } Cases[] = {{1, 3, 1}, {2, 2, 2}, {3, 1, 3}, {4, 0, 0}};
    const int32_t H = 3;
    for (const auto& Case : Cases) {
        const int32_t W = Case.W;
        TBytes Indices, Rgb;
        for (int p = 0; p < W * H; ++p) {
            Indices.push_back(static_cast<uint8_t>(p + 1));
            Rgb.insert(Rgb.end(), {static_cast<uint8_t>(p + 1), 100, 200});
        }
        THMM3PCXImage Image8, Image24;
        LoadImage(Image8, PCX8(W, H, Indices, RampPalette()));
        LoadImage(Image24, PCX24(W, H, Rgb));

        const TBytes B8 = BitmapBytes(Image8);
        const size_t Row8 = W + Case.Pad8;
        EXPECT_EQ(Row8 % 4, 0u);
        ASSERT_EQ(B8.size(), 1078 + Row8 * H) << W;
        EXPECT_EQ(U32(B8, 2), B8.size());
        EXPECT_EQ(U32(B8, 34), Row8 * H);
        for (int y = 0; y < H; ++y) {
            const auto Row = B8.begin() + 1078 + (H - 1 - y) * Row8;
            EXPECT_TRUE(std::equal(Row, Row + W, Indices.begin() + y * W)) << W << " " << y;
            EXPECT_TRUE(std::all_of(Row + W, Row + Row8, [](uint8_t V) { return V == 0; }));
        }

        const TBytes B24 = BitmapBytes(Image24);
        const size_t Row24 = 3 * W + Case.Pad24;
        EXPECT_EQ(Row24 % 4, 0u);
        ASSERT_EQ(B24.size(), 54 + Row24 * H) << W;
        EXPECT_EQ(U32(B24, 2), B24.size());
        EXPECT_EQ(U32(B24, 34), Row24 * H);
        EXPECT_EQ(U32(B24, 46) + U32(B24, 50), 0u);
        for (int y = 0; y < H; ++y) {
            const auto Row = B24.begin() + 54 + (H - 1 - y) * Row24;
            for (int x = 0; x < W; ++x)
                EXPECT_EQ(TBytes(Row + 3 * x, Row + 3 * x + 3),
                          (TBytes{200, 100, static_cast<uint8_t>(y * W + x + 1)}));
            EXPECT_TRUE(std::all_of(Row + 3 * W, Row + Row24, [](uint8_t V) { return V == 0; }));
        }
    }
}

TEST(CountImportantColors, CountsUpToTheLastEntryThatIsNotBlack) {
    const TPCXColor Red{255, 0, 0};
    const struct {
        std::vector<std::pair<int, TPCXColor>> Entries;
        int Count;
    } Cases[] = {
        {{}, 0},
        {{{199, Red}}, 200},
        {{{0, Red}, {199, {0, 0, 1}}}, 200}, // black entries in between count
        {{{255, {0, 1, 0}}}, 256},
        {{{0, Red}}, 1},
    };
    for (const auto& Case : Cases) {
        TPCXPalette Palette{};
        for (const auto& [Index, Color] : Case.Entries)
            Palette[Index] = Color;
        EXPECT_EQ(CountImportantColors(Palette), Case.Count);

        THMM3PCXImage Image;
        LoadImage(Image, PCX8(1, 1, {0}, Palette));
        EXPECT_EQ(U32(BitmapBytes(Image), 50), static_cast<uint32_t>(Case.Count));
        Image.Options.Exclude(poCountImportantColors);
        EXPECT_EQ(U32(BitmapBytes(Image), 50), 256u);
    }
}

TEST(WriteBitmap, AnEmptyImageWritesNothing) {
    THMM3PCXImage Image;
    EXPECT_TRUE(BitmapBytes(Image).empty());
    TShortStream Full(50);
    LoadImage(Image, PCX24(1, 1, {{1, 2, 3}}));
    EXPECT_THROW(Image.WriteBitmap(Full), EWriteError);
}

// Rows of 1 index and 3 padding bytes: 2^30 of them make 4 GiB, which bfSize cannot hold.
// The one-pixel image is given the height of a far larger one: nothing is read before the
// refusal.
TEST(WriteBitmap, RefusesAFileLargerThanItsSizeWordBeforeWritingAnything) {
    THMM3PCXImage Image;
    LoadImage(Image, PCX8(1, 1, {5}, RampPalette()));
    Image.Height = 1 << 30;
    TMemoryStream Stream;
    EXPECT_THROW(Image.WriteBitmap(Stream), EImageTooLarge);
    EXPECT_EQ(Stream.Size(), 0);
}

} // namespace
} // namespace varnholt::test

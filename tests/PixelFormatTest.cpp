// Conversion between 8-bit and 24-bit pixels and the palette building.
#include "PCXTestImages.h"

#include "model/images/PCXImage.h"

#include <gtest/gtest.h>

#include <random>

namespace varnholt::test {
namespace {

constexpr TPCXColor kBlack{0, 0, 0};

// The low byte of i becomes red and the next one green, so 256 gives {0, 1, 200}. The fixed blue
// of 200 keeps the result apart from the black that fills unused palette entries.
TPCXColor ColorNumber(int i) { // distinct, never black, for i < 2^16
    return TPCXColor{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 200};
}

// Colors must hold W * H pixels; nothing here checks the count. Each pixel is flattened to three
// bytes, red first, before the 24-bit file image is built and loaded.
void Load24(THMM3PCXImage& Image, int32_t W, int32_t H, const std::vector<TPCXColor>& Colors) {
    TBytes Rgb;
    for (const TPCXColor& C : Colors)
        Rgb.insert(Rgb.end(), {C.Red, C.Green, C.Blue});
    LoadImage(Image, PCX24(W, H, Rgb));
}

TEST(ConvertTo8Bit, ASingleColourGivesIndexZeroAndABlackRest) {
    THMM3PCXImage Image;
    Load24(Image, 3, 2, std::vector<TPCXColor>(6, TPCXColor{10, 20, 30}));
    ASSERT_TRUE(Image.ConvertTo8Bit());
    EXPECT_EQ(ImageStatusText(Image), "3x2 8 bits");
    EXPECT_EQ(PixelBytes(Image), TBytes(6, 0));
    EXPECT_EQ(Image.Palette[0], (TPCXColor{10, 20, 30}));
    EXPECT_TRUE(std::all_of(Image.Palette.begin() + 1, Image.Palette.end(),
                            [](TPCXColor C) { return C == kBlack; }));
    // 768 is the full palette, 256 entries of three bytes: it is saved whole even though one
    // colour is used, and the 6 index bytes have no row padding.
    EXPECT_EQ(SavedBytes(Image).size(), 12u + 6 + 768);
}

TEST(ConvertTo8Bit, ColoursAreIndexedInOrderOfFirstAppearance) {
    // 10 distinct colours, the third of which is black: black pixels get index 2 although
    // the fill entries 10 to 255 are black too.
    std::vector<TPCXColor> Colors;
    for (int i = 0; i < 10; ++i)
        Colors.push_back(i == 2 ? kBlack : ColorNumber(i));
    std::vector<TPCXColor> Pixels = Colors;
    // Four repeats fill the 7x2 image up to 14 pixels. They must reuse the indices given at first
    // sight: 2, 9, 0, 2.
    Pixels.insert(Pixels.end(), {Colors[2], Colors[9], Colors[0], Colors[2]});
    THMM3PCXImage Image;
    Load24(Image, 7, 2, Pixels);
    ASSERT_TRUE(Image.ConvertTo8Bit());
    EXPECT_EQ(PixelBytes(Image), (TBytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 9, 0, 2}));
    EXPECT_TRUE(std::equal(Colors.begin(), Colors.end(), Image.Palette.begin()));
    EXPECT_EQ(Image.Palette[10], kBlack);
}

TEST(ConvertTo8Bit, ExactlyTwoHundredFiftySixColoursConvertWithoutLoss) {
    std::vector<TPCXColor> Colors;
    // Counting down makes index and red value differ: pixel 0 has red 255 and must still get index
    // 0. A conversion that sorted its colours by value would fail here.
    for (int i = 0; i < 256; ++i)
        Colors.push_back(ColorNumber(255 - i));
    THMM3PCXImage Image;
    Load24(Image, 16, 16, Colors);
    ASSERT_TRUE(Image.ConvertTo8Bit());
    TBytes Expected(256);
    std::iota(Expected.begin(), Expected.end(), uint8_t{0});
    EXPECT_EQ(PixelBytes(Image), Expected);
    EXPECT_TRUE(std::equal(Colors.begin(), Colors.end(), Image.Palette.begin()));
}

TEST(ConvertTo8Bit, ColoursBeyondThePaletteTakeTheNearestEntry) {
    std::vector<TPCXColor> Pixels;
    // These pixels take up all 256 entries, so the four colours that follow can only be matched,
    // not added.
    for (int i = 0; i < 256; ++i)
        Pixels.push_back(TPCXColor{static_cast<uint8_t>(i), 0, 0}); // reds 0..255
    // This colour differs from red 100 by 3 in green alone; the other reds have the same green
    // difference and a red one besides.
    Pixels.push_back(TPCXColor{100, 3, 0});                         // nearest: red 100, index 100
    Pixels.push_back(TPCXColor{255, 0, 40});                        // nearest: red 255, index 255
    Pixels.push_back(TPCXColor{7, 1, 1});                           // nearest: red 7
    Pixels.push_back(TPCXColor{100, 3, 0});                         // again: the same index
    THMM3PCXImage Image;
    Load24(Image, 260, 1, Pixels);
    ASSERT_TRUE(Image.ConvertTo8Bit());
    const TBytes Indices = PixelBytes(Image);
    EXPECT_EQ(TBytes(Indices.begin() + 256, Indices.end()), (TBytes{100, 255, 7, 100}));

    // Equally near entries: the lowest index wins.
    TPCXPalette Palette{};
    // {11, 0, 0} lies one step from both entries, so only the order of the search decides. In the
    // same way the 254 entries left black are equal candidates for {0, 0, 1}, and the first of
    // them is 0.
    Palette[3] = TPCXColor{10, 0, 0};
    Palette[4] = TPCXColor{12, 0, 0};
    EXPECT_EQ(NearestPaletteColor(Palette, TPCXColor{11, 0, 0}), 3);
    EXPECT_EQ(NearestPaletteColor(Palette, TPCXColor{0, 0, 1}), 0);
}

// The reference: compare every colour with every one found before it, then each pixel
// with the palette, in order; a colour not in the palette takes the nearest entry.
void ReferenceConversion(const std::vector<TPCXColor>& Pixels, TPCXPalette& Palette,
                         TBytes& Indices) {
    // A colour is appended only when FindColor returns a negative number, so List holds each
    // colour once, in order of first appearance.
    TPCXColorArray List;
    for (const TPCXColor& C : Pixels)
        if (FindColor(List, C) < 0)
            AddColor(List, C);
    // ColorsToPalette keeps at most 256 colours. With 257 found, the last is missing from the
    // palette, and its pixels go through the nearest-entry search below.
    ColorsToPalette(List, Palette);
    Indices.clear();
    for (const TPCXColor& C : Pixels) {
        const int Found = FindPaletteColor(Palette, C);
        Indices.push_back(
            static_cast<uint8_t>(Found >= 0 ? Found : NearestPaletteColor(Palette, C)));
    }
}

TEST(ConvertTo8Bit, MatchesTheColourByColourReference) {
    // The fixed seed yields the same numbers on every run, so a failure can be repeated.
    std::mt19937 Random(7);
    // The counts lie on both sides of the palette's limit: up to 256 colours can all be stored,
    // while 257 and 600 can exceed it.
    for (int Distinct : {1, 2, 200, 256, 257, 600}) {
        std::vector<TPCXColor> Colors;
        // Green and blue together hold i, so no two colours are equal whatever the random red is:
        // i = 300 gives green 44 and blue 1.
        for (int i = 0; i < Distinct; ++i)
            Colors.push_back(TPCXColor{static_cast<uint8_t>(Random()), static_cast<uint8_t>(i),
                                       static_cast<uint8_t>(i >> 8)});
        std::vector<TPCXColor> Pixels;
        for (int i = 0; i < 37 * 41; ++i)
            Pixels.push_back(Colors[Random() % Colors.size()]);
        TPCXPalette Palette;
        TBytes Indices;
        ReferenceConversion(Pixels, Palette, Indices);

        THMM3PCXImage Image;
        Load24(Image, 37, 41, Pixels);
        // BuildPalette first runs alone: it must fill the palette and leave the image at 24 bits.
        // ConvertTo8Bit then starts from an image that already has a palette and must arrive at
        // the same one.
        Image.BuildPalette();
        EXPECT_EQ(Image.Palette, Palette) << Distinct;
        EXPECT_EQ(Image.PixelFormat, pcx24bit);
        ASSERT_TRUE(Image.ConvertTo8Bit());
        EXPECT_EQ(Image.Palette, Palette) << Distinct;
        EXPECT_EQ(PixelBytes(Image), Indices) << Distinct;
    }
}

TEST(ConvertTo24Bit, ExpandsEveryIndexAndZeroesThePalette) {
    THMM3PCXImage Image;
    // Indices 0 and 255 make the conversion look up both ends of the palette.
    LoadImage(Image, PCX8(2, 2, {0, 255, 7, 0}, RampPalette()));
    ASSERT_TRUE(Image.ConvertTo24Bit());
    EXPECT_EQ(ImageStatusText(Image), "2x2 24 bits");
    const TPCXPalette Ramp = RampPalette();
    EXPECT_EQ(SavedBytes(Image), PCX24(2, 2, {Ramp[0], Ramp[255], Ramp[7], Ramp[0]}));
    EXPECT_EQ(Image.Palette, TPCXPalette{});
    // The 2x2 pixels take 12 bytes at three bytes each; the other 12 are the header, and no
    // palette is counted.
    EXPECT_EQ(Image.BufferSize, 12 + 12);
}

// The refusal comes from the size alone, before anything is allocated or read: the test
// gives a one-pixel image the width of a far larger one.
TEST(ConvertTo24Bit, RefusesMorePixelsThanTheSizeWordHoldsAndKeepsTheImage) {
    THMM3PCXImage Image;
    LoadImage(Image, PCX8(1, 1, {5}, RampPalette()));
    Image.Width = 715827883; // 2,147,483,649 bytes at 24 bits
    // The address is kept to show that the refused call did not put another buffer in place of
    // this one.
    const uint8_t* Pixels = Image.Pixels;
    // The exception is caught by hand because its text is checked too, with the size and the byte
    // count it quotes.
    try {
        Image.ConvertTo24Bit();
        ADD_FAILURE() << "converted";
    } catch (const EImageTooLarge& Error) {
        EXPECT_STREQ(Error.what(), "The image is too large: 715827883x1 pixels at 24 bits take "
                                   "2147483649 bytes, more than the 2147483647 that a PCX file "
                                   "can hold.");
    }
    EXPECT_EQ(Image.PixelFormat, pcx8bit);
    EXPECT_EQ(Image.Pixels, Pixels);
    EXPECT_EQ(Image.PixelDataSize, 1);
    EXPECT_EQ(Image.Palette, RampPalette());
}

TEST(PixelDataSizeFor, FitsTheSignedWordOrIsRefused) {
    // The limit is 2147483647. At three bytes a pixel, 715827882 pixels take 2147483646 and one
    // more goes over. At one byte, 46340 squared is 2147395600 and 46341 squared is 2147488281.
    // The last case has a product that does not fit 32 bits, and it must not wrap to a small size.
    const struct {
        int32_t W, H;
        TPCXPixelFormat Format;
        int32_t Size; // -1: refused
    } Cases[] = {
        {715827882, 1, pcx24bit, 2147483646}, {1, 715827882, pcx24bit, 2147483646},
        {715827883, 1, pcx24bit, -1},         {26755, 26755, pcx24bit, -1},
        {46340, 46340, pcx8bit, 2147395600},  {46341, 46341, pcx8bit, -1},
        {INT32_MAX, INT32_MAX, pcx8bit, -1},
    };
    for (const auto& Case : Cases) {
        if (Case.Size < 0)
            EXPECT_THROW(THMM3PCXImage::PixelDataSizeFor(Case.W, Case.H, Case.Format),
                         EImageTooLarge)
                << Case.W << "x" << Case.H;
        else
            EXPECT_EQ(THMM3PCXImage::PixelDataSizeFor(Case.W, Case.H, Case.Format), Case.Size);
    }
}

TEST(PixelFormatConversion, ARoundTripKeepsThePictureWithANewPalette) {
    // Entries 5 and 9 are equal, 200 is unused: the new palette merges and drops them.
    TPCXPalette Palette = RampPalette();
    Palette[9] = Palette[5];
    THMM3PCXImage Image;
    // Pixels 9 and 5 share a colour and become index 0; 7 is the second colour met and becomes
    // index 1.
    LoadImage(Image, PCX8(3, 1, {9, 5, 7}, Palette));
    ASSERT_TRUE(Image.ConvertTo24Bit());
    ASSERT_TRUE(Image.ConvertTo8Bit());
    EXPECT_EQ(PixelBytes(Image), (TBytes{0, 0, 1}));
    EXPECT_EQ(Image.Palette[0], Palette[5]);
    EXPECT_EQ(Image.Palette[1], Palette[7]);
    EXPECT_EQ(Image.Palette[2], kBlack);
    EXPECT_EQ(SavedBytes(Image).size(), 12u + 3 + 768);
}

TEST(PixelFormatConversion, TheWrongFormatOrAnEmptyImageIsLeftUnchanged) {
    THMM3PCXImage Empty;
    // An image that was never loaded answers false in both directions, without an exception.
    EXPECT_FALSE(Empty.ConvertTo8Bit());
    EXPECT_FALSE(Empty.ConvertTo24Bit());
    EXPECT_TRUE(Empty.IsEmpty());

    const TBytes Eight = PCX8(2, 1, {3, 4}, RampPalette());
    const TBytes TwentyFour = PCX24(1, 1, {{1, 2, 3}});
    THMM3PCXImage Image;
    LoadImage(Image, Eight);
    EXPECT_FALSE(Image.ConvertTo8Bit());
    // Equal file bytes show that palette and pixels both stayed: a palette rebuilt from these two
    // pixels would have turned indices 3 and 4 into 0 and 1.
    EXPECT_EQ(SavedBytes(Image), Eight);
    LoadImage(Image, TwentyFour);
    EXPECT_FALSE(Image.ConvertTo24Bit());
    EXPECT_EQ(SavedBytes(Image), TwentyFour);
}

TEST(ColorRoutines, ComparisonAndListsFollowTheColourKey) {
    // The key puts red in the low byte, blue in the high byte.
    EXPECT_EQ(CompareColors({1, 2, 3}, {1, 2, 3}), 0);
    // As keys these are 0x0000FF and 0x010000, so a blue of 1 outranks a red of 255. In the next
    // check green 1 is 0x000100, just above 0x0000FF.
    EXPECT_EQ(CompareColors({255, 0, 0}, {0, 0, 1}), -1);
    EXPECT_EQ(CompareColors({0, 1, 0}, {255, 0, 0}), 1);
    TPCXColorArray List;
    EXPECT_EQ(FindColor(List, kBlack), -1);
    // The list itself takes more colours than a palette holds, and each colour's position equals
    // its number.
    for (int i = 0; i < 300; ++i)
        AddColor(List, ColorNumber(i));
    EXPECT_EQ(FindColor(List, ColorNumber(299)), 299);
    TPCXPalette Palette;
    Palette.fill(TPCXColor{9, 9, 9});
    ColorsToPalette(List, Palette);
    // ColorsToPalette also shortens the list it is given: colours 256 to 299 are dropped.
    EXPECT_EQ(List.size(), 256u);
    EXPECT_EQ(Palette[255], ColorNumber(255));
    EXPECT_EQ(FindPaletteColor(Palette, ColorNumber(256)), -1);
    // With two colours left, the entries from 2 on must turn black and not keep colours of the
    // previous call. The search for black then stops at the first such fill entry.
    List.resize(2);
    ColorsToPalette(List, Palette);
    EXPECT_EQ(Palette[2], kBlack);
    EXPECT_EQ(FindPaletteColor(Palette, kBlack), 2);
}

} // namespace
} // namespace varnholt::test

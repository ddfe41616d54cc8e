// PNG files: every colour type and bit depth as another program writes them, transparency,
// damaged and hostile files, and the files the program writes itself, checked chunk by
// chunk and read back.
#include "PCXTestImages.h"
#include "PngTestImages.h"
#include "TestFiles.h"

#include "imaging/PictureFile.h"
#include "imaging/PngFile.h"

#include <gtest/gtest.h>

#include <random>

namespace varnholt::test {
namespace {

// An empty vector arrives as size 0, possibly with a null pointer; the empty-file case below
// exercises this.
TPngPicture ReadPngBytes(const TBytes& Bytes) {
    return ReadPng(Bytes.data(), Bytes.size());
}

// A sample of BitDepth bits as an 8-bit value: scaled up, or the high byte of 16 bits.
uint8_t To8(uint16_t V, int BitDepth) {
    if (BitDepth == 16)
        return static_cast<uint8_t>(V >> 8);
    // The largest sample becomes 255: at 2 bits, 2 gives 2 * 255 / 3 = 170, and at 4 bits, 7 gives
    // 119. An 8-bit sample is multiplied and divided by 255 and so stays the same.
    return static_cast<uint8_t>(V * 255 / ((1 << BitDepth) - 1));
}

TPngSpec ColourSpec(int ColourType, int BitDepth) {
    TPngSpec S;
    S.ColourType = ColourType;
    S.BitDepth = BitDepth;
    S.Width = 5; // rows of 1-, 2- and 4-bit samples end within a byte
    S.Height = 3;
    // This has to come last, as PngSamples takes the number and range of the samples from the
    // fields set above. The seed differs for each kind: type 2 at 8 bits gives 208.
    S.Samples = PngSamples(S, ColourType * 100 + BitDepth);
    return S;
}

TEST(PngRead, EveryGreyAndColourKindGivesEachPixelsColourAndAlpha) {
    // These are the pairs of type and depth that the PNG format allows apart from palette images,
    // which have their own test.
    const std::pair<int, int> Kinds[] = {{0, 1},  {0, 2}, {0, 4},  {0, 8}, {0, 16}, {2, 8},
                                         {2, 16}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const auto& [ColourType, BitDepth] : Kinds) {
        for (int Filter : {0, 1}) {
            TPngSpec S = ColourSpec(ColourType, BitDepth);
            S.Filter = Filter;
            // The gamma chunk comes with filter 1 only. A reader that applied it would change the
            // colours in the second pass.
            S.Gamma = Filter == 1;
            const TPngPicture P = ReadPngBytes(PngBytes(S));
            SCOPED_TRACE(testing::Message() << "colour type " << ColourType << ", depth "
                                            << BitDepth << ", filter " << Filter);
            ASSERT_FALSE(P.Indexed);
            ASSERT_EQ(P.Width, 5);
            ASSERT_EQ(P.Height, 3);
            const int C = S.Channels();
            const bool Grey = ColourType == 0 || ColourType == 4;
            const bool HasAlpha = ColourType == 4 || ColourType == 6;
            bool AnyTransparent = false;
            for (size_t i = 0; i < 15; ++i) {
                // Px points at the first of the pixel's C samples. A grey sample has to come out
                // three times, as red, green and blue.
                const uint16_t* Px = &S.Samples[i * C];
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(P.Rgb[3 * i + c], To8(Px[Grey ? 0 : c], BitDepth)) << i;
                const uint16_t Top = BitDepth == 16 ? 65535 : (1 << BitDepth) - 1;
                // An alpha channel is the last sample of its pixel. For kinds without one, AlphaAt
                // has to report 255, the scaled top value.
                const uint16_t A = HasAlpha ? Px[C - 1] : Top;
                AnyTransparent = AnyTransparent || A != Top;
                EXPECT_EQ(P.AlphaAt(i), To8(A, BitDepth)) << i;
            }
            EXPECT_EQ(P.Opaque(), !AnyTransparent);
        }
    }
}

TEST(PngRead, EveryIndexedDepthKeepsTheIndicesAndThePaletteAsStored) {
    for (int BitDepth : {1, 2, 4, 8}) {
        TPngSpec S = ColourSpec(3, BitDepth);
        // Fewer colours than the depth allows; the rest of the palette is black.
        const int Count = BitDepth == 8 ? 200 : (1 << BitDepth) - (BitDepth > 1 ? 1 : 0);
        // Count is 2, 3, 15 and 200 for the four depths. The remainder keeps samples below it, so
        // no pixel names a colour that the palette lacks.
        for (auto& V : S.Samples)
            V = static_cast<uint16_t>(V % Count);
        // Each entry gets a different colour. Higher entries exceed 24 bits, such as 0x1499258 for
        // entry 199; PngBytes and the check below both keep the low three bytes, so the excess
        // does no harm.
        for (int i = 0; i < Count; ++i)
            S.Palette.push_back(0x010203u * static_cast<uint32_t>(i + 1) + 0x800000);
        const TPngPicture P = ReadPngBytes(PngBytes(S));
        SCOPED_TRACE(testing::Message() << "depth " << BitDepth);
        ASSERT_TRUE(P.Indexed);
        EXPECT_EQ(P.PaletteCount, Count);
        EXPECT_TRUE(P.Opaque());
        for (size_t i = 0; i < S.Samples.size(); ++i)
            EXPECT_EQ(P.Indices[i], S.Samples[i]) << i;
        for (int i = 0; i < 256; ++i) {
            const uint32_t C = i < Count ? S.Palette[i] : 0;
            EXPECT_EQ(P.Palette[i],
                      (TPCXColor{static_cast<uint8_t>(C >> 16), static_cast<uint8_t>(C >> 8),
                                 static_cast<uint8_t>(C)}))
                << i;
        }
    }
}

TEST(PngRead, TransparencyOfPaletteEntriesOrColourKeysShowsOnlyWhereAPixelHasIt) {
    TPngSpec Indexed;
    Indexed.Width = 3;
    Indexed.Samples = {0, 2, 2};
    Indexed.Palette = {0x00FF00, 0x112233, 0x445566};
    Indexed.Trns = {0, 128}; // entry 0 invisible, entry 1 half, entry 2 opaque
    TPngPicture P = ReadPngBytes(PngBytes(Indexed));
    EXPECT_EQ(P.Indices, (TBytes{0, 2, 2})); // indices kept, not replaced by colours
    // Entry 1 with its half opacity is used by no pixel, so the value 128 does not turn up here.
    EXPECT_EQ(P.Alpha, (TBytes{0, 255, 255}));
    // With no pixel left on entry 0 the tRNS chunk is still in the file, but the picture counts as
    // opaque.
    Indexed.Samples = {2, 2, 2};
    EXPECT_TRUE(ReadPngBytes(PngBytes(Indexed)).Opaque());

    TPngSpec Keyed; // RGB with one colour marked transparent
    Keyed.ColourType = 2;
    Keyed.Width = 2;
    Keyed.Samples = {10, 20, 30, 40, 50, 60};
    // A colour key has two bytes for each channel, high byte first, even at 8 bits: these six mean
    // 40, 50, 60, the colour of the second pixel.
    Keyed.Trns = {0, 40, 0, 50, 0, 60};
    P = ReadPngBytes(PngBytes(Keyed));
    // The keyed pixel keeps its colour; only its alpha drops to 0.
    EXPECT_EQ(P.Rgb, (TBytes{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(P.Alpha, (TBytes{255, 0}));
}

TEST(PngRead, RefusesWhatIsNoPngOrIsDamagedWithAClearText) {
    TPngSpec S = ColourSpec(2, 8);
    const TBytes Good = PngBytes(S);
    // IHDR takes 25 bytes: 4 of length, 4 of type, 13 of data and 4 of CRC. ColourSpec sets no
    // palette and no gamma, so no other chunk stands in between.
    const size_t Idat = 8 + 25; // the first IDAT chunk follows signature and IHDR
    auto Cut = [&](size_t Size) { return TBytes(Good.begin(), Good.begin() + Size); };
    // One bit is turned while the CRC stays, so the two no longer match. Idat + 12 lies four bytes
    // into the chunk's data, and 8 + 8 + 3 is the low byte of the width.
    auto Flipped = [&](size_t Pos) {
        TBytes B = Good;
        B[Pos] ^= 0x40;
        return B;
    };
    auto WithIdat = [&](const TBytes& Data) { return PngOf(PngIhdr(5, 3, 8, 2), Data); };
    // The 5x3 RGB image has three rows of 16 bytes, a filter byte and 15 samples each. The 16
    // bytes taken from it below are therefore one whole row where three are due.
    TBytes Lines = PngScanLines(S);
    // The expected text tells the kinds of failure apart, so a new check in the reader must not
    // catch a case earlier with another text. In the last case one row alone needs 1 + 8000 * 4 =
    // 32001 bytes, while the stream inflates to 8001.
    const struct {
        const char* What;
        TBytes Bytes;
        const char* Text;
    } Cases[] = {
        {"empty", {}, kInvalidPngText},
        {"a bitmap", BytesOf("BM this is not a PNG at all, only some text"), kInvalidPngText},
        {"signature only", PngSignature(), kPngCutShortText},
        {"cut within IHDR", Cut(20), kPngCutShortText},
        {"cut within IDAT", Cut(Idat + 14), kPngCutShortText},
        {"without its last byte", Cut(Good.size() - 1), kPngCutShortText},
        {"a pixel byte changed", Flipped(Idat + 12), kPngDamagedText},
        {"the IHDR changed", Flipped(8 + 8 + 3), kInvalidPngText},
        {"deflate data of no sense", WithIdat(TBytes(40, 0xEE)), kInvalidPngText},
        {"too few rows in IDAT", WithIdat(Deflate(TBytes(Lines.begin(), Lines.begin() + 16))),
         kInvalidPngText},
        {"no IDAT", PngOf(PngIhdr(1, 1, 8, 0), std::nullopt), kInvalidPngText},
        {"4-bit RGB", PngOf(PngIhdr(1, 1, 4, 2), Deflate({0, 0, 0})), kInvalidPngText},
        {"width 0", PngOf(PngIhdr(0, 1, 8, 0), Deflate({0, 0})), kInvalidPngText},
        {"far more pixels than its data can hold",
         PngOf(PngIhdr(8000, 8000, 8, 6), Deflate(TBytes(8001, 0))), kPngCutShortText},
    };
    for (const auto& Case : Cases) {
        try {
            ReadPngBytes(Case.Bytes);
            ADD_FAILURE() << Case.What << ": read without an error";
        } catch (const EInvalidGraphic& Error) {
            EXPECT_STREQ(Error.what(), Case.Text) << Case.What;
        }
    }
}

TEST(PngRead, RefusesAHugeDeclaredSizeBeforeTakingMemory) {
    // At four bytes a pixel, 100000x100000 needs 40 billion bytes, and even the single row of the
    // last case needs over 8 billion. The data inflate to only 64 bytes, so the size has to be
    // judged before the lack of data is noticed.
    for (const auto& [W, H] : std::initializer_list<std::pair<uint32_t, uint32_t>>{
             {100000, 100000}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 1}}) {
        try {
            ReadPngBytes(PngOf(PngIhdr(W, H, 8, 6), Deflate(TBytes(64, 0))));
            ADD_FAILURE() << W << "x" << H << " read without an error";
        } catch (const EInvalidGraphic& Error) {
            EXPECT_NE(std::string(Error.what()).find("too large"), std::string::npos)
                << Error.what();
        }
    }
}

// The zlib stream of every row, cut into IDAT chunks wherever it reaches their size.
TEST(PngWrite, AnEightBitImageBecomesAnIndexedPngOfItsWholePaletteAndIndices) {
    // Just over one IDAT chunk, and many.
    for (const auto& [W, H] : {std::pair{700, 500}, std::pair{1200, 2000}}) {
        TBytes Indices(static_cast<size_t>(W * H));
        std::mt19937 Random(23);
        // Of every 4096 bytes 3500 are noise, which deflate can hardly shrink, so the stream
        // outgrows one chunk. The others hold a value that changes every 997 pixels.
        for (size_t i = 0; i < Indices.size(); ++i) // noise, and runs that repeat far back
            Indices[i] = static_cast<uint8_t>(i % 4096 < 3500 ? Random() : (i / 997) % 7);
        TMemoryStream Out;
        WriteIndexedPng(Out, W, H, Indices.data(), RampPalette());
        const TBytes Png(Out.Memory(), Out.Memory() + Out.Size());
        SCOPED_TRACE(testing::Message() << W << "x" << H);

        const auto List = PngChunks(Png);
        // Five is the least that fits: IHDR, PLTE, two IDAT chunks and IEND.
        ASSERT_GE(List.size(), 5u);
        EXPECT_EQ(List.front().first, "IHDR");
        EXPECT_EQ(List.front().second, PngIhdr(W, H, 8, 3));
        EXPECT_EQ(List[1].first, "PLTE");
        const TPCXPalette Palette = RampPalette();
        // Viewing the palette as raw bytes requires TPCXColor to be exactly three bytes, red,
        // green and blue, without padding.
        const auto* Ramp = reinterpret_cast<const uint8_t*>(Palette.data());
        EXPECT_EQ(List[1].second, TBytes(Ramp, Ramp + 768));
        EXPECT_EQ(List.back().first, "IEND");
        EXPECT_GT(std::count_if(List.begin(), List.end(),
                                [](const auto& Chunk) { return Chunk.first == "IDAT"; }),
                  1);
        // The defaults of TPngSpec (colour type 3, 8 bits, filter 0) describe the expected stream.
        // Each row starts with a zero filter byte, so 700x500 inflates to 701 * 500 = 350500
        // bytes; a writer that chose another filter would fail here.
        TPngSpec S;
        S.Width = W;
        S.Height = H;
        S.Samples.assign(Indices.begin(), Indices.end());
        EXPECT_EQ(Inflate(PngChunkData(Png, "IDAT"), static_cast<size_t>((W + 1) * H)),
                  PngScanLines(S));

        const TPngPicture P = ReadPngBytes(Png);
        EXPECT_TRUE(P.Indexed);
        EXPECT_EQ(P.Indices, Indices);
        EXPECT_EQ(P.Palette, RampPalette());
    }
}

TEST(PngWrite, ImagesComeBackFromTheirPngUnchanged) {
    // Widths 1 to 4 give rows of 1 to 4 bytes at 8 bits and of 3, 6, 9 and 12 at 24 bits. Each
    // remainder by 4 occurs in both formats, so padding added to a row would show.
    for (int32_t W = 1; W <= 4; ++W) {
        const int32_t H = 2;
        TBytes Indices, Rgb;
        for (int p = 0; p < W * H; ++p) {
            // The first pixel has index 0 and the next ones 254, 253 and so on, so the indices do
            // not simply follow the order in which the colours appear.
            Indices.push_back(static_cast<uint8_t>(p == 0 ? 0 : 255 - p));
            Rgb.insert(Rgb.end(), {static_cast<uint8_t>(p * 7), 255, static_cast<uint8_t>(p)});
        }
        TPCXPalette Palette = RampPalette();
        Palette[255] = TPCXColor{0, 0, 0}; // duplicate colours keep their own indices
        for (const TBytes& File : {PCX8(W, H, Indices, Palette), PCX24(W, H, Rgb)}) {
            THMM3PCXImage Image;
            LoadImage(Image, File);
            TMemoryStream Out;
            WriteImagePng(Image, Out);
            const TPngPicture P = ReadPng(Out.Memory(), static_cast<size_t>(Out.Size()));
            // 8-bit images must be written as palette PNGs, type 3, and 24-bit ones as RGB, type
            // 2.
            EXPECT_EQ(P.Header.ColourType, Image.PixelFormat == pcx8bit ? 3 : 2);
            EXPECT_EQ(P.Header.BitDepth, 8);
            THMM3PCXImage Back;
            CopyFromPicture(Back, ReadPicture(Out.Memory(), static_cast<size_t>(Out.Size()),
                                              TPictureFormat::pfPng));
            // Comparing whole saved files covers size, format, pixels and, at 8 bits, the palette
            // in one check.
            EXPECT_EQ(SavedBytes(Back), File) << W;
        }
    }
}

TEST(PngWrite, SavingAFileIsAllOrNothing) {
    TScratchFolder Folder;
    const std::string Name = Folder.Write("kept.png", BytesOf("old"));
    // Six bytes of value 9 are two RGB pixels, just what the 2x1 image below needs.
    const TBytes Rgb(6, 9);
    // A width of 0 raises the same exception type as an excessive size, and the file already there
    // must keep its content.
    EXPECT_THROW(SaveRgbPngFile(Name, 0, 2, Rgb.data()), EImageTooLarge);
    EXPECT_EQ(ReadFileBytes(Name), BytesOf("old"));
    SaveRgbPngFile(Name, 2, 1, Rgb.data());
    EXPECT_EQ(ReadPngBytes(ReadFileBytes(Name)).Rgb, Rgb);
}

} // namespace
} // namespace varnholt::test

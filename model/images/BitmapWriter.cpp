/*
 * Writes a PCX image as an uncompressed Windows bitmap. WriteBitmap picks the writer for the pixel
 * format; each writer works out its sizes, has WriteHeaders check them and write both headers, and
 * then sends the rows from the last to the first. The order of the writes is the layout of the
 * file, as the stream is never moved back.
 */
#include "BitmapWriter.h"

#include "model/images/PCXImage.h"
#include "platform/ByteOrder.h"

#include <string>
#include <vector>

namespace varnholt {

namespace {

// Writes little-endian words one after another, moving P past each. It has no bounds check: the
// calls in WriteHeaders add up to exactly the 54 bytes of their buffer.
struct THeaderWriter {
    uint8_t* P;
    void U16(uint32_t V) {
        WriteUInt16LE(P, static_cast<uint16_t>(V));
        P += 2;
    }
    void U32(uint32_t V) {
        WriteUInt32LE(P, V);
        P += 4;
    }
};

struct TBitmapLayout {
    int32_t BitCount;
    uint32_t OffBits;
    int64_t SizeImage;
    uint32_t ClrUsed;
    uint32_t ClrImportant;
};

// The file's size and the size of its pixel rows are 32-bit words: a larger file is refused
// before anything is written.
void WriteHeaders(TStream& Stream, int32_t W, int32_t H, const TBitmapLayout& L) {
    const int64_t FileSize = L.OffBits + L.SizeImage;
    if (FileSize > UINT32_MAX)
        throw EImageTooLarge("The image is too large for a bitmap file: " + std::to_string(W) +
                             "x" + std::to_string(H) + " pixels at " + std::to_string(L.BitCount) +
                             " bits take " + std::to_string(FileSize) +
                             " bytes, more than the 4294967295 that a bitmap file can hold.");
    uint8_t Bytes[kBitmapFileHeaderSize + kBitmapInfoHeaderSize];
    THeaderWriter Out{Bytes};
    Out.U16(19778); // "BM"
    Out.U32(static_cast<uint32_t>(FileSize));
    Out.U16(0);
    Out.U16(0);
    Out.U32(L.OffBits);
    Out.U32(kBitmapInfoHeaderSize);
    Out.U32(static_cast<uint32_t>(W));
    Out.U32(static_cast<uint32_t>(H));
    Out.U16(1);
    Out.U16(static_cast<uint32_t>(L.BitCount));
    Out.U32(0); // BI_RGB
    Out.U32(static_cast<uint32_t>(L.SizeImage));
    Out.U32(kBitmapPelsPerMeter);
    Out.U32(kBitmapPelsPerMeter);
    Out.U32(L.ClrUsed);
    Out.U32(L.ClrImportant);
    Stream.WriteBuffer(Bytes, sizeof Bytes);
}

} // namespace

TRGBQuads PaletteToQuads(const TPCXPalette& Palette) {
    TRGBQuads Quads;
    for (size_t i = 0; i < Palette.size(); ++i)
        Quads[i] = TRGBQuad{Palette[i].Blue, Palette[i].Green, Palette[i].Red, 0};
    return Quads;
}

// Searches from the end, so black entries between colours are counted: if entry 9 is the last that
// is not black, the result is 10.
int CountImportantColors(const TPCXPalette& Palette) {
    for (int i = static_cast<int>(Palette.size()) - 1; i >= 0; --i)
        if (Palette[i] != TPCXColor{0, 0, 0})
            return i + 1;
    return 0;
}

// An empty image, or one in another pixel format, writes nothing to the stream.
void THMM3PCXImage::WriteBitmap(TStream& Stream) const {
    if (IsEmpty())
        return;
    if (PixelFormat == pcx8bit)
        WriteBitmap8(Stream);
    else if (PixelFormat == pcx24bit)
        WriteBitmap24(Stream);
}

// The 1024 bytes in OffBits are the colour table, 256 entries of 4 bytes, so the pixels start at
// 1078. An image of 5 x 3 pixels gets 3 filler bytes a row and a SizeImage of 24.
void THMM3PCXImage::WriteBitmap8(TStream& Stream) const {
    const int32_t W = Width;
    const int32_t H = Height;
    const int Pad = RowPadding8(W);
    const uint32_t OffBits = kBitmapFileHeaderSize + kBitmapInfoHeaderSize + 1024;
    const int64_t SizeImage = (int64_t{W} + Pad) * H;
    const uint32_t Important = Options.Contains(poCountImportantColors)
                                   ? static_cast<uint32_t>(CountImportantColors(Palette))
                                   : 256;
    WriteHeaders(Stream, W, H, {8, OffBits, SizeImage, 256, Important});
    const TRGBQuads Quads = PaletteToQuads(Palette);
    Stream.WriteBuffer(Quads.data(), sizeof Quads);
    const uint8_t Zeros[4] = {};
    for (int32_t y = H - 1; y >= 0; --y) {
        Stream.WriteBuffer(Pixels + int64_t{y} * W, W);
        if (Pad > 0)
            Stream.WriteBuffer(Zeros, Pad);
    }
}

// At a width of 5, a row is 15 bytes of colour and 1 of filler, 16 in all.
void THMM3PCXImage::WriteBitmap24(TStream& Stream) const {
    const int32_t W = Width;
    const int32_t H = Height;
    const int64_t RowSize = 3 * int64_t{W} + RowPadding24(W);
    const uint32_t OffBits = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
    WriteHeaders(Stream, W, H, {24, OffBits, RowSize * H, 0, 0});
    // One buffer serves all rows. The loop below overwrites only the 3 x W colour bytes, so the
    // filler at the end stays zero.
    std::vector<uint8_t> Row(static_cast<size_t>(RowSize), 0);
    for (int32_t y = H - 1; y >= 0; --y) {
        const uint8_t* Source = Pixels + int64_t{y} * W * 3;
        for (int32_t x = 0; x < W; ++x) {
            // The image holds red first and a bitmap blue first, so the outer two bytes change
            // places.
            Row[3 * x] = Source[3 * x + 2];
            Row[3 * x + 1] = Source[3 * x + 1];
            Row[3 * x + 2] = Source[3 * x];
        }
        Stream.WriteBuffer(Row.data(), RowSize);
    }
}

} // namespace varnholt

/*
 * Reads bitmap files held in memory. ReadBmpHeader takes the header apart; the caller then passes
 * that header, with the same Data and Size, to the checks and to ReadIndexedBmp, which turns
 * pictures of 1, 4 or 8 bits into a colour table and one index byte per pixel. Uncompressed rows
 * are checked for length once in advance, while run-length codes are checked as they are read.
 * Both readers find their input through PixelDataStart and their target row through StoredRow.
 */
#include "BmpFile.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <new>

namespace varnholt {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12; // OS/2: 16-bit sizes, colour triples
constexpr uint32_t kV4HeaderSize = 108;  // holds the colour masks itself

bool IsBitFields(uint32_t Compression) {
    return Compression == kBiBitFields || Compression == kBiAlphaBitFields;
}

bool IsUncompressed(const TBmpHeader& Header) {
    return Header.Compression == kBiRgb || IsBitFields(Header.Compression);
}

// Rows are filled up to whole 32-bit words: 10 pixels at 4 bits are 40 bits, which take two words,
// 8 bytes. A bit count of 0 is taken as 1, so a positive width never gives a stride of 0.
int64_t RowStride(int64_t Width, int BitCount) {
    return (Width * std::max(BitCount, 1) + 31) / 32 * 4;
}

// Entries of the colour table: pictures of more than 8 bits have none that matters.
int64_t ColourCount(const TBmpHeader& Header) {
    if (Header.BitCount > 8)
        return 0;
    // A ClrUsed of 0 stands for the full table of the depth, such as 16 entries at 4 bits.
    return Header.ClrUsed != 0 ? int64_t{Header.ClrUsed} : int64_t{1} << Header.BitCount;
}

int ColourEntrySize(const TBmpHeader& Header) {
    return Header.InfoSize == kCoreHeaderSize ? 3 : 4;
}

// The colour table (or, for pictures of 16 and 32 bits, the masks) follows the info header.
int64_t ColourTableStart(const TBmpHeader& Header) {
    return kFileHeaderSize + int64_t{Header.InfoSize};
}

// An OffBits that points into the headers or the colour table is overruled by their end. With a
// 40-byte header, 8 bits and a ClrUsed of 0, the pixels start no earlier than 14 + 40 + 1024 =
// 1078. A header of 108 bytes or more already includes the masks, so they are added only for
// shorter ones.
int64_t PixelDataStart(const TBmpHeader& Header) {
    int64_t HeadersEnd = ColourTableStart(Header) + ColourCount(Header) * ColourEntrySize(Header);
    if (IsBitFields(Header.Compression) && Header.InfoSize < kV4HeaderSize)
        HeadersEnd += Header.Compression == kBiAlphaBitFields ? 16 : 12;
    return std::max(int64_t{Header.OffBits}, HeadersEnd);
}

// The count comes from the file, so it is limited before it is used for reading. The table gets
// just the stated entries: a ClrUsed of 20 gives 20 colours, also at 8 bits.
std::vector<TPCXColor> ReadColourTable(const TBmpHeader& Header, const uint8_t* Data, size_t Size) {
    const int64_t Count = ColourCount(Header);
    if (Count < 1 || Count > 256)
        throw EInvalidGraphic(kInvalidBitmapText);
    const int EntrySize = ColourEntrySize(Header);
    const int64_t Start = ColourTableStart(Header);
    if (Start + Count * EntrySize > static_cast<int64_t>(Size))
        throw EInvalidGraphic(kBitmapCutShortText);
    std::vector<TPCXColor> Table;
    for (int64_t i = 0; i < Count; ++i) {
        const uint8_t* Entry = Data + Start + i * EntrySize; // blue, green, red
        Table.push_back({Entry[2], Entry[1], Entry[0]});
    }
    return Table;
}

// The picture's row that the file stores as its Stored-th row.
uint8_t* StoredRow(TIndexedBmpPicture& Picture, const TBmpHeader& Header, int64_t Stored) {
    const int64_t Row = Header.Height < 0 ? Stored : Picture.Height - 1 - Stored;
    return Picture.Indices.data() + Row * Picture.Width;
}

// Makes no bounds check on Data: the caller must have ruled out missing rows with MissesPixelData.
// Bits is 1, 4 or 8 here, so a pixel never spans two bytes.
void ReadUncompressedIndices(const TBmpHeader& Header, const uint8_t* Data, TIndexedBmpPicture& Picture) {
    const int Bits = Header.BitCount;
    const int Mask = (1 << Bits) - 1;
    const int64_t W = Picture.Width;
    const int64_t Stride = RowStride(W, Bits);
    const uint8_t* Rows = Data + PixelDataStart(Header);
    for (int64_t Stored = 0; Stored < Picture.Height; ++Stored) {
        const uint8_t* Source = Rows + Stored * Stride;
        uint8_t* Target = StoredRow(Picture, Header, Stored);
        for (int64_t x = 0; x < W; ++x) {
            const int64_t Bit = x * Bits; // the leftmost pixel in the highest bits
            // At 4 bits, pixel 3 begins at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, which is the
            // lower half. Pixel 2 of the same byte is shifted by 4.
            Target[x] = static_cast<uint8_t>(Source[Bit / 8] >> (8 - Bits - Bit % 8) & Mask);
        }
    }
}

// Run-length codes, the bottom row first: a pair (n > 0, v) repeats v n times (at 4 bits
// its two halves in turn); an escape (0, e) ends the row (e = 0) or the picture (e = 1),
// moves right and up by the next two bytes (e = 2), or gives e pixels as they stand,
// padded to an even number of bytes.
class TRunLengthReader {
public:
    // Keeps references to the header and the picture, so both must outlive the reader, and the
    // picture must have its final size.
    TRunLengthReader(const TBmpHeader& Header, const uint8_t* Data, size_t Size,
                     TIndexedBmpPicture& Picture)
        : FHeader(Header), FPicture(Picture), FP(Data + PixelDataStart(Header)), FEnd(Data + Size),
          FWidth(Picture.Width), FHeight(Picture.Height) {}

    // Each turn takes at least the two bytes of a code, so the loop ends on any input: at the end
    // code, when FRow passes the last row, or when the data runs out.
    void Read() {
        while (FRow < FHeight) {
            if (Left() < 2) {
                // Data that ends with the last pixel, without the code that ends the
                // picture, is whole.
                if (FRow == FHeight - 1 && FX >= FWidth)
                    return;
                throw EInvalidGraphic(kBitmapCutShortText);
            }
            const uint8_t Count = FP[0];
            const uint8_t Value = FP[1];
            FP += 2;
            if (Count > 0)
                Repeat(Count, Value);
            else if (Value == 0)
                NextRow();
            else if (Value == 1)
                return;
            else if (Value == 2)
                Move();
            else
                Literal(Value);
        }
    }

private:
    int64_t Left() const { return FEnd - FP; }
    void Need(int64_t Count) const {
        if (Left() < Count)
            throw EInvalidGraphic(kBitmapCutShortText);
    }
    // At 4 bits, i counts from the start of the run and even positions take the upper half: three
    // pixels of the byte 0x5A are 5, 10, 5.
    uint8_t Pixel(uint8_t Byte, int i) const {
        if (FHeader.BitCount == 8)
            return Byte;
        return static_cast<uint8_t>(i % 2 == 0 ? Byte >> 4 : Byte & 0x0F);
    }
    // Pixels beyond the row's end are dropped, not carried into the next row. FX still moves on,
    // and this test is what keeps an overlong run from writing outside Indices.
    void Put(uint8_t Index) {
        if (FX < FWidth && FRow < FHeight)
            StoredRow(FPicture, FHeader, FRow)[FX] = Index;
        ++FX;
    }
    void Repeat(int Count, uint8_t Value) {
        for (int i = 0; i < Count; ++i)
            Put(Pixel(Value, i));
    }
    void NextRow() {
        FX = 0;
        ++FRow;
    }
    // The target may lie outside the picture: Put then drops pixels to the right of it, and a row
    // past the last one ends Read.
    void Move() {
        Need(2);
        FX += FP[0];
        FRow += FP[1];
        FP += 2;
    }
    // Count is at least 3, since the smaller values are the other escapes. Five pixels at 4 bits
    // take 3 bytes and one filler byte, so FP moves by 4.
    void Literal(int Count) {
        const int64_t Bytes = FHeader.BitCount == 8 ? Count : (Count + 1) / 2;
        Need(Bytes);
        for (int i = 0; i < Count; ++i)
            Put(Pixel(FP[FHeader.BitCount == 8 ? i : i / 2], i));
        FP += Bytes;
        // The filler byte may be absent when the data ends right here.
        if (Bytes % 2 == 1 && Left() > 0)
            ++FP;
    }

    const TBmpHeader& FHeader;
    TIndexedBmpPicture& FPicture;
    const uint8_t* FP;
    const uint8_t* FEnd;
    const int64_t FWidth;
    const int64_t FHeight;
    int64_t FX = 0;
    int64_t FRow = 0;
};

// Each run-length kind goes with one depth only. The readers rely on this, as they take their step
// from BitCount alone.
bool IsIndexedKind(const TBmpHeader& Header) {
    switch (Header.BitCount) {
    case 1:
        return Header.Compression == kBiRgb;
    case 4:
        return Header.Compression == kBiRgb || Header.Compression == kBiRle4;
    case 8:
        return Header.Compression == kBiRgb || Header.Compression == kBiRle8;
    default:
        return false;
    }
}

} // namespace

// Each field is read only if Size reaches its end: 18 bytes cover the info header's size, and 26
// cover the short header.
std::optional<TBmpHeader> ReadBmpHeader(const uint8_t* Data, size_t Size) {
    if (Size < 18 || Data[0] != 'B' || Data[1] != 'M')
        return std::nullopt;
    const uint32_t OffBits = ReadUInt32LE(Data + 10);
    const uint32_t InfoSize = ReadUInt32LE(Data + 14);
    if (InfoSize == kCoreHeaderSize && Size >= 26) {
        TBmpHeader Header{ReadUInt16LE(Data + 18), ReadUInt16LE(Data + 20),
                          static_cast<int>(ReadUInt16LE(Data + 24))};
        Header.InfoSize = InfoSize;
        Header.OffBits = OffBits;
        return Header;
    }
    if (InfoSize < 16 || Size < 30)
        return std::nullopt;
    // Sizes are signed here, unlike the 16-bit ones of the short header, because a negative height
    // marks rows stored from the top down.
    TBmpHeader Header{static_cast<int32_t>(ReadUInt32LE(Data + 18)),
                      static_cast<int32_t>(ReadUInt32LE(Data + 22)),
                      static_cast<int>(ReadUInt16LE(Data + 28))};
    Header.InfoSize = InfoSize;
    Header.OffBits = OffBits;
    // A header that ends before a field gets its default, because the bytes there already belong
    // to what follows. One of 16 bytes counts as uncompressed, with a ClrUsed of 0.
    Header.Compression = InfoSize >= 20 && Size >= 34 ? ReadUInt32LE(Data + 30) : kBiRgb;
    Header.ClrUsed = InfoSize >= 40 && Size >= 50 ? ReadUInt32LE(Data + 46) : 0;
    if (Header.BitCount == 16 && Header.Compression == kBiRgb) {
        Header.ChannelBits[0] = Header.ChannelBits[1] = Header.ChannelBits[2] = 5;
    } else if ((Header.BitCount == 16 || Header.BitCount == 32) &&
               IsBitFields(Header.Compression) && Size >= 66) {
        // The masks follow the 40-byte header, or sit at the same place inside a longer one.
        for (int c = 0; c < 3; ++c)
            Header.ChannelBits[c] = std::popcount(ReadUInt32LE(Data + 54 + 4 * c));
    }
    return Header;
}

// A run of two bytes paints at most 255 pixels, so the codes cannot paint more than 128 pixels a
// byte. The added 65536 leaves room for pixels that the codes skip: a file of 1000 bytes may
// declare up to 193536 pixels.
bool DeclaresMoreThanItHolds(const TBmpHeader& Header, size_t Size) {
    const int64_t Width = Header.Width < 0 ? -Header.Width : Header.Width;
    const int64_t Height = Header.Height < 0 ? -Header.Height : Header.Height;
    const bool RunLength = Header.Compression == kBiRle8 || Header.Compression == kBiRle4;
    return RunLength && Width * Height > 128 * static_cast<int64_t>(Size) + 65536;
}

// Gives false for run-length data, whose length is known only by reading it. Otherwise whole rows
// are counted, filler included: 100 bytes at a stride of 8 hold 12 rows, so a height of 13 is too
// much.
bool MissesPixelData(const TBmpHeader& Header, size_t Size) {
    if (!IsUncompressed(Header))
        return false;
    const int64_t Height = Header.Height < 0 ? -Header.Height : Header.Height;
    const int64_t Stride =
        RowStride(Header.Width < 0 ? -Header.Width : Header.Width, Header.BitCount);
    const int64_t Start = PixelDataStart(Header);
    if (Start > static_cast<int64_t>(Size))
        return Height > 0;
    // Stride x Height may not fit in 64 bits.
    return Stride > 0 && Height > (static_cast<int64_t>(Size) - Start) / Stride;
}

// Indices takes one byte per pixel, so the limit in bytes is also one in pixels. All checks on the
// claimed size stand before the allocation, so a header with a huge size is refused without taking
// the memory.
TIndexedBmpPicture ReadIndexedBmp(const TBmpHeader& Header, const uint8_t* Data, size_t Size) {
    constexpr int64_t kLargestPicture = int64_t{kBitmapAllocationLimitMB} << 20; // bytes
    const int64_t Height = Header.Height < 0 ? -Header.Height : Header.Height;
    if (!IsIndexedKind(Header) || Header.Width <= 0 || Height <= 0 ||
        Header.Width * Height > kLargestPicture || DeclaresMoreThanItHolds(Header, Size))
        throw EInvalidGraphic(kInvalidBitmapText);
    TIndexedBmpPicture Picture;
    Picture.Table = ReadColourTable(Header, Data, Size);
    if (IsUncompressed(Header) && MissesPixelData(Header, Size))
        throw EInvalidGraphic(kBitmapCutShortText);

    // Set before either reader runs, since both take the row length and row count from Picture and
    // not from the header.
    Picture.Width = static_cast<int32_t>(Header.Width);
    Picture.Height = static_cast<int32_t>(Height);
    try {
        // Zeros: what run-length codes skip keeps index 0.
        Picture.Indices.assign(static_cast<size_t>(Header.Width * Height), 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kOutOfMemoryText);
    }
    if (IsUncompressed(Header))
        ReadUncompressedIndices(Header, Data, Picture);
    else
        TRunLengthReader(Header, Data, Size, Picture).Read();
    return Picture;
}

} // namespace varnholt

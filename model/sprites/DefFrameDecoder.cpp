#include "DefFrameDecoder.h"

#include "model/sprites/DefFile.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace varnholt {

namespace {

// The data of one frame; every read is checked against its end.
class TFrameData {
public:
    TFrameData(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}

    uint32_t Word(size_t Pos, int Bytes) const {
        return static_cast<uint32_t>(ReadLittleEndian(FData + Pos, Bytes));
    }
    // The row offset table of Entries entries of EntrySize bytes at the start of the data.
    void RequireTable(uint64_t Entries, int EntrySize) const {
        if (Entries * static_cast<uint64_t>(EntrySize) > FSize)
            throw EDefError("its row offsets run past the frame's data");
    }

    // Row Y from Pos on, Width pixels into Row, in format 1 ((code, length - 1) pairs).
    void DecodeRunRow(size_t Pos, uint8_t* Row, uint32_t Width, uint32_t Y) const {
        for (uint32_t X = 0; X < Width;) {
            RequireBytes(Pos, 2, Y);
            const uint8_t Code = FData[Pos];
            const uint32_t Length = FData[Pos + 1] + 1u;
            X += PutRun(Pos + 2, Code == 0xFF, Code, Length, Row + X, Width - X, Y);
            Pos += 2 + (Code == 0xFF ? Length : 0);
        }
    }
    // Row Y from Pos on in formats 2 and 3 (code in the upper 3 bits, length - 1 below).
    void DecodeSegmentRow(size_t Pos, uint8_t* Row, uint32_t Width, uint32_t Y) const {
        for (uint32_t X = 0; X < Width;) {
            RequireBytes(Pos, 1, Y);
            const uint8_t Code = FData[Pos] >> 5;
            const uint32_t Length = (FData[Pos] & 31u) + 1u;
            X += PutRun(Pos + 1, Code == 7, Code, Length, Row + X, Width - X, Y);
            Pos += 1 + (Code == 7 ? Length : 0);
        }
    }

private:
    void RequireBytes(size_t Pos, size_t Count, uint32_t Y) const {
        if (Pos > FSize || FSize - Pos < Count)
            throw EDefError("row " + std::to_string(Y) + " runs past the frame's data");
    }
    // Copies (Raw, from Pos) or repeats Code: Length pixels, of which at most Room are kept.
    uint32_t PutRun(size_t Pos, bool Raw, uint8_t Code, uint32_t Length, uint8_t* Out,
                    uint32_t Room, uint32_t Y) const {
        const uint32_t Kept = std::min(Length, Room);
        if (Raw) {
            RequireBytes(Pos, Length, Y);
            std::memcpy(Out, FData + Pos, Kept);
        } else {
            std::memset(Out, Code, Kept);
        }
        return Kept;
    }

    const uint8_t* FData;
    size_t FSize;
};

} // namespace

std::vector<uint8_t> DecodeDefFrameData(const uint8_t* Data, size_t Size, uint32_t Encoding,
                                        uint32_t Width, uint32_t Height) {
    if (Encoding > 3)
        throw EDefError("unknown encoding " + std::to_string(Encoding));
    const uint64_t Area = uint64_t{Width} * Height;
    if (Area == 0)
        return {};
    if (Area > kMaxDefPixelsPerByte * Size)
        throw EDefError("its " + std::to_string(Width) + "x" + std::to_string(Height) +
                        " pixels are more than its " + std::to_string(Size) +
                        " bytes of data can hold");
    const TFrameData In(Data, Size);
    std::vector<uint8_t> Pixels(static_cast<size_t>(Area));
    if (Encoding == 0) {
        if (Area > Size)
            throw EDefError("its rows run past the frame's data");
        std::memcpy(Pixels.data(), Data, Pixels.size());
        return Pixels;
    }
    // Format 3 keeps an offset for every block of 32 pixels of a row, and each block is
    // read from its own offset: a writer may place the blocks anywhere in the data.
    const uint32_t BlockWidth = Encoding == 3 ? kDefBlockWidth : Width;
    const uint32_t PerRow = (Width + BlockWidth - 1) / BlockWidth;
    const int EntrySize = Encoding == 1 ? 4 : 2;
    In.RequireTable(uint64_t{Height} * PerRow, EntrySize);
    for (uint32_t Y = 0; Y < Height; ++Y) {
        uint8_t* Row = Pixels.data() + size_t{Y} * Width;
        for (uint32_t B = 0; B < PerRow; ++B) {
            const size_t Start = In.Word((size_t{Y} * PerRow + B) * EntrySize, EntrySize);
            const uint32_t X = B * BlockWidth;
            if (Encoding == 1)
                In.DecodeRunRow(Start, Row, Width, Y);
            else
                In.DecodeSegmentRow(Start, Row + X, std::min(BlockWidth, Width - X), Y);
        }
    }
    return Pixels;
}

} // namespace varnholt

/*
 * Serves the DEF tests from both sides: it turns a sprite description into file bytes and frame
 * offsets through DefSpriteBytes, and it decodes and draws frames with plain code of its own as a
 * yardstick. ReferenceDecode looks up the start of each row or block in the offset table and lets
 * ReadRuns fill it. A run that leaves its room or the data throws std::runtime_error, so a wrong
 * encoding shows up instead of being cut to fit. No state is kept between calls.
 */
#include "DefWriter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace varnholt::test {

namespace {

// Reads Size bytes, lowest first: {37, 0} gives 37.
size_t WordAt(const TBytes& Data, size_t Pos, size_t Size) {
    if (Pos + Size > Data.size())
        throw std::runtime_error("an offset table runs past the data");
    size_t Value = 0;
    for (size_t i = 0; i < Size; ++i)
        Value |= size_t{Data[Pos + i]} << (8 * i);
    return Value;
}

uint8_t ByteAt(const TBytes& Data, size_t Pos) {
    if (Pos >= Data.size())
        throw std::runtime_error("a run reads past the data");
    return Data[Pos];
}

// Fills Out[0, Room) from the runs at Pos; every run must end inside Room.
void ReadRuns(const TBytes& Data, size_t Pos, uint8_t* Out, uint32_t Room, bool Segments) {
    for (uint32_t X = 0; X < Room;) {
        const uint8_t Code = Segments ? ByteAt(Data, Pos) >> 5 : ByteAt(Data, Pos);
        // Lengths are stored less one, so a run has at least one pixel and the loop always moves
        // on.
        const uint32_t Length =
            Segments ? (ByteAt(Data, Pos) & 31u) + 1 : ByteAt(Data, Pos + 1) + 1u;
        Pos += Segments ? 1 : 2;
        if (X + Length > Room)
            throw std::runtime_error("a run of " + std::to_string(Length) + " at pixel " +
                                     std::to_string(X) + " reaches past its " +
                                     std::to_string(Room) + " pixels");
        const bool Copy = Segments ? Code == 7 : Code == 255;
        for (uint32_t i = 0; i < Length; ++i)
            Out[X + i] = Copy ? ByteAt(Data, Pos + i) : Code;
        Pos += Copy ? Length : 0;
        X += Length;
    }
}

} // namespace

TBytes DefBytes(const TTestDef& Def) {
    return DefSpriteBytes(Def);
}

// Lays out the whole sprite again to learn the offsets; at() throws for a group or frame that does
// not exist.
size_t DefFrameOffset(const TTestDef& Def, size_t Group, size_t Index) {
    TDefFrameOffsets Offsets;
    DefSpriteBytes(Def, &Offsets);
    return Offsets.at(Group).at(Index);
}

TBytes ReferenceDecode(const TBytes& Data, uint32_t Encoding, uint32_t Width, uint32_t Height) {
    TBytes Pixels(size_t{Width} * Height);
    if (Encoding == 0) {
        if (Data.size() < Pixels.size())
            throw std::runtime_error("the rows run past the data");
        std::copy_n(Data.begin(), Pixels.size(), Pixels.begin());
        return Pixels;
    }
    const uint32_t Block = Encoding == 3 ? 32 : Width;
    // Rounds up, so 70 pixels give three blocks, the last of 6. A width of 0 is taken out first,
    // as it would divide by zero.
    const uint32_t Blocks = Block == 0 ? 0 : (Width + Block - 1) / Block;
    const size_t Entry = Encoding == 1 ? 4 : 2;
    for (uint32_t Y = 0; Y < Height; ++Y)
        for (uint32_t B = 0; B < Blocks; ++B) {
            const size_t Start = WordAt(Data, (size_t{Y} * Blocks + B) * Entry, Entry);
            ReadRuns(Data, Start, &Pixels[size_t{Y} * Width + B * Block],
                     std::min(Block, Width - B * Block), Encoding != 1);
        }
    return Pixels;
}

TBytes SamplePixels(uint32_t Width, uint32_t Height, unsigned Seed) {
    TBytes Pixels(size_t{Width} * Height);
    for (size_t i = 0; i < Pixels.size(); ++i) {
        // Bands 4 and 5 hold changing indices from 7 to 246 and the others one index each, so rows
        // mix copies with repeats; Seed shifts the bands.
        const size_t Band = (i + Seed) / 5 % 6; // bands of five pixels
        Pixels[i] = Band == 0   ? 0
                    : Band == 1 ? 5
                    : Band == 2 ? 255
                    : Band == 3 ? 1
                                : static_cast<uint8_t>(7 + (i * 31 + Seed) % 240);
    }
    return Pixels;
}

TBytes ReferenceCanvas(const TTestDef& Def, const TTestDefFrame& Frame) {
    TBytes Canvas(size_t{Def.Width} * Def.Height, 0);
    for (int64_t Y = 0; Y < Def.Height; ++Y)
        for (int64_t X = 0; X < Def.Width; ++X) {
            // Signed 64-bit values keep a negative Left or Top from wrapping around.
            const int64_t FX = X - Frame.Left;
            const int64_t FY = Y - Frame.Top;
            if (FX >= 0 && FX < Frame.Width && FY >= 0 && FY < Frame.Height)
                Canvas[static_cast<size_t>(Y * Def.Width + X)] =
                    Frame.Pixels[static_cast<size_t>(FY * Frame.Width + FX)];
        }
    return Canvas;
}

void SetWord(TBytes& Bytes, size_t Pos, uint32_t Value) {
    for (size_t i = 0; i < 4; ++i)
        Bytes[Pos + i] = static_cast<uint8_t>(Value >> (8 * i));
}

} // namespace varnholt::test

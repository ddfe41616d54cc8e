// A small writer of DEF sprite files for the tests: it encodes frames given as plain
// indices in any of the four encodings, so that a test can state the pixels it expects.
#pragma once

#include "TestFiles.h"

#include "model/PixelFormat.h"

#include <string>
#include <vector>

namespace varnholt::test {

struct TTestDefFrame {
    std::string Name; // written into 13 bytes, NUL-padded (or cut)
    uint32_t Encoding = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    TBytes Pixels; // Width x Height indices, row by row
};

struct TTestDefGroup {
    uint32_t Id = 0;
    std::vector<TTestDefFrame> Frames;
};

struct TTestDef {
    uint32_t Type = 0x42;
    uint32_t Width = 0;
    uint32_t Height = 0;
    TPCXPalette Palette{};
    std::vector<TTestDefGroup> Groups;
};

// The frame's data (what follows its 32-byte header) in its encoding. Runs of a repeated
// index become repeat runs where the encoding can say so, the rest is copied.
TBytes EncodeDefFrame(const TTestDefFrame& Frame);

// The whole file: header, palette, group records, then every frame (header and data) in
// group order.
TBytes DefBytes(const TTestDef& Def);

// Where DefBytes put the header of frame Index of group Group.
size_t DefFrameOffset(const TTestDef& Def, size_t Group, size_t Index);

// Width x Height indices whose runs and single pixels exercise every kind of segment:
// runs of indices 0 to 6 (repeatable in formats 2 and 3), of 255, and changing pixels.
TBytes SamplePixels(uint32_t Width, uint32_t Height, unsigned Seed);

// The canvas that a frame of Def should draw: Width x Height indices, 0 where the frame
// does not reach. Worked out pixel by pixel, as the reference for the reader's drawing.
TBytes ReferenceCanvas(const TTestDef& Def, const TTestDefFrame& Frame);

// Puts a little-endian 32-bit Value at Pos (to spoil a written file).
void SetWord(TBytes& Bytes, size_t Pos, uint32_t Value);

} // namespace varnholt::test

// DEF sprites for the tests: the sprite is written by the program's own writer, so that a
// test can state the pixels it expects; a reference decoder, written apart from the
// program's, reads frame data as the game does, to check that writer.
#pragma once

#include "TestFiles.h"

#include "model/images/PixelFormat.h"
#include "model/sprites/DefSprite.h"

#include <string>
#include <vector>

namespace varnholt::test {

using TTestDefFrame = TDefSpriteFrame;
using TTestDefGroup = TDefSpriteGroup;

struct TTestDef : TDefSprite {
    TTestDef() { Type = 0x42; }
};

// The whole file, as DefSpriteBytes writes it.
TBytes DefBytes(const TTestDef& Def);

// Where DefBytes put the header of frame Index of group Group.
size_t DefFrameOffset(const TTestDef& Def, size_t Group, size_t Index);

// Width x Height indices from the frame data in Encoding, read as the game reads it: a run
// may not reach past its row (encoding 1 and 2) or its 32-pixel block (encoding 3), nor
// past the data. Throws std::runtime_error saying what is wrong.
TBytes ReferenceDecode(const TBytes& Data, uint32_t Encoding, uint32_t Width, uint32_t Height);

// Width x Height indices whose runs and single pixels exercise every kind of segment:
// runs of indices 0 to 6 (repeatable in formats 2 and 3), of 255, and changing pixels.
TBytes SamplePixels(uint32_t Width, uint32_t Height, unsigned Seed);

// The canvas that a frame of Def should draw: Width x Height indices, 0 where the frame
// does not reach. Worked out pixel by pixel, as the reference for the reader's drawing.
TBytes ReferenceCanvas(const TTestDef& Def, const TTestDefFrame& Frame);

// Puts a little-endian 32-bit Value at Pos (to spoil a written file).
void SetWord(TBytes& Bytes, size_t Pos, uint32_t Value);

} // namespace varnholt::test

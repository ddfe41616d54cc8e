// A DEF sprite held as plain pixels, for writing: the header, the groups and each frame's
// own rectangle of palette indices. The game's file is written from it with every frame
// encoded in its own encoding.
#pragma once

#include "model/sprites/DefFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varnholt {

struct TDefSpriteFrame {
    std::string Name; // at most 13 bytes; stored NUL-padded
    uint32_t Encoding = 0;
    uint32_t Width = 0; // the frame's own rectangle
    uint32_t Height = 0;
    int32_t Left = 0; // its place on the canvas
    int32_t Top = 0;
    std::vector<uint8_t> Pixels; // Width x Height indices, row by row
};

struct TDefSpriteGroup {
    uint32_t Id = 0;
    std::vector<TDefSpriteFrame> Frames;
};

struct TDefSprite {
    uint32_t Type = 0;
    uint32_t Width = 0; // the canvas
    uint32_t Height = 0;
    TPCXPalette Palette{};
    std::vector<TDefSpriteGroup> Groups;
};

// Where each frame's header lies in the written file, by group and frame.
using TDefFrameOffsets = std::vector<std::vector<uint32_t>>;

// The file: header and palette, the group records (the 8 bytes after the frame count are
// 0), then the frames, each a 32-byte header and its encoded data, in group order. Frames
// that encode to the same header and data are stored once and share their offset.
// Offsets, when given, receives where each frame lies. Raises EDefError for a name longer
// than 13 bytes, pixels that do not fill the frame, or data its encoding cannot hold.
std::vector<uint8_t> DefSpriteBytes(const TDefSprite& Sprite, TDefFrameOffsets* Offsets = nullptr);

// Writes DefSpriteBytes into FileName, which is replaced only once it is complete.
void SaveDefSprite(const TDefSprite& Sprite, const std::string& FileName);

// Every frame of Def decoded, with its name, encoding and place.
TDefSprite DefSpriteOf(const THMM3DefFile& Def);

} // namespace varnholt

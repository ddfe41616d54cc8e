// A DEF sprite built from a folder of frame pictures and its manifest (DefManifest.h):
// what a modder gets back after editing the frames that the export wrote.
//
// The palette is the first frame file's colour table, padded with black to 256 colours.
// A frame whose colour table equals the palette keeps its indices; any other frame takes,
// for each pixel, the lowest index whose palette colour is exactly the pixel's colour
// (a pixel whose alpha is 0 takes index 0). Each frame is stored cropped to the smallest
// rectangle that holds its pixels other than index 0, at its place on the canvas; a frame
// of index 0 alone is stored as 0 x 0. Groups come in the order of their first frame
// line, frames in line order.
#pragma once

#include "model/sprites/DefManifest.h"
#include "model/sprites/DefSprite.h"

#include <functional>
#include <string>
#include <vector>

namespace varnholt {

// A frame file as read: its size, and either its indices with its colour table or the
// colour of every pixel.
struct TFramePicture {
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool Indexed = false;
    std::vector<TPCXColor> Table; // the colour table of an indexed picture (at most 256)
    std::vector<uint8_t> Indices; // Width x Height, row by row, of an indexed picture
    std::vector<uint8_t> Rgb;     // 3 bytes a pixel (red, green, blue) of any other
    // One byte a pixel, 0 for a transparent one, when the file is a PNG with any pixel
    // that is not opaque; empty otherwise.
    std::vector<uint8_t> Alpha;
};

// Reads the picture file at Path; raises an Exception whose text names the file when it
// cannot be read.
using TFramePictureReader = std::function<TFramePicture(const std::string& Path)>;

// The file FileName of a manifest's frame line, inside Folder: EDefBuildError when it is
// empty, absolute, climbs out with "..", or leads out of Folder through a link.
std::string FrameFilePath(const std::string& Folder, const std::string& FileName);

// Width x Height indices of Picture on Palette under the rules above; Subject (the file)
// and the pixel's position are named when a colour is not in the palette.
std::vector<uint8_t> FrameIndices(const TFramePicture& Picture, const TPCXPalette& Palette,
                                  const std::string& Subject);

// The frame of Width x Height canvas indices, cropped to what is not index 0.
TDefSpriteFrame CroppedFrame(const std::vector<uint8_t>& Canvas, uint32_t Width, uint32_t Height);

// The frame that Picture (the file Subject) gives on a Width x Height canvas with Palette:
// its indices by the rules above, cropped. EDefBuildError for a picture of another size or
// a colour the palette lacks.
TDefSpriteFrame FrameFromPicture(const TFramePicture& Picture, const TPCXPalette& Palette,
                                 uint32_t Width, uint32_t Height, const std::string& Subject);

// The sprite from Folder's manifest and frame files. Raises EDefBuildError for a missing
// manifest, one that does not read (ParseDefManifest), a frame file that is missing,
// unreadable, outside Folder or not of the canvas's size, and a colour that the palette
// lacks.
TDefSprite BuildDefSprite(const std::string& Folder, const TFramePictureReader& Read);

// BuildDefSprite, written to FileName only once the whole sprite is built.
void BuildDefFile(const std::string& Folder, const std::string& FileName,
                  const TFramePictureReader& Read);

} // namespace varnholt

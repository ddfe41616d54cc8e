// A DEF frame as the game shows it, as a QImage: the frame drawn at its place on the
// canvas, over a checkerboard where the game would show what lies behind the sprite.
//
// The game gives the first palette entries of a DEF a meaning of their own, whatever
// colours the file stores for them:
//   0  transparency: nothing is drawn;
//   1  the border of a shadow: a faint translucent black;
//   4  the body of a shadow: a darker translucent black;
//   5  the selection outline, drawn only around a selected creature: transparent here;
//   6  the body of a shadow beneath the selection outline: as 4;
//   7  the border of a shadow beneath the selection outline: as 1.
// Every other index shows its palette colour.
#pragma once

#include "model/sprites/DefFile.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

namespace varnholt {

// The side of a checkerboard square, in canvas pixels.
inline constexpr int kDefCheckerSize = 8;
// The two colours of the checkerboard: the square at the canvas's top left is light.
inline constexpr QRgb kDefCheckerLight = 0xFFFFFFFF;
inline constexpr QRgb kDefCheckerDark = 0xFFCCCCCC;
// How much of what lies behind a shadow shows through it: border and body.
inline constexpr int kDefShadowBorderAlpha = 64;
inline constexpr int kDefShadowBodyAlpha = 128;

// The translucent black (alpha 1-255) or transparency (alpha 0) that the game draws for
// a palette index with a meaning of its own; none for an ordinary colour.
std::optional<QColor> DefSpecialColor(uint8_t Index);

// The colour of the checkerboard at canvas pixel X, Y.
QRgb DefCheckerColor(int X, int Y);

// Width x Height palette indices, row by row, drawn as the game shows them (opaque RGB32).
QImage DefIndicesImage(const std::vector<uint8_t>& Indices, int Width, int Height,
                       const TPCXPalette& Palette);

// Frame drawn at its place on Def's canvas (THMM3DefFile::DrawFrame) as the game shows
// it. Raises EDefError for a canvas that cannot be drawn; a canvas without pixels gives a
// null image.
QImage DefFrameImage(const THMM3DefFile& Def, const TDefFrame& Frame);

} // namespace varnholt

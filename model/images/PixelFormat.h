// Colours and palettes of the game's PCX images, and the colour routines that the
// conversion between 8-bit and 24-bit pixels uses.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace varnholt {

// One colour: red, green, blue, as stored in a palette and in 24-bit pixel data.
struct TPCXColor {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;

    bool operator==(const TPCXColor&) const = default;
};
static_assert(sizeof(TPCXColor) == 3);

using TPCXPalette = std::array<TPCXColor, 256>;
static_assert(sizeof(TPCXPalette) == 768);

// A growable list of colours.
using TPCXColorArray = std::vector<TPCXColor>;

// The colour key: red in the low byte, blue in the high byte.
inline uint32_t ColorKey(TPCXColor C) {
    return uint32_t{C.Red} | uint32_t{C.Green} << 8 | uint32_t{C.Blue} << 16;
}

// 0 when the keys are equal, otherwise -1 or 1 by the order of the keys.
int CompareColors(TPCXColor A, TPCXColor B);
// Index of the first entry equal to C, or -1.
int FindColor(const TPCXColorArray& List, TPCXColor C);
void AddColor(TPCXColorArray& List, TPCXColor C);
// Palette := black, then the first 256 entries of List; List is cut to 256 entries.
void ColorsToPalette(TPCXColorArray& List, TPCXPalette& Palette);
// Index 0..255 of the first entry equal to C, or -1.
int FindPaletteColor(const TPCXPalette& Palette, TPCXColor C);
// Index of the entry nearest to C (smallest squared distance of red, green and blue;
// the lowest index among equally near entries).
int NearestPaletteColor(const TPCXPalette& Palette, TPCXColor C);

// Indexes Count 24-bit pixels (red, green, blue each). The palette receives the first
// 256 distinct colours in order of first appearance, then black. When Indices is given,
// each pixel gets the index of its colour in the palette, or, for a colour that did not
// fit, that of the nearest palette colour. Time grows with the number of pixels; the
// result is that of comparing every colour with every one found before it.
void IndexColors(const uint8_t* Pixels, int64_t Count, TPCXPalette& Palette, uint8_t* Indices);

} // namespace varnholt

// The Windows bitmap file image of a PCX image: BITMAPFILEHEADER, BITMAPINFOHEADER, for
// 8 bits a 256-entry colour table, and the rows bottom-up, each padded with zero bytes to
// a multiple of 4. THMM3PCXImage::WriteBitmap, WriteBitmap8 and WriteBitmap24 write it.
#pragma once

#include "model/images/PixelFormat.h"

#include <array>
#include <cstdint>

namespace varnholt {

struct TRGBQuad {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;

    bool operator==(const TRGBQuad&) const = default;
};
static_assert(sizeof(TRGBQuad) == 4);

using TRGBQuads = std::array<TRGBQuad, 256>;

inline constexpr int kBitmapFileHeaderSize = 14;
inline constexpr int kBitmapInfoHeaderSize = 40;
inline constexpr int kBitmapPelsPerMeter = 3810;

// Zero bytes after a row of W pixels so that the row fills a multiple of 4 bytes.
inline int RowPadding8(int32_t W) {
    return (4 - W % 4) % 4;
}
inline int RowPadding24(int32_t W) {
    return W % 4;
}

// The colour table: entry i is palette entry i with blue and red swapped, reserved 0.
TRGBQuads PaletteToQuads(const TPCXPalette& Palette);
// Index + 1 of the last entry that is not black; 0 when every entry is black.
int CountImportantColors(const TPCXPalette& Palette);

} // namespace varnholt

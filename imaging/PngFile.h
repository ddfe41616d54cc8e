// Reading PNG files, through Qt's reader (libpng), into the two forms the game's pictures
// take, and writing them (model/images/PngWriter.h, included here so that one header serves both):
//
//  - an indexed PNG (colour type 3, bit depth 1, 2, 4 or 8) comes in as palette indices
//    with its own palette, never converted to colours on the way: every pixel keeps its
//    index, the palette its entries (those the file does not define are black);
//  - a greyscale, grey + alpha, RGB or RGBA PNG (1 to 16 bits a sample) comes in as
//    red, green, blue bytes a pixel; of a 16-bit sample the high byte.
//  Both forms also give each pixel's alpha (an alpha channel, or a tRNS chunk) when any
//  pixel is not opaque.
//
// Before Qt sees the file, its structure is checked here: the signature, an IHDR chunk
// first, every chunk complete with a correct CRC, and an IEND chunk; and the size that
// IHDR declares is refused when the picture would take more than kBitmapAllocationLimitMB
// megabytes, so that a hostile header of a few bytes takes no memory.
//
// Errors: EFOpenError when the file cannot be opened; EInvalidGraphic (imaging/BmpFile.h)
// carrying kInvalidPngText, kPngCutShortText, kPngDamagedText or a text that names a
// size too large, for data that is not a PNG or a damaged one; EOutOfMemory.
#pragma once

#include "model/images/BmpFile.h"
#include "model/images/PCXImage.h"
#include "model/images/PngWriter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnholt {

inline constexpr const char* kInvalidPngText = "PNG image is not valid";
inline constexpr const char* kPngCutShortText =
    "PNG image is not valid: the file ends before the image does";
inline constexpr const char* kPngDamagedText =
    "PNG image is not valid: its data is damaged (a checksum does not match)";

// What the IHDR chunk declares.
struct TPngHeader {
    uint32_t Width = 0;
    uint32_t Height = 0;
    int BitDepth = 0;
    int ColourType = 0; // kPngGrey, kPngRgb, kPngIndexed, kPngGreyAlpha, kPngRgba
    bool Interlaced = false;
};

// True when Data starts with the PNG signature.
bool HasPngSignature(const uint8_t* Data, size_t Size);
// The header of a PNG file image: the signature and a whole IHDR chunk first, with a CRC
// that matches and values that PNG allows; none otherwise.
std::optional<TPngHeader> ReadPngHeader(const uint8_t* Data, size_t Size);

// A PNG picture in the form the game's images take: Width x Height pixels, rows from the
// top, no padding.
struct TPngPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    // What the file's header declared (its colour type tells indexed from colour).
    TPngHeader Header;
    // Colour type 3: one index a pixel, and the palette, entries the file's PLTE does not
    // define black; PaletteCount is how many it defines (1 to 256).
    bool Indexed = false;
    std::vector<uint8_t> Indices;
    TPCXPalette Palette{};
    int PaletteCount = 0;
    // Any other colour type: 3 bytes a pixel, red, green, blue.
    std::vector<uint8_t> Rgb;
    // One byte a pixel (255 opaque, 0 fully transparent) when any pixel is not opaque;
    // empty when all are.
    std::vector<uint8_t> Alpha;

    bool Opaque() const { return Alpha.empty(); }
    uint8_t AlphaAt(size_t Pixel) const { return Alpha.empty() ? 255 : Alpha[Pixel]; }
};

// What is said when a picture's transparency is dropped on the way into the game's
// format, for the PNG file FileName.
std::string DroppedTransparencyText(const std::string& FileName);

// Reads the PNG file image in Data (Size bytes).
TPngPicture ReadPng(const uint8_t* Data, size_t Size);
// Reads the whole file.
TPngPicture LoadPngFile(const std::string& FileName);

} // namespace varnholt

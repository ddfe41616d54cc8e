// What is read of a BMP file image without an image library: the headers, where the pixel
// data lies and whether the file holds all of it, and the whole picture for 1, 4 and 8
// bits per pixel, so that the colour table and every pixel's index come in unchanged.
// Pictures of more bits go through Qt's reader (imaging/Bitmap.h).
#pragma once

#include "model/images/PixelFormat.h"
#include "platform/Errors.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnholt {

// The data is not a bitmap that can be read.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* kInvalidBitmapText = "Bitmap image is not valid";
inline constexpr const char* kBitmapCutShortText =
    "Bitmap image is not valid: the file ends before all of its pixels";

// Large pictures are allowed; a header that asks for more megabytes than this is refused.
inline constexpr int kBitmapAllocationLimitMB = 1024;

inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiRle8 = 1;
inline constexpr uint32_t kBiRle4 = 2;
inline constexpr uint32_t kBiBitFields = 3;
inline constexpr uint32_t kBiAlphaBitFields = 6;

struct TBmpHeader {
    int64_t Width;
    int64_t Height; // negative: the rows are stored top-down
    int BitCount;
    // Bits of red, green and blue in a pixel of 16 or 32 bits; 8 where not stated.
    int ChannelBits[3] = {8, 8, 8};
    uint32_t Compression = kBiRgb;
    uint32_t InfoSize = 0;
    uint32_t OffBits = 0;
    uint32_t ClrUsed = 0; // 0: as many colours as the depth allows
};

// The size and depth that a BMP file image declares, if its headers are complete.
std::optional<TBmpHeader> ReadBmpHeader(const uint8_t* Data, size_t Size);

// True when a run-length coded picture declares more pixels than its file can describe,
// as a hostile file of a few bytes may, to make the decoder allocate gigabytes: the codes
// give at most 255 pixels for every two bytes.
bool DeclaresMoreThanItHolds(const TBmpHeader& Header, size_t Size);

// True when the rows of an uncompressed picture run past the end of the file (a file cut
// short, or a hostile header). They start at bfOffBits, or right after the headers, masks
// and colour table when bfOffBits points into those.
bool MissesPixelData(const TBmpHeader& Header, size_t Size);

// A picture of palette indices, one byte a pixel, rows from the top without padding.
struct TIndexedBmpPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TPCXColor> Table; // the file's colour table, 1 to 256 entries
    std::vector<uint8_t> Indices;
};

// The picture of a 1-, 4- or 8-bit file (uncompressed, or run-length coded at 4 and 8
// bits): its colour table is the file's, entry for entry, and every pixel keeps its index.
// Pixels that run-length codes skip get index 0. Raises EInvalidGraphic for a picture that
// cannot be read, with kBitmapCutShortText when the file ends before its colour table or
// its pixels do, and EOutOfMemory.
TIndexedBmpPicture ReadIndexedBmp(const TBmpHeader& Header, const uint8_t* Data, size_t Size);

} // namespace varnholt

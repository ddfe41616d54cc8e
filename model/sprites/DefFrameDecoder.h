// The four encodings of a DEF frame's data (see DefFile.h), decoded into the frame's own
// rectangle of palette indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnholt {

// No encoding stores more than 256 pixels in one byte of data (format 1's longest run is
// 256 pixels in 2 bytes). A frame or a file that claims more pixels than that describes
// rows it does not hold, and is refused before anything of its size is allocated.
inline constexpr uint64_t kMaxDefPixelsPerByte = 256;

// Format 3 stores every row in blocks of this many pixels, each with its own offset.
inline constexpr uint32_t kDefBlockWidth = 32;

// Width x Height indices, row by row from the top, from Size bytes of Data in Encoding
// (0 to 3). A run longer than what is left of its row is cut at the row's end. Raises
// EDefError ("row 3 runs past the frame's data", ...) for data that cannot hold the frame.
std::vector<uint8_t> DecodeDefFrameData(const uint8_t* Data, size_t Size, uint32_t Encoding,
                                        uint32_t Width, uint32_t Height);

} // namespace varnholt

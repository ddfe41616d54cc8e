// The four encodings of a DEF frame's data (see DefFile.h), written from the frame's own
// rectangle of palette indices so that the game's reader reads them back: every index 0
// to 255 can be stored in every encoding, runs are split at their limits (256 pixels in
// encoding 1, 32 in encodings 2 and 3) and encoding 3 starts a new segment at every
// 32-pixel block of a row.
#pragma once

#include <cstdint>
#include <vector>

namespace varnholt {

// The data that follows the frame's 32-byte header: Width x Height indices, row by row,
// in Encoding (0 to 3). Encoding 1 repeats runs of at least three equal indices (except
// 255, its copy code) and copies the rest; encodings 2 and 3 repeat indices 0 to 6 and
// copy the others. Raises EDefError for an unknown encoding and for a frame whose data
// lies beyond the reach of the 16-bit row offsets of encodings 2 and 3.
std::vector<uint8_t> EncodeDefFrameData(const uint8_t* Pixels, uint32_t Width, uint32_t Height,
                                        uint32_t Encoding);

} // namespace varnholt

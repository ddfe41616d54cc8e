// A sprite's frame file that is a 1-, 4- or 8-bit BMP, as the frame export writes them,
// read without an image library: the command line builds a sprite from such frames without
// loading QtGui, which would take longer than the whole build. Any other picture (a PNG,
// a bitmap of more bits) is read through imaging/PictureFile.h.
#pragma once

#include "model/sprites/DefBuild.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace varnholt {

// The picture of FileName when it is a bitmap of palette indices with a width and a height;
// none when it is another kind of file. Raises what the bitmap reader raises for a damaged
// one (model/images/BmpFile.h), and EFOpenError.
std::optional<TFramePicture> ReadIndexedBitmapFrame(const std::string& FileName);
// The same for the file image in Data (Size bytes).
std::optional<TFramePicture> IndexedBitmapFrame(const uint8_t* Data, size_t Size);

} // namespace varnholt

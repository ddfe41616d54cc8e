// The picture files a DEF sprite is built from (model/DefBuild.h), read: a PNG through the
// PNG reader, anything else as a Windows bitmap. Indexed pictures (PNG colour type 3, BMP
// of 1, 4 or 8 bits) come in as their indices with their colour table, the others as
// colours.
#pragma once

#include "model/sprites/DefBuild.h"

#include <string>

namespace varnholt {

// Raises EFOpenError when the file cannot be opened, EInvalidGraphic when it is not a
// readable PNG or bitmap.
TFramePicture ReadFramePicture(const std::string& FileName);

} // namespace varnholt

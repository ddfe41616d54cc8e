// Qt's reader of one picture format over bytes in memory, for the readers that leave a
// kind of file to Qt once they have checked what Qt would take on trust.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace varnholt {

// The picture of Format ("bmp", "png") in Data, read within kBitmapAllocationLimitMB and
// holding none of the caller's bytes. EInvalidGraphic carrying InvalidText when Qt reads
// no picture.
QImage ReadWithQt(const uint8_t* Data, size_t Size, const char* Format, const char* InvalidText);

} // namespace varnholt

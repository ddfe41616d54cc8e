// The hex view of the preview pane: a file's first bytes as lines of an offset, 16 bytes
// in hexadecimal and the same bytes as text.
#pragma once

#include <QString>

#include <string>

namespace varnholt {

inline constexpr int kHexBytesPerLine = 16;

// One line per 16 bytes: the offset in 8 hexadecimal digits, the bytes in hexadecimal (a
// wider gap after the eighth), then the bytes as characters, "." for those that are not
// printable ASCII. The last line is padded so that its characters stand in the column of
// the others; no line break after it.
QString HexDumpText(const std::string& Bytes);

} // namespace varnholt

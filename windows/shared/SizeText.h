// Sizes as the windows show them: the browser's size column, the preview pane's byte counts.
#pragma once

#include <QString>

#include <cstdint>

namespace varnholt {

// The size as decimal digits grouped by three with spaces: 1 234 567.
QString FormatSize(int32_t Size);

} // namespace varnholt

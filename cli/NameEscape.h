// Names from files, printed one to a field of tab-separated output.
#pragma once

#include <string>

namespace varnholt::cli {

// Name with "\" written as "\\" and every byte below 0x20 and 0x7F as "\xNN" (lowercase
// hex), so that tabs and line ends in a name cannot split a line or a field. Other bytes,
// those of 0x80 and above included, stay as they are.
std::string EscapeName(const std::string& Name);

} // namespace varnholt::cli

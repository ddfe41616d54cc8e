// Names from files on the command line's output. A name is raw bytes from a file that may
// have been made to deceive: a newline or tab in it would make one entry look like two, or
// shift the columns. Each is written escaped, so that one record is always one line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace varnholt::cli {

// The bytes with a backslash as "\\" and every byte below 0x20, and 0x7F, as "\xNN" (two
// lowercase hex digits); all other bytes, 8-bit characters included, pass unchanged.
std::string EscapedName(std::string_view Bytes);

// Writes EscapedName(Bytes) to To.
void WriteName(std::FILE* To, std::string_view Bytes);

} // namespace varnholt::cli

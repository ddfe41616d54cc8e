// Names from files written as one line of text. A name is raw bytes from a file that may
// have been made to deceive: a newline or tab in it would make one record look like two,
// or shift the columns. Each is written escaped, and read back to the bytes it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnholt {

// The bytes with a backslash as "\\" and every byte below 0x20, and 0x7F, as "\xNN" (two
// lowercase hex digits); all other bytes, 8-bit characters included, pass unchanged.
std::string EscapedName(std::string_view Bytes);

// The bytes that EscapedName wrote as Text ("\xNN" takes hex digits of either case); none
// for a backslash that starts neither "\\" nor "\x" with two hex digits.
std::optional<std::string> UnescapedName(std::string_view Text);

} // namespace varnholt

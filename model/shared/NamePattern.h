// Shell-style name patterns: "*" any run of bytes, "?" any one byte, "[...]" one byte of a
// set ("[a-c]" ranges, "[!...]" or "[^...]" the bytes outside it), and "\" taking the next
// byte as it is. ASCII letters match in either case; other bytes match only themselves, so
// no locale decides what matches.
#pragma once

#include <string_view>

namespace varnholt {

bool NameMatchesPattern(std::string_view Name, std::string_view Pattern);

} // namespace varnholt

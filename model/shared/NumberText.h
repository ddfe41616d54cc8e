// The conversion of a grid cell's text to a number, shared by the high-score window and
// varnholt-cli: optional leading spaces, an optional sign, then decimal digits, or up to
// 8 hexadecimal digits after "$", "x" or "0x" (letters in either case). The whole text
// must be used, and a decimal value must lie within the signed 32-bit range; a
// hexadecimal one gives its 32-bit pattern.
#pragma once

#include <cstdint>
#include <string_view>

namespace varnholt {

// The value of the hexadecimal digit C (either letter case); -1 for any other character.
int HexDigitValue(char C);

// True and the value when Text converts; false (Value untouched) otherwise.
bool TryStrToInt32(std::string_view Text, int32_t& Value);
// The value of Text, or Default when it does not convert.
int32_t StrToInt32Def(std::string_view Text, int32_t Default);

} // namespace varnholt

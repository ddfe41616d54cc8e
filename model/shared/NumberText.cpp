/*
 * Reads the text from left to right: spaces, a sign, then a prefix that chooses between
 * hexadecimal and decimal. The two branches differ in their limit: hexadecimal is bounded by its
 * digit count, decimal by its value. Value is assigned only just before a successful return.
 */
#include "NumberText.h"

namespace varnholt {

int HexDigitValue(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

bool TryStrToInt32(std::string_view Text, int32_t& Value) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    bool Negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        Negative = Text[i] == '-';
        ++i;
    }
    const std::string_view Rest = Text.substr(i);
    if (Rest.empty())
        return false;

    size_t HexStart = 0;
    // A plain "0" or "07" fits neither prefix form and is read as decimal.
    if (Rest[0] == '$' || Rest[0] == 'x' || Rest[0] == 'X')
        HexStart = 1;
    else if (Rest.size() >= 2 && Rest[0] == '0' && (Rest[1] == 'x' || Rest[1] == 'X'))
        HexStart = 2;

    if (HexStart > 0) {
        const std::string_view Digits = Rest.substr(HexStart);
        // Eight digits fill the 32 bits, and a ninth would shift the first one out. Leading zeros
        // count towards the eight.
        if (Digits.empty() || Digits.size() > 8)
            return false;
        uint32_t Pattern = 0;
        for (char C : Digits) {
            const int D = HexDigitValue(C);
            if (D < 0)
                return false;
            Pattern = Pattern << 4 | static_cast<uint32_t>(D);
        }
        // Unsigned negation wraps modulo 2^32: "-$1" becomes 0xFFFFFFFF, stored as -1.
        if (Negative)
            Pattern = 0u - Pattern;
        Value = static_cast<int32_t>(Pattern);
        return true;
    }

    // Decimal: the magnitude may reach 2^31 for a negative value only.
    const uint64_t Limit = Negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t Magnitude = 0;
    for (char C : Rest) {
        if (C < '0' || C > '9')
            return false;
        Magnitude = Magnitude * 10 + static_cast<uint64_t>(C - '0');
        // Checked after each digit, so Magnitude stays below 2^35 and cannot overflow however long
        // the text is.
        if (Magnitude > Limit)
            return false;
    }
    // For "-2147483648" the low 32 bits of 0 - 2^31 are 0x80000000, the lowest int32_t.
    Value = static_cast<int32_t>(Negative ? 0 - Magnitude : Magnitude);
    return true;
}

int32_t StrToInt32Def(std::string_view Text, int32_t Default) {
    int32_t Value = Default;
    return TryStrToInt32(Text, Value) ? Value : Default;
}

} // namespace varnholt

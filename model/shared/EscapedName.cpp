/*
 * Converts names byte by byte in both directions. Because a backslash is itself doubled, every
 * backslash in escaped text starts an escape, and the reader never has to guess whether one was
 * part of the name.
 */
#include "EscapedName.h"

#include "model/shared/NumberText.h"

namespace varnholt {

std::string EscapedName(std::string_view Bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string Text;
    Text.reserve(Bytes.size());
    for (const char C : Bytes) {
        // Where plain char is signed, byte 0xE9 would be negative, pass the test for control bytes
        // and index kHex out of range.
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte == '\\') {
            Text += "\\\\";
        } else if (Byte < 0x20 || Byte == 0x7F) {
            Text += "\\x";
            Text += kHex[Byte >> 4];
            Text += kHex[Byte & 0x0F];
        } else {
            Text += C;
        }
    }
    return Text;
}

std::optional<std::string> UnescapedName(std::string_view Text) {
    std::string Bytes;
    Bytes.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\\') {
            Bytes += Text[i];
        } else if (i + 1 < Text.size() && Text[i + 1] == '\\') {
            Bytes += '\\';
            ++i;
        } else if (i + 3 < Text.size() && Text[i + 1] == 'x' && HexDigitValue(Text[i + 2]) >= 0 &&
                   HexDigitValue(Text[i + 3]) >= 0) {
            Bytes +=
                static_cast<char>(HexDigitValue(Text[i + 2]) * 16 + HexDigitValue(Text[i + 3]));
            // With the loop's own ++i this passes all four characters: "\x0a" gives 0 * 16 + 10 =
            // 10, a newline.
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return Bytes;
}

} // namespace varnholt

#include "OutputText.h"

namespace varnholt::cli {

std::string EscapedName(std::string_view Bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string Text;
    Text.reserve(Bytes.size());
    for (const char C : Bytes) {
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

void WriteName(std::FILE* To, std::string_view Bytes) {
    const std::string Text = EscapedName(Bytes);
    std::fwrite(Text.data(), 1, Text.size(), To);
}

} // namespace varnholt::cli

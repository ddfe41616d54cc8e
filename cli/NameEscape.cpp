#include "NameEscape.h"

namespace varnholt::cli {

std::string EscapeName(const std::string& Name) {
    static const char kHex[] = "0123456789abcdef";
    std::string Out;
    Out.reserve(Name.size());
    for (const char C : Name) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte == '\\') {
            Out += "\\\\";
        } else if (Byte < 0x20 || Byte == 0x7F) {
            Out += "\\x";
            Out += kHex[Byte >> 4];
            Out += kHex[Byte & 15];
        } else {
            Out += C;
        }
    }
    return Out;
}

} // namespace varnholt::cli

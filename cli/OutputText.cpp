#include "OutputText.h"

#include "model/shared/EscapedName.h"

namespace varnholt::cli {

std::string EscapedName(std::string_view Bytes) {
    return varnholt::EscapedName(Bytes);
}

void WriteName(std::FILE* To, std::string_view Bytes) {
    const std::string Text = EscapedName(Bytes);
    std::fwrite(Text.data(), 1, Text.size(), To);
}

} // namespace varnholt::cli

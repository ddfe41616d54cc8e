// Letter case as the archives' names know it: only the ASCII letters have two cases, and
// every other byte is only itself, so that no locale decides what a name equals.
#pragma once

#include <cstddef>
#include <string_view>

namespace varnholt {

inline char LowerAscii(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C + ('a' - 'A')) : C;
}

inline char UpperAscii(char C) {
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - ('a' - 'A')) : C;
}

// Compared byte by byte, without copies: an archive may hold 10,000 names to go through.
inline bool SameIgnoringAsciiCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (LowerAscii(A[i]) != LowerAscii(B[i]))
            return false;
    return true;
}

} // namespace varnholt

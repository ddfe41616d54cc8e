/*
 * Writes length-prefixed strings and edits name fields in place; the name routines are bounded by
 * N alone, so a field needs no terminating NUL, and one without a match stays unchanged.
 */
#include "FileRoutines.h"

namespace varnholt {

void WriteLenString(TStream& Stream, const std::string& Text) {
    Stream.WriteInt32(static_cast<int32_t>(Text.size()));
    if (!Text.empty())
        Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

void NulToDot(char* Name, int N) {
    for (int i = 0; i < N; ++i)
        if (Name[i] == '\0') {
            Name[i] = '.';
            return;
        }
}

void DotToNul(char* Name, int N) {
    for (int i = 0; i < N; ++i)
        if (Name[i] == '.') {
            Name[i] = '\0';
            return;
        }
}

void TrimAfterExtension(char* Name, int N) {
    for (int i = 0; i < N; ++i)
        if (Name[i] == '.') {
            // The dot and three bytes stay: in "A.TEXT" with N = 6 the dot is at 1, so only index
            // 5 is cleared.
            for (int j = i + 4; j < N; ++j)
                Name[j] = '\0';
            return;
        }
}

} // namespace varnholt

// Outside text as a grid cell (or a number argument of varnholt-cli hiscore-set): the
// conversion never reads past the text, and a value it accepts in decimal is the same
// value when written back and read again.
#include "model/shared/NumberText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace varnholt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    int32_t Value = 0;
    if (!TryStrToInt32(Text, Value))
        return 0;
    int32_t Again = 0;
    if (!TryStrToInt32(std::to_string(Value), Again) || Again != Value)
        std::abort();
    return 0;
}

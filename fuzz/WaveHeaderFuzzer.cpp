// Outside bytes as a WAV sound's header. A header that reads describes samples that lie
// within the bytes, and a duration that is a finite number of seconds, never negative.
#include "model/datafiles/WaveHeader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace varnholt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream Stream;
    Stream.WriteBuffer(Data, static_cast<int64_t>(Size));
    TWaveInfo Info;
    try {
        Info = ReadWaveInfo(Stream);
    } catch (const EWaveError&) {
        return 0;
    }
    const auto Length = static_cast<int64_t>(Size);
    if (Info.DataOffset < 0 || Info.DataSize < 0 || Info.DataOffset > Length ||
        Info.DataSize > Length - Info.DataOffset)
        std::abort();
    const double Seconds = Info.Seconds();
    if (!std::isfinite(Seconds) || Seconds < 0)
        std::abort();
    return 0;
}

// The header of a WAV sound (RIFF): the "fmt " chunk that says how the samples are stored
// and the "data" chunk that holds them. Only the chunk headers and the format are read;
// every size is checked against the stream, so that a damaged header gives a message and
// never a read beyond the file.
#pragma once

#include "platform/Errors.h"
#include "platform/Streams.h"

#include <cstdint>
#include <string>

namespace varnholt {

// A stream that is not a WAV sound or whose header is damaged.
class EWaveError : public Exception {
public:
    using Exception::Exception;
};

struct TWaveInfo {
    static constexpr uint16_t kPcm = 1;

    uint16_t FormatTag = 0; // kPcm for plain samples
    uint16_t Channels = 0;
    uint32_t SampleRate = 0; // frames a second
    uint32_t ByteRate = 0;   // bytes a second, as the format chunk states it
    uint16_t BlockAlign = 0; // bytes of one frame
    uint16_t BitsPerSample = 0;
    int64_t DataOffset = 0; // where the samples begin
    int64_t DataSize = 0;   // the bytes of samples the stream holds
    bool CutShort = false;  // the data chunk claims more bytes than the stream holds

    // How long the samples the stream holds play, in seconds.
    double Seconds() const;
};

// Reads the header from the stream's start. Chunks other than "fmt " and "data" are
// passed over; a data chunk that runs past the end counts the bytes that are there.
// EWaveError when the stream does not begin with "RIFF" and "WAVE", when a chunk before
// the samples runs past the end, when the format chunk is missing, too short or states no
// channels, rate or frame size, or when there is no data chunk.
TWaveInfo ReadWaveInfo(TStream& Stream);

} // namespace varnholt

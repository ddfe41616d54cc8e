/*
 * Walks the chunks of a RIFF stream from offset 12 until it meets the samples, and gathers their
 * format and position in a TWaveInfo. ReadFormat refuses the zero values that Seconds would
 * otherwise divide by, so the playing time can be asked of whatever ReadWaveInfo returns. Failures
 * leave as EWaveError.
 */
#include "WaveHeader.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace varnholt {

namespace {

constexpr int64_t kRiffHeaderSize = 12; // "RIFF", the size of the rest, "WAVE"
constexpr int64_t kChunkHeaderSize = 8; // the id and the size of the chunk's body
constexpr uint32_t kFormatSize = 16;    // the fields every format chunk holds

bool HasId(const uint8_t* Bytes, const char* Id) {
    return std::memcmp(Bytes, Id, 4) == 0;
}

// The id as text for a message: its printable characters, others as "?".
std::string IdText(const uint8_t* Id) {
    std::string Text;
    for (int i = 0; i < 4; ++i)
        Text += Id[i] >= 0x20 && Id[i] < 0x7F ? static_cast<char>(Id[i]) : '?';
    return Text;
}

// Being noreturn, it may end ReadWaveInfo in place of a return statement.
[[noreturn]] void Damaged(const std::string& Why) {
    throw EWaveError("The WAV sound is damaged: " + Why + ".");
}

// Reads just the 16 common bytes, also when the chunk is longer. The caller has checked that the
// chunk claims at least that many.
void ReadFormat(TStream& Stream, int64_t Pos, TWaveInfo& Info) {
    uint8_t Format[kFormatSize];
    if (Stream.ReadAt(Pos, Format, kFormatSize) != kFormatSize)
        Damaged("its format chunk is cut short");
    Info.FormatTag = ReadUInt16LE(Format);
    Info.Channels = ReadUInt16LE(Format + 2);
    Info.SampleRate = ReadUInt32LE(Format + 4);
    Info.ByteRate = ReadUInt32LE(Format + 8);
    Info.BlockAlign = ReadUInt16LE(Format + 12);
    Info.BitsPerSample = ReadUInt16LE(Format + 14);
    if (Info.Channels == 0 || Info.SampleRate == 0 || Info.BlockAlign == 0)
        Damaged("its format chunk states no channels, sample rate or frame size");
    if (Info.FormatTag != TWaveInfo::kPcm && Info.ByteRate == 0)
        Damaged("its format chunk states no byte rate");
}

} // namespace

// The integer division drops a partial frame: 176402 bytes at 4 bytes a frame are 44100 frames,
// one second at a rate of 44100.
double TWaveInfo::Seconds() const {
    // Plain samples count whole frames; a packed format plays at its stated byte rate.
    if (FormatTag == kPcm)
        return static_cast<double>(DataSize / BlockAlign) / SampleRate;
    return ByteRate == 0 ? 0.0 : static_cast<double>(DataSize) / ByteRate;
}

TWaveInfo ReadWaveInfo(TStream& Stream) {
    const int64_t Size = Stream.Size();
    uint8_t Riff[kRiffHeaderSize];
    if (Stream.ReadAt(0, Riff, kRiffHeaderSize) != kRiffHeaderSize || !HasId(Riff, "RIFF") ||
        !HasId(Riff + 8, "WAVE"))
        throw EWaveError("The file is not a WAV sound: it does not begin with RIFF and WAVE.");

    TWaveInfo Info;
    bool HasFormat = false;
    int64_t Pos = kRiffHeaderSize;
    while (Pos + kChunkHeaderSize <= Size) {
        uint8_t Chunk[kChunkHeaderSize];
        if (Stream.ReadAt(Pos, Chunk, kChunkHeaderSize) != kChunkHeaderSize)
            break;
        const int64_t Body = Pos + kChunkHeaderSize;
        const int64_t BodySize = ReadUInt32LE(Chunk + 4);
        // Samples count only once a format is known; a data chunk ahead of the format is stepped
        // over like other chunks. This test stands before the length check below, so that
        // cut-short samples are accepted while other chunks must fit.
        if (HasId(Chunk, "data") && HasFormat) {
            Info.DataOffset = Body;
            Info.DataSize = std::min(BodySize, Size - Body);
            Info.CutShort = BodySize > Size - Body;
            return Info;
        }
        if (BodySize > Size - Body)
            Damaged("its chunk \"" + IdText(Chunk) + "\" runs past the end of the file");
        if (HasId(Chunk, "fmt ")) {
            if (BodySize < kFormatSize)
                Damaged("its format chunk is too short");
            ReadFormat(Stream, Body, Info);
            HasFormat = true;
        }
        // A body of 5 bytes at offset 20 is followed by one filler byte, so the next chunk begins
        // at 26. Without the filler the next id would be read one byte off.
        Pos = Body + BodySize + (BodySize & 1); // chunks begin on even offsets
    }
    if (!HasFormat)
        Damaged("it has no format chunk");
    Damaged("it has no data chunk");
}

} // namespace varnholt

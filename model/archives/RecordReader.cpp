/*
 * Hands out pointers into one block buffer and refills it when fewer bytes than a record remain. A
 * pointer from Next therefore holds only until a later call refills the block.
 */
#include "RecordReader.h"

#include <algorithm>

namespace varnholt {

TRecordReader::TRecordReader(TStream& Stream, int RecordSize, int64_t MaxRecords)
    : FStream(Stream), FRecordSize(RecordSize), FLeft(std::max<int64_t>(MaxRecords, 0)) {}

uint8_t* TRecordReader::Next() {
    const auto Size = static_cast<size_t>(FRecordSize);
    if (FUsed + Size > FFilled) {
        if (FLeft <= 0)
            return nullptr;
        // A block of whole records; never more than the stream could hold.
        constexpr int64_t BlockBytes = 256 * 1024;
        // For 48-byte records a full block is 262144 / 48 = 5461 records.
        const int64_t Records = std::min(FLeft, std::max<int64_t>(BlockBytes / FRecordSize, 1));
        FBlock.resize(static_cast<size_t>(Records) * Size);
        const int64_t Got = FStream.Read(FBlock.data(), static_cast<int64_t>(FBlock.size()));
        FFilled = static_cast<size_t>(std::max<int64_t>(Got, 0));
        FUsed = 0;
        // A short read ends the input, but whole records it brought are still returned.
        FLeft = Got == static_cast<int64_t>(FBlock.size()) ? FLeft - Records : 0;
        if (FFilled < Size)
            return nullptr;
    }
    uint8_t* Record = FBlock.data() + FUsed;
    FUsed += Size;
    return Record;
}

} // namespace varnholt

// Reads the fixed-size records of an archive directory one after another, a block at a time,
// so that a directory of thousands of records costs a few reads, not one each.
#pragma once

#include "platform/Streams.h"

#include <cstdint>
#include <vector>

namespace varnholt {

class TRecordReader {
public:
    // At most MaxRecords records of RecordSize bytes from the stream's position on.
    TRecordReader(TStream& Stream, int RecordSize, int64_t MaxRecords);

    // The next record (its bytes may be changed in place), or nullptr once the records are
    // all read or the stream ends: a record cut short by the end is not returned.
    uint8_t* Next();

private:
    TStream& FStream;
    int FRecordSize;
    int64_t FLeft;
    std::vector<uint8_t> FBlock;
    size_t FUsed = 0;
    size_t FFilled = 0;
};

} // namespace varnholt

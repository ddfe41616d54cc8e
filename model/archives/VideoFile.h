// VID video archives: a count, 44-byte directory records (name as stored, offset) and
// the entries' data, uncompressed. Sizes follow from consecutive offsets; the last entry
// runs to the end of the archive.
#pragma once

#include "model/archives/CustomArchive.h"

namespace varnholt {

class THMM3VideoFile : public THMM3CustomArchive {
public:
    static std::unique_ptr<THMM3CustomArchive> Create();

protected:
    TDirectory ReadDirectory(TStream& Stream, int64_t Start, TJob& Job) override;
    int64_t RecordSize() const override { return 44; }
    void EncodeRecord(const THMM3ArchiveEntry& Entry, uint8_t* Record) const override;
};

} // namespace varnholt

// SND sound archives: a count, 48-byte directory records (name with its first "."
// stored as NUL, offset, size) and the entries' data, uncompressed.
#pragma once

#include "model/archives/CustomArchive.h"

namespace varnholt {

class THMM3SoundFile : public THMM3CustomArchive {
public:
    static std::unique_ptr<THMM3CustomArchive> Create();
    // The record keeps the first dot as the end of the name: a name needs one.
    TEntryLimits EntryLimits() const override {
        return {"an SND archive", THMM3ArchiveEntry::NameSize - 1, -1, true, INT32_MAX, false};
    }

protected:
    TDirectory ReadDirectory(TStream& Stream, int64_t Start, TJob& Job) override;
    int64_t RecordSize() const override { return 48; }
    void EncodeRecord(const THMM3ArchiveEntry& Entry, uint8_t* Record) const override;
};

} // namespace varnholt

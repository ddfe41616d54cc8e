// LOD data archives: the magic "LOD\0", a 92-byte header, 32-byte directory records and
// the entries' data, each stored as is or as one zlib stream.
#pragma once

#include "model/archives/CustomArchive.h"
#include "model/shared/Compression.h"

#include <array>

namespace varnholt {

class THMM3DataFile : public THMM3CustomArchive {
public:
    static constexpr int32_t Magic = 0x00444F4C; // "LOD" and NUL

    static std::unique_ptr<THMM3CustomArchive> Create();

    // Header fields kept as read and written back unchanged.
    std::array<uint8_t, 4> HeaderValue{};
    std::array<uint8_t, 80> HeaderBlock{};

    void SaveInfoToStream(TStream& Stream) override;
    // 15-byte names with at most three characters after the first dot; as many entries as
    // the game's own directory holds.
    TEntryLimits EntryLimits() const override {
        return {"a LOD archive", 15, 3, false, 10000, true};
    }

protected:
    TDirectory ReadDirectory(TStream& Stream, int64_t Start, TJob& Job) override;
    bool UnpackEntry(TStream& Stream, int64_t Start, const THMM3ArchiveEntry& Entry,
                     const std::string& Path, bool ReportFailures, TEntryWorker& Worker) override;
    bool EntryDataMatches(TStream& Stream, int64_t Start, const THMM3ArchiveEntry& Entry,
                          const uint8_t* Expected, TEntryWorker& Worker) override;
    int64_t StoredSize(const THMM3ArchiveEntry& Entry) const override {
        return Entry.PackedSize > 0 ? Entry.PackedSize : Entry.Size;
    }
    int64_t HeaderSize() const override { return 92; }
    int64_t RecordSize() const override { return 32; }
    void WriteHeader(TStream& Stream, int32_t Count) override;
    bool PacksEntry(const THMM3ArchiveEntry& Entry) const override { return Entry.PackedSize > 0; }
    void PackEntryData(const uint8_t* Data, int64_t Size, std::vector<uint8_t>& Packed,
                       TEntryWorker& Worker) override;
    void EncodeRecord(const THMM3ArchiveEntry& Entry, uint8_t* Record) const override;

private:
    // Inflates the entry's packed data (read into Input) into Sink, at most Size bytes;
    // returns true when the data is whole. Raises EZDecompressionError for invalid data.
    bool InflateEntry(TStream& Stream, int64_t Start, const THMM3ArchiveEntry& Entry,
                      std::vector<uint8_t>& Input, TBoundedInflater& Inflater,
                      TBoundedInflater::TSink Sink);
};

} // namespace varnholt

/*
 * Translates between VID directory records and entries. The format stores no sizes, so reading
 * derives each one from the offset that follows, and writing leaves Size out.
 */
#include "VideoFile.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace varnholt {

namespace {
// Sizes derived from hostile offsets may not fit 32 bits; they keep their sign.
int32_t SaturatedSize(int64_t Size) {
    // For example, 2000000000 - (-2000000000) = 4000000000 becomes 2147483647 instead of wrapping
    // to a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(Size, INT32_MIN, INT32_MAX));
}
} // namespace

std::unique_ptr<THMM3CustomArchive> THMM3VideoFile::Create() {
    return std::make_unique<THMM3VideoFile>();
}

THMM3CustomArchive::TDirectory THMM3VideoFile::ReadDirectory(TStream& Stream, int64_t Start,
                                                             TJob& Job) {
    if (!HasBytes(Stream, Start, 4))
        return {"The file is shorter than 4 bytes, too short for a VID archive.", 0};
    const int64_t Length = Stream.Size() - Start;
    const int32_t Count = ReadInt32(Stream);
    if (Count < 0)
        return {"The file begins with a negative entry count, so it is not a VID archive.", 0};
    // The directory read reports one more step than there are records.
    const int32_t HeaderTotal = SaturatedSize(static_cast<int64_t>(Count) + 1);
    THMM3ArchiveEntry* Previous = nullptr;
    ReadRecords(
        Stream, Count, HeaderTotal, Job, [&Previous](uint8_t* Record, THMM3ArchiveEntry& Entry) {
            std::memcpy(Entry.Name, Record, THMM3ArchiveEntry::NameSize);
            std::memcpy(Entry.RecordName, Record, THMM3ArchiveEntry::NameSize);
            Entry.PackedSize = 0;
            const int32_t Offset = ReadInt32LE(Record + 40);
            // Each record completes the one before it: offsets 100 and 350 give the first entry
            // 250 bytes. An offset lower than its predecessor gives a negative size. Previous
            // needs the entries to stay in place while the records are read.
            if (Previous != nullptr)
                Previous->Size = SaturatedSize(static_cast<int64_t>(Offset) - Previous->Offset);
            Entry.Offset = Offset;
            Previous = &Entry;
        });
    // No record follows the last one, so the length from Start closes it; an empty directory
    // leaves Previous null.
    if (Previous != nullptr)
        Previous->Size = SaturatedSize(Length - Previous->Offset);
    return {nullptr, Count};
}

void THMM3VideoFile::EncodeRecord(const THMM3ArchiveEntry& Entry, uint8_t* Record) const {
    std::memcpy(Record, Entry.KeepsRecord ? Entry.RecordName : Entry.Name,
                THMM3ArchiveEntry::NameSize);
    // Sizes read back correctly only if the data lies in list order without gaps.
    WriteInt32LE(Record + 40, Entry.Offset);
}

} // namespace varnholt

/*
 * Translates between SND directory records and entries, in both directions. Reading keeps each
 * name twice, as stored and in dotted form, so that writing can repeat the stored bytes for an
 * entry that still has its old name.
 */
#include "SoundFile.h"

#include "model/shared/FileRoutines.h"
#include "platform/ByteOrder.h"

#include <cstring>

namespace varnholt {

std::unique_ptr<THMM3CustomArchive> THMM3SoundFile::Create() {
    return std::make_unique<THMM3SoundFile>();
}

THMM3CustomArchive::TDirectory THMM3SoundFile::ReadDirectory(TStream& Stream, int64_t Start,
                                                             TJob& Job) {
    if (!HasBytes(Stream, Start, 4))
        return {"The file is shorter than 4 bytes, too short for an SND archive.", 0};
    const int32_t Count = ReadInt32(Stream);
    if (Count < 0)
        return {"The file begins with a negative entry count, so it is not an SND archive.", 0};
    ReadRecords(Stream, Count, Count, Job, [](uint8_t* Record, THMM3ArchiveEntry& Entry) {
        // Must come before NulToDot, which alters the record in place and would lose the stored
        // form.
        std::memcpy(Entry.RecordName, Record, THMM3ArchiveEntry::NameSize);
        NulToDot(reinterpret_cast<char*>(Record), THMM3ArchiveEntry::NameSize);
        std::memcpy(Entry.Name, Record, THMM3ArchiveEntry::NameSize);
        Entry.PackedSize = 0;
        Entry.Offset = ReadInt32LE(Record + 40);
        Entry.Size = ReadInt32LE(Record + 44);
    });
    return {nullptr, Count};
}

void THMM3SoundFile::EncodeRecord(const THMM3ArchiveEntry& Entry, uint8_t* Record) const {
    // Copying the raw field also preserves whatever bytes followed the name; a renamed entry has
    // KeepsRecord false and is encoded from Name.
    if (Entry.KeepsRecord) {
        std::memcpy(Record, Entry.RecordName, THMM3ArchiveEntry::NameSize);
    } else {
        std::memcpy(Record, Entry.Name, THMM3ArchiveEntry::NameSize);
        DotToNul(reinterpret_cast<char*>(Record), THMM3ArchiveEntry::NameSize);
    }
    WriteInt32LE(Record + 40, Entry.Offset);
    WriteInt32LE(Record + 44, Entry.Size);
}

} // namespace varnholt

/*
 * Reads and writes the LOD form of an archive by filling in the steps that the base class leaves
 * to each format. Loading checks the header, keeps its opaque bytes in the object and decodes the
 * records; unpacking and comparing then both run an entry through InflateEntry, differing only in
 * the sink that receives the bytes. Entries with no packed size go to the base class's plain
 * handling instead. Saving reverses the same layout, so the offsets in ReadDirectory must agree
 * with those in WriteHeader and EncodeRecord.
 */
#include "DataFile.h"

#include "model/shared/EntryFile.h"
#include "model/shared/FileRoutines.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace varnholt {

namespace {
constexpr int kNameFieldSize = 16;
} // namespace

std::unique_ptr<THMM3CustomArchive> THMM3DataFile::Create() {
    return std::make_unique<THMM3DataFile>();
}

// Only the first 8 bytes are required: a file of exactly 8 bytes with the right magic passes with
// a count of 0.
THMM3CustomArchive::TDirectory THMM3DataFile::ReadDirectory(TStream& Stream, int64_t Start,
                                                            TJob& Job) {
    if (!HasBytes(Stream, Start, 8))
        return {"The file is shorter than 8 bytes, too short for a LOD archive.", 0};
    if (ReadInt32(Stream) != Magic)
        return {"The file does not begin with \"LOD\" and a zero byte, so it is not a LOD "
                "archive.",
                0};
    // The magic is already consumed, so offsets here are 4 less than in the file: 4 bytes of
    // HeaderValue, the count at 4, then 80 bytes of HeaderBlock, 88 in all.
    uint8_t Header[88] = {}; // a header cut short reads as zeros
    Stream.Read(Header, sizeof Header);
    const int32_t Count = ReadInt32LE(Header + 4);
    if (Count < 0)
        return {"The file's header holds a negative entry count, so it is not a LOD archive.", 0};
    // Copied only after the last check, so a refused file leaves the previous header fields in
    // place.
    std::memcpy(HeaderValue.data(), Header, HeaderValue.size());
    std::memcpy(HeaderBlock.data(), Header + 8, HeaderBlock.size());

    ReadRecords(Stream, Count, Count, Job, [](uint8_t* Record, THMM3ArchiveEntry& Entry) {
        // The raw name must be saved before TrimAfterExtension edits the record in place;
        // EncodeRecord writes it back for entries that keep their record.
        std::memcpy(Entry.RecordName, Record, kNameFieldSize);
        std::memcpy(Entry.RecordSpare, Record + 24, sizeof Entry.RecordSpare);
        TrimAfterExtension(reinterpret_cast<char*>(Record), kNameFieldSize);
        std::memcpy(Entry.Name, Record, kNameFieldSize);
        Entry.PackedSize = ReadInt32LE(Record + 28);
        Entry.Size = ReadInt32LE(Record + 20);
        Entry.Offset = ReadInt32LE(Record + 16);
    });
    return {nullptr, Count};
}

bool THMM3DataFile::UnpackEntry(TStream& Stream, int64_t Start, const THMM3ArchiveEntry& Entry,
                                const std::string& Path, bool ReportFailures,
                                TEntryWorker& Worker) {
    if (Entry.PackedSize <= 0)
        return THMM3CustomArchive::UnpackEntry(Stream, Start, Entry, Path, ReportFailures, Worker);
    TEntryFileWriter File(Path, ReportFailures);
    bool Whole = false;
    try {
        Whole = InflateEntry(Stream, Start, Entry, Worker.Buffer, Worker.Inflater,
                             [&File, &Worker](const uint8_t* Data, int64_t Count) {
                                 Worker.CheckCancelled(); // every 256 KB of a large entry
                                 File.Append(Data, Count);
                             });
    } catch (const EZDecompressionError&) {
        // Invalid data drops the partly written output before the error travels on.
        File.Discard();
        throw;
    }
    File.Finish(Entry.Size, Worker.Written);
    return Whole;
}

bool THMM3DataFile::EntryDataMatches(TStream& Stream, int64_t Start, const THMM3ArchiveEntry& Entry,
                                     const uint8_t* Expected, TEntryWorker& Worker) {
    if (Entry.PackedSize <= 0)
        return THMM3CustomArchive::EntryDataMatches(Stream, Start, Entry, Expected, Worker);
    // InflateEntry hands over at most Entry.Size bytes, which keeps Expected + At inside the
    // caller's buffer. With no Expected, the result tells only whether the data is whole.
    bool Same = true;
    int64_t At = 0;
    auto Compare = [&](const uint8_t* Data, int64_t Count) {
        Same = Same && (Expected == nullptr || std::memcmp(Expected + At, Data, Count) == 0);
        At += Count;
    };
    try {
        // Same must stay the right-hand operand, since the sink sets it while InflateEntry runs.
        return InflateEntry(Stream, Start, Entry, Worker.Scratch, Worker.Inflater, Compare) && Same;
    } catch (const EZDecompressionError&) {
        return false;
    }
}

bool THMM3DataFile::InflateEntry(TStream& Stream, int64_t Start, const THMM3ArchiveEntry& Entry,
                                 std::vector<uint8_t>& Input, TBoundedInflater& Inflater,
                                 TBoundedInflater::TSink Sink) {
    const int64_t Pos = Start + Entry.Offset;
    const TSpan Span = AvailableSpan(Start, Pos, Entry.PackedSize);
    Input.resize(static_cast<size_t>(Span.Count));
    const int64_t Got = Stream.ReadAt(Span.Pos, Input.data(), Span.Count);
    Inflater.Begin(Entry.Size, std::move(Sink));
    // Missing bytes before the archive's start are zeros, which no zlib stream begins with.
    static const uint8_t Zeros[4096] = {};
    bool More = true;
    // With Start 1000 and Offset -5000, Pos is -4000 and the span begins at 1000, so 5000 zeros
    // are due: one feed of 4096, then one of 904. A false return from Feed ends the feeding early.
    for (int64_t Left = Span.Pos - Pos; More && Left > 0; Left -= sizeof Zeros)
        More = Inflater.Feed(Zeros, std::min<int64_t>(Left, sizeof Zeros));
    if (More)
        Inflater.Feed(Input.data(), Got);
    // Whole: every packed byte present, and one stream that ends at exactly the entry's size.
    return Span.Pos == Pos && Got == Entry.PackedSize && Inflater.Ended() &&
           Inflater.Inflated() == Entry.Size;
}

// Writes 4 + 4 + 4 + 80 bytes, which must add up to HeaderSize.
void THMM3DataFile::WriteHeader(TStream& Stream, int32_t Count) {
    Stream.WriteInt32(Magic);
    Stream.WriteBuffer(HeaderValue.data(), HeaderValue.size());
    Stream.WriteInt32(Count);
    Stream.WriteBuffer(HeaderBlock.data(), HeaderBlock.size());
}

void THMM3DataFile::PackEntryData(const uint8_t* Data, int64_t Size, std::vector<uint8_t>& Packed,
                                  TEntryWorker& Worker) {
    Worker.Deflater.Compress(Data, Size, Packed, Worker.Job);
}

void THMM3DataFile::EncodeRecord(const THMM3ArchiveEntry& Entry, uint8_t* Record) const {
    // A kept record gets its untrimmed name field and spare bytes back; otherwise the spare bytes
    // stay zero, as the record arrives zeroed.
    std::memcpy(Record, Entry.KeepsRecord ? Entry.RecordName : Entry.Name, kNameFieldSize);
    if (Entry.KeepsRecord)
        std::memcpy(Record + 24, Entry.RecordSpare, sizeof Entry.RecordSpare);
    WriteInt32LE(Record + 16, Entry.Offset);
    WriteInt32LE(Record + 20, Entry.Size);
    WriteInt32LE(Record + 28, Entry.PackedSize);
}

void THMM3DataFile::SaveInfoToStream(TStream& Stream) {
    THMM3CustomArchive::SaveInfoToStream(Stream);
    Stream.WriteBuffer(HeaderValue.data(), HeaderValue.size());
    Stream.WriteBuffer(HeaderBlock.data(), HeaderBlock.size());
}

} // namespace varnholt

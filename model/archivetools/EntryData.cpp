/*
 * Reads entry data straight from an archive file, using the offsets and sizes of a directory read
 * earlier. Reading is lenient: what the file lacks becomes zeros, so that damaged entries still
 * give a buffer of the expected size. Fault is the strict counterpart, which names the first thing
 * wrong with an entry. Both get the stored bytes through ReadStored and inflate them with the
 * caller's buffers.
 */
#include "EntryData.h"

#include "model/FileKind.h"
#include "model/archives/DataFile.h"

#include <algorithm>
#include <cstring>

namespace varnholt {

// The file size is taken once, here, so the file must not change its length while the reader is in
// use.
TEntryDataReader::TEntryDataReader(const THMM3CustomArchive& Archive, TFileStream& File)
    : FFile(File), FFileSize(File.Size()),
      FPacks(dynamic_cast<const THMM3DataFile*>(&Archive) != nullptr) {}

bool TEntryDataReader::InsideFile(const THMM3ArchiveEntry& Entry) const {
    const int64_t Stored = StoredSize(Entry);
    // Stored has 64 bits, so the sum cannot wrap around. Data that ends exactly at the end of the
    // file is inside.
    return Entry.Offset >= 0 && Stored >= 0 && Entry.Offset + Stored <= FFileSize;
}

void TEntryDataReader::ReadStored(const THMM3ArchiveEntry& Entry, std::vector<uint8_t>& Out) {
    const int64_t Stored = std::max<int64_t>(StoredSize(Entry), 0);
    Out.assign(static_cast<size_t>(Stored), 0);
    const int64_t First = std::max<int64_t>(Entry.Offset, 0);
    // In a file of 100 bytes, an entry at offset 90 with 30 stored bytes gets 10 bytes from the
    // file and 20 zeros. At offset -5 with 20 stored bytes, the 15 bytes read go to Out from index
    // 5 on.
    const int64_t Last = std::min<int64_t>(int64_t{Entry.Offset} + Stored, FFileSize);
    if (Last > First)
        FFile.ReadAt(First, Out.data() + (First - Entry.Offset), Last - First);
}

void TEntryDataReader::ReadContent(const THMM3ArchiveEntry& Entry, TEntryDataBuffers& Buffers) {
    const auto Size = static_cast<size_t>(std::max<int32_t>(Entry.Size, 0));
    if (!IsPacked(Entry)) {
        ReadStored(Entry, Buffers.Content);
        Buffers.Content.resize(Size, 0);
        return;
    }
    ReadStored(Entry, Buffers.Stored);
    Buffers.Content.assign(Size, 0);
    size_t At = 0;
    // The copy has no bound of its own and relies on the Size given to Begin. When the stream
    // gives fewer bytes, the rest of Content stays zero.
    Buffers.Inflater.Begin(static_cast<int64_t>(Size), [&](const uint8_t* Data, int64_t Count) {
        std::memcpy(Buffers.Content.data() + At, Data, static_cast<size_t>(Count));
        At += static_cast<size_t>(Count);
    });
    Buffers.Inflater.Feed(Buffers.Stored.data(), static_cast<int64_t>(Buffers.Stored.size()));
}

std::string TEntryDataReader::Fault(const THMM3ArchiveEntry& Entry, TEntryDataBuffers& Buffers) {
    // Tested before the position, because a negative size would otherwise be reported as data
    // outside the file.
    if (Entry.Size < 0)
        return "size is negative (" + std::to_string(Entry.Size) + ")";
    if (!InsideFile(Entry))
        return "data outside the file";
    if (!IsPacked(Entry))
        return std::string();
    ReadStored(Entry, Buffers.Stored);
    TBoundedInflater& Inflater = Buffers.Inflater;
    Inflater.Begin(0, [](const uint8_t*, int64_t) {}); // only the count is wanted
    try {
        Inflater.Feed(Buffers.Stored.data(), static_cast<int64_t>(Buffers.Stored.size()));
    } catch (const EZDecompressionError&) {
        if (Inflater.FaultText() == "incorrect data check")
            return "bad check value";
        return "invalid packed data (" + Inflater.FaultText() + ")";
    }
    const std::string Size = std::to_string(Entry.Size);
    // Asked before the counts are compared, since a cut stream usually falls short as well: cut
    // after 600 of 1000 bytes, it is reported as ending early, while a complete stream of 600
    // bytes gets the next message.
    if (!Inflater.Ended())
        return "stream short: the packed data ends inside the zlib stream, after " +
               std::to_string(Inflater.Inflated()) + " of " + Size + " bytes";
    if (Inflater.Inflated() < Entry.Size)
        return "stream short: inflates to " + std::to_string(Inflater.Inflated()) + " of " + Size +
               " bytes";
    if (Inflater.Inflated() > Entry.Size)
        return "stream long: inflates to " + std::to_string(Inflater.Inflated()) + " bytes, not " +
               Size;
    return std::string();
}

std::unique_ptr<THMM3CustomArchive> ReadArchiveDirectory(const std::string& FileName) {
    const THMM3CustomArchiveClass Class = ArchiveClassOf(FileKindOf(FileName));
    if (Class == nullptr)
        throw EArchiveHeaderError("Cannot open archive \"" + FileName +
                                  "\". Its name ends in none of .lod, .snd and .vid.");
    auto Archive = Class();
    Archive->ReadDirectoryFromFile(FileName);
    return Archive;
}

std::vector<uint8_t> EntryContentOf(const THMM3CustomArchive& Archive, const std::string& File,
                                    int Index) {
    TFileStream Stream(File, TFileMode::fmOpenReadShareDenyWrite);
    TEntryDataReader Reader(Archive, Stream);
    TEntryDataBuffers Buffers;
    Reader.ReadContent(*Archive.GetEntry(Index), Buffers);
    // A member of a local variable is not moved on return by itself; std::move saves copying the
    // content.
    return std::move(Buffers.Content);
}

} // namespace varnholt

// An entry's data read straight from its archive file, without a workspace: its stored
// bytes (packed or not) and its content, and what is wrong with them. The tools that look
// at archives as they lie on the disk (test, compare, patch) read entries this way, on two
// threads at once: the reader only reads the file, and each thread brings its own buffers.
#pragma once

#include "model/archives/ArchiveEntry.h"
#include "model/archives/CustomArchive.h"
#include "model/shared/Compression.h"
#include "platform/Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnholt {

// What one thread reuses from entry to entry.
struct TEntryDataBuffers {
    std::vector<uint8_t> Stored;
    std::vector<uint8_t> Content;
    TBoundedInflater Inflater;
};

class TEntryDataReader {
public:
    // Archive holds the directory that ReadDirectoryFromFile read from File, which stays
    // open for reading while the reader lives.
    TEntryDataReader(const THMM3CustomArchive& Archive, TFileStream& File);

    // True when entries with a PackedSize above 0 are stored as zlib streams (LOD).
    bool Packs() const { return FPacks; }
    bool IsPacked(const THMM3ArchiveEntry& Entry) const { return FPacks && Entry.PackedSize > 0; }
    // How many bytes of the file the entry's data takes.
    int64_t StoredSize(const THMM3ArchiveEntry& Entry) const {
        return IsPacked(Entry) ? Entry.PackedSize : Entry.Size;
    }
    // True when the entry's stored data lies wholly inside the file.
    bool InsideFile(const THMM3ArchiveEntry& Entry) const;

    // Out becomes the entry's stored bytes; the part outside the file reads as zeros.
    void ReadStored(const THMM3ArchiveEntry& Entry, std::vector<uint8_t>& Out);
    // Buffers.Content becomes the entry's Size bytes of content, as an unpack gives it:
    // inflated when packed, zeros for what the file does not hold. Raises
    // EZDecompressionError for packed data that is not a valid zlib stream.
    void ReadContent(const THMM3ArchiveEntry& Entry, TEntryDataBuffers& Buffers);
    // Why the entry is damaged, in a few words; empty for a whole entry. Whole means: its
    // data lies inside the file, and packed data is one zlib stream, its check value
    // verified, that inflates to exactly Size bytes.
    std::string Fault(const THMM3ArchiveEntry& Entry, TEntryDataBuffers& Buffers);

private:
    TFileStream& FFile;
    int64_t FFileSize;
    bool FPacks;
};

// A new archive of the kind FileName's extension names, with the directory of the file
// read (ReadDirectoryFromFile). Raises EArchiveHeaderError for a name of no archive kind.
std::unique_ptr<THMM3CustomArchive> ReadArchiveDirectory(const std::string& FileName);

// The content of entry Index of Archive, whose directory ReadDirectoryFromFile read from
// File, as an unpack gives it.
std::vector<uint8_t> EntryContentOf(const THMM3CustomArchive& Archive, const std::string& File,
                                    int Index);

} // namespace varnholt

// How "Make" writes an archive: a plan of where each entry's data comes from (copied as it
// is from the archive it was read from, compared with its file first, or taken from its
// file and compressed when the kind packs it) and the writer that follows the plan, the
// entries prepared on two threads and written in list order, then the directory. Every
// save of an archive (Make, pack, create, the command-line edits) goes through it.
#pragma once

#include "model/archives/CustomArchive.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnholt {

class TJoinedCopy;
class TJoinedWrite;

class TArchiveMaker {
public:
    // How Make comes by an entry's data.
    enum class TReuse : uint8_t {
        ruNone,   // from its file: copied, or compressed
        ruProven, // copied as it is from the source archive: proven unchanged, or kept there
        ruIfSame, // copied from the source archive when its file holds the same content
    };
    struct TMakePlan {
        std::unique_ptr<TFileStream> Source; // the archive the origins lie in; may be none
        int64_t SourceSize = 0;              // its size, taken once
        std::vector<TReuse> Reuse;           // for each entry, in list order
        std::vector<TEntryOrigin> Origins;   // for each entry with a reuse
        // For each entry with a reuse: the archive its origin lies in when not Source.
        std::vector<TStream*> From;
        std::vector<std::unique_ptr<TFileStream>> Others; // those archives, opened once
        // For each entry, the file its data comes from; when empty, the file of its name in
        // the folder being written from.
        std::vector<std::string> Files;
        TStream& ReusedFrom(size_t I) const { return From[I] != nullptr ? *From[I] : *Source; }
        int64_t ReusedSize(size_t I) const {
            return From[I] != nullptr ? From[I]->Size() : SourceSize;
        }
        // The other archive File when it is still as Identity shows it; else nullptr.
        TStream* OpenOther(const std::string& File, const TFileIdentity& Identity);
    };

    explicit TArchiveMaker(THMM3CustomArchive& Archive) : FArchive(Archive) {}

    // Every entry from its file.
    TMakePlan PlanWithoutSource() const;
    // The workspace's plan: entries proven unchanged since the load or the last Make, by
    // the identities of their files (in list order) taken before Make reads any.
    TMakePlan WorkspacePlan(const std::vector<TFileIdentity>& Files) const;
    // The plan of a folder to pack: every packed entry whose file may hold its content.
    TMakePlan FolderPlan() const;

    // Writes the archive at the stream's position, the entries' data from their files in
    // Folder (or Plan.Files) as Plan says, and sets their records.
    void WriteArchive(TStream& Stream, const std::string& Folder, const TMakePlan& Plan, TJob& Job);
    // Writes the archive from Folder into FileName, which it replaces only once the new
    // archive is whole and no cancel came; the records stay as they were when it fails.
    void SaveSafely(const std::string& FileName, const std::string& Folder, const TMakePlan& Plan,
                    TJob& Job);
    // Runs Write; when it fails, the entries' records are put back as they were before it.
    void KeepingRecordsOnFailure(const std::function<void()>& Write);

private:
    using TEntryWorker = THMM3CustomArchive::TEntryWorker;
    // What a worker prepares for one entry.
    struct TEntryWrite;

    // Opens the source archive when it is still the file that was read or written.
    TMakePlan OpenSourcePlan() const;
    // Entry I is copied from the source as it is, whatever its file holds: raises
    // EFOpenError when there is no source to copy it from.
    void KeepFromSource(TMakePlan& Plan, size_t I, const TEntryOrigin& Origin) const;
    // Runs on a worker thread: opens the entry's file, reuses or compresses.
    void PrepareEntry(const THMM3ArchiveEntry& Entry, const std::string& Prefix,
                      const TMakePlan& Plan, size_t I, TEntryWrite& Made, TEntryWorker& Worker);
    // Hands the entry's data for Pos to Writes (compressed data) or Copies (data copied
    // from a file), or copies it, and sets its record; returns the bytes it takes.
    int64_t PlaceEntryData(THMM3ArchiveEntry& Entry, TEntryWrite& Made, const TMakePlan& Plan,
                           size_t I, TStream& Stream, int64_t Start, int64_t Pos,
                           TJoinedCopy& Copies, TJoinedWrite& Writes, const TJob& Job);
    void WriteDirectory(TStream& Stream, int64_t Start, TJob& Job);
    // Copies a workspace file's Size bytes into the archive at Pos; returns the count.
    int64_t CopyEntryData(TFileStream& From, int64_t Size, TStream& To, int64_t Pos,
                          const TJob& Job);
    // Copies Count bytes, a piece at a time between checks of Job for a cancel; raises
    // EWriteError when the copy comes up short.
    void CopyWhole(TStream& From, int64_t FromPos, TStream& To, int64_t ToPos, int64_t Count,
                   const TJob& Job);
    // Copies the stored data at Origin in Source (of SourceSize bytes) into the archive at
    // Pos, joined with the copies before it where it can; bytes the source does not hold
    // are written as zeros, as a load reads them. Returns the count.
    int64_t CopyStoredData(TStream& Source, int64_t SourceSize, const TEntryOrigin& Origin,
                           TStream& To, int64_t Pos, TJoinedCopy& Copies, const TJob& Job);

    THMM3CustomArchive& FArchive;
};

} // namespace varnholt

/*
 * Extracts in two passes over the same list: the first works out every target path and adds up the
 * sizes, the second copies each workspace file to a staged file. One move at the end puts the
 * staged files in place. Both public functions only turn their arguments into a list of const
 * pointers and share these steps, so a single entry follows the same rules as many.
 */
#include "EntryExtract.h"

#include "model/archivetools/ArchiveEditing.h"
#include "model/shared/StagedFiles.h"
#include "platform/Paths.h"

namespace varnholt {

std::string ExtractedFileOf(const THMM3ArchiveEntry& Entry, const std::string& Folder) {
    const std::string Name = Entry.NameText();
    if (!IsPlainFileName(Name))
        throw EEntryNameError("The entry \"" + Name +
                              "\" is not a plain file name; it was not extracted.");
    return IncludeTrailingSlash(Folder) + Name;
}

namespace {

void ExtractInSteps(const THMM3CustomArchive& Archive,
                    const std::vector<const THMM3ArchiveEntry*>& Entries, const std::string& Folder,
                    TJob& Job) {
    // Targets[i] belongs to Entries[i]. A bad name throws in this loop, before the first stage is
    // made.
    std::vector<std::string> Targets;
    int64_t TotalBytes = 0;
    for (const THMM3ArchiveEntry* Entry : Entries) {
        Targets.push_back(ExtractedFileOf(*Entry, Folder));
        TotalBytes += Entry->Size;
    }
    Job.SetTotalBytes(TotalBytes);
    TStagedFiles Staged;
    const auto Total = static_cast<int32_t>(Entries.size());
    for (int32_t i = 0; i < Total; ++i) {
        const THMM3ArchiveEntry& Entry = *Entries[static_cast<size_t>(i)];
        Job.Step(psExtractEntries, Entry.NameText(), i + 1, Total);
        // Renaming replaces a symbolic link of the target's name, not what it points to.
        CopyFileInSteps(Archive.WorkspaceFileOf(Entry),
                        Staged.Stage(Targets[static_cast<size_t>(i)]), Job);
    }
    // The last chance to cancel: a request that arrives during the final copy is still seen here,
    // before a target is replaced.
    Job.CheckCancelled();
    Staged.MoveIntoPlace();
}

} // namespace

void ExtractEntries(const THMM3CustomArchive& Archive,
                    const std::vector<THMM3ArchiveEntry*>& Entries, const std::string& Folder,
                    TJob& Job) {
    ExtractInSteps(Archive, {Entries.begin(), Entries.end()}, Folder, Job);
}

void ExtractEntry(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry,
                  const std::string& Folder) {
    ExtractInSteps(Archive, {&Entry}, Folder, TJob::Unwatched());
}

} // namespace varnholt

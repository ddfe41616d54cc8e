// Editing an archive held in its workspace: adding files as entries (or replacing the
// content of the entries of their names), deleting entries, renaming one. The workspace
// stays the state: each operation changes the entry list and the workspace files, the
// archive's change record notes it, and Make writes the archive. Every check runs before
// anything changes, and the long ones write beside the workspace first and change list
// and workspace only at their end, in one go that is not cancelled: a refused, failed or
// cancelled operation leaves list, change record and workspace as they were. They ask
// nothing and touch only the archive and the files they are given, so that they can run
// on a worker thread.
#pragma once

#include "model/archives/CustomArchive.h"
#include "model/shared/Job.h"

#include <functional>
#include <string>
#include <vector>

namespace varnholt {

// A name the archive cannot take, or an entry list that is full; the message names the
// name and the rule it breaks.
class EEntryNameError : public Exception {
public:
    using Exception::Exception;
};

// Raises EEntryNameError when Name cannot be an entry of Archive's kind: not one plain file
// name, or one that the kind's directory record cannot give back unchanged on the next load.
void CheckEntryName(const THMM3CustomArchive& Archive, const std::string& Name);

// The entry whose name equals Name, ASCII letters compared without regard to case: of
// several, the last, which is the one that counts (the workspace file of a name that
// entries share holds the last one's content); nullptr when there is none.
THMM3ArchiveEntry* FindEntry(const THMM3CustomArchive& Archive, const std::string& Name);

// The name a file added as an entry gets: its own, without folders (and without the
// slashes that may end the name of a folder, which the archive then refuses as a folder).
std::string EntryNameOfFile(const std::string& File);

// One entry's new content: its name, and what writes the content into a new file (a copy
// beside the workspace), adding its bytes to the job and stopping when it is cancelled.
struct TNewEntryContent {
    std::string Name;
    std::function<void(const std::string& File, TJob& Job)> Write;
};

// Adds each item, in their order, as the entry of its name, appended at the end of the
// list, or, when an entry of that name exists (in any letter case; of several, the one
// FindEntry gives), replaces that entry's content in place: it keeps its position and its
// stored name. Items whose names are equal in any letter case go to one entry, which gets
// the last one's content. A new LOD entry is stored compressed. Tells Job of each item
// under Stage. Returns, for each item, its entry. Raises EEntryNameError, before anything
// is written, for a name or a count the archive cannot take; whatever Write raises.
std::vector<THMM3ArchiveEntry*> AddEntryContents(THMM3CustomArchive& Archive,
                                                 const std::vector<TNewEntryContent>& Items,
                                                 TProgressStage Stage, TJob& Job);

// A file to add and the name of its entry (EntryNameOfFile for its own).
struct TFileToAdd {
    std::string Source;
    std::string Name;
};

// Adds the files as AddEntryContents adds contents, as one job of stage psAddEntries.
// Raises EFOpenError for a source that is a folder (before anything is written) or one
// that cannot be read.
std::vector<THMM3ArchiveEntry*> AddEntriesFromFiles(THMM3CustomArchive& Archive,
                                                    const std::vector<TFileToAdd>& Files,
                                                    TJob& Job = TJob::Unwatched());

// Raises what AddEntriesFromFiles raises for File alone before it writes anything (a
// folder, a name Archive cannot take or no room for one more entry, a source that cannot be
// opened), so that a caller can leave out the files that would fail before the add starts.
void CheckFileToAdd(const THMM3CustomArchive& Archive, const TFileToAdd& File);

// Writes the new archive FileName holding the files as AddEntriesFromFiles on an empty
// Archive and a Make would, with the same checks first, but straight from the files: none
// is copied into a workspace on its way, so Archive needs none. Archive, which holds no
// entries, gets those of the new archive.
void CreateArchiveFromFiles(THMM3CustomArchive& Archive, const std::string& FileName,
                            const std::vector<TFileToAdd>& Files, TJob& Job = TJob::Unwatched());

// One file: AddEntriesFromFiles with Source as the entry Name.
THMM3ArchiveEntry* AddEntryFromFile(THMM3CustomArchive& Archive, const std::string& Source,
                                    const std::string& Name, TJob& Job = TJob::Unwatched());

// Removes the entries from the list and their files from the workspace, as one job of
// stage psDeleteEntries: the files are moved aside first and go once every one is. An
// entry whose name another shares has no file of its own
// (THMM3CustomArchive::InArchiveOnly), so the other keeps its file.
void DeleteEntries(THMM3CustomArchive& Archive, const std::vector<THMM3ArchiveEntry*>& Entries,
                   TJob& Job = TJob::Unwatched());

// Gives Entry the name NewName and its workspace file with it (an InArchiveOnly entry has
// none and stays in the archive only). NewName must pass
// CheckEntryName and may not be another entry's name in any letter case; a change of
// letter case only is a rename like any other.
void RenameEntry(THMM3CustomArchive& Archive, THMM3ArchiveEntry& Entry, const std::string& NewName);

} // namespace varnholt

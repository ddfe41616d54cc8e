// Editing an archive held in its workspace: adding a file as an entry (or replacing the
// content of the entry of that name), deleting entries, renaming one. The workspace stays
// the state: each operation changes the entry list and the workspace files, the archive's
// change record notes it, and Make writes the archive. Every check runs before anything
// changes, so a refused operation leaves list and workspace as they were.
#pragma once

#include "model/CustomArchive.h"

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

// Adds the file Source as the entry Name, appended at the end of the list, or, when an
// entry of that name exists (in any letter case; of several, the one FindEntry gives),
// replaces that entry's content in place: it keeps its position and its stored name. A
// new LOD entry is stored compressed. Returns the entry. Raises EEntryNameError for a name
// or a count the archive cannot take, EFOpenError for a source that is missing or a folder.
THMM3ArchiveEntry* AddEntryFromFile(THMM3CustomArchive& Archive, const std::string& Source,
                                    const std::string& Name);

// Removes the entries from the list and their files from the workspace. An entry whose
// name another shares has no file of its own (THMM3CustomArchive::InArchiveOnly), so the
// other keeps its file.
void DeleteEntries(THMM3CustomArchive& Archive, const std::vector<THMM3ArchiveEntry*>& Entries);

// Gives Entry the name NewName and its workspace file with it (an InArchiveOnly entry has
// none and stays in the archive only). NewName must pass
// CheckEntryName and may not be another entry's name in any letter case; a change of
// letter case only is a rename like any other.
void RenameEntry(THMM3CustomArchive& Archive, THMM3ArchiveEntry& Entry, const std::string& NewName);

} // namespace varnholt

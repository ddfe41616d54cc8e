// Which entries of an archive changed since it was loaded or last made: added, replaced
// or renamed by the program, or with a workspace file that was written since, by the
// program or by any other. For each entry it keeps where its data lay in the archive then
// and the identity of the workspace file as it was left, so that an entry whose content is
// proven unchanged can keep its packed bytes instead of being compressed again.
#pragma once

#include "model/archives/ArchiveEntry.h"
#include "platform/FileIdentity.h"

#include <string>
#include <unordered_map>

namespace varnholt {

// Where an entry's data lay in the archive last read or written, as its directory said.
struct TEntryOrigin {
    int32_t Offset = 0;
    int32_t Size = 0;
    int32_t PackedSize = 0;
    // The archive held the data whole: every byte present, and packed data that inflates
    // without error to exactly Size bytes. Only whole data may be copied as it is.
    bool Whole = false;
};

struct TEntryRecord {
    bool HasOrigin = false; // false for an entry the archive did not hold then
    TEntryOrigin Origin;    // valid with HasOrigin
    TFileIdentity Written;  // the workspace file as the program left it
    bool Replaced = false;  // its content was written by an operation (added or replaced)
    bool Renamed = false;
    // Its content is not in the workspace: Make copies it from the archive as it is (see
    // THMM3CustomArchive::InArchiveOnly). Replacing the content ends that.
    bool InArchiveOnly = false;
    // For an entry copied from another archive: that archive, where Origin lies, and its
    // identity then. Empty for an origin in the archive last read or written.
    std::string OriginFile;
    TFileIdentity OriginIdentity;
};

class TEntryChanges {
public:
    // Forgets every entry and the deletions.
    void Clear();
    // Takes Entry as unchanged: its data where its record now says (whole or not), its
    // workspace file as Written (taken before that data was read or written), or, with
    // InArchiveOnly, no workspace file: its content stays in the archive.
    void Record(const THMM3ArchiveEntry& Entry, const TFileIdentity& Written, bool Whole,
                bool InArchiveOnly = false);
    // Forgets Entry: it counts as changed until the next record.
    void Forget(const THMM3ArchiveEntry& Entry) { FRecords.erase(&Entry); }

    // The program wrote the entry's content into File: a new entry, or a replaced one.
    void NoteReplaced(const THMM3ArchiveEntry& Entry, const std::string& File);
    void NoteRenamed(const THMM3ArchiveEntry& Entry, const std::string& File);
    // The program copied the entry's content from the archive Archive (as Identity shows
    // it), where its data lies at Origin, into the workspace file now Written: Make may
    // copy that data as it is while the file stays as written. The entry counts as changed.
    void NoteCopied(const THMM3ArchiveEntry& Entry, const std::string& Archive,
                    const TFileIdentity& Identity, const TEntryOrigin& Origin,
                    const TFileIdentity& Written);
    // The entry's file was moved away and back, its content untouched, which moved its
    // change time: when the record took it as Before, it takes it as After now.
    void NoteMovedBack(const THMM3ArchiveEntry& Entry, const TFileIdentity& Before,
                       const TFileIdentity& After);
    // The entry left the list (its record goes with it).
    void NoteDeleted(const THMM3ArchiveEntry& Entry);

    // True when the entry was added, replaced or renamed, or File is not as it was left.
    bool Changed(const THMM3ArchiveEntry& Entry, const std::string& File) const;
    // The same, with the identity File has now.
    bool Changed(const THMM3ArchiveEntry& Entry, const TFileIdentity& FileNow) const;
    // True only when the entry's data still is what its origin holds: the entry was in the
    // archive, no operation wrote it, and File is the very file that was recorded.
    bool ContentUnchanged(const THMM3ArchiveEntry& Entry, const std::string& File) const;
    // The same, with the identity of the entry's file as it was just taken (none for a
    // name that cannot be a file).
    bool ContentUnchanged(const THMM3ArchiveEntry& Entry, const TFileIdentity& FileNow) const;
    // The entry's record; nullptr for an entry never recorded.
    const TEntryRecord* Find(const THMM3ArchiveEntry& Entry) const;
    // True after an entry was deleted.
    bool EntriesDeleted() const { return FDeleted; }

private:
    std::unordered_map<const THMM3ArchiveEntry*, TEntryRecord> FRecords;
    bool FDeleted = false;
};

} // namespace varnholt

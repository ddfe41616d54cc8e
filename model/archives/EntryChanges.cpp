/*
 * Keeps one record per entry, keyed by the entry's address, and tells from it whether the entry
 * changed and whether its archived bytes still match its content. Record and NoteCopied start a
 * record afresh, while NoteReplaced and NoteRenamed add flags to whatever is there. Both questions
 * compare the file identity kept in Written with the one the file has now. An entry has to stay at
 * its address for its record to be found.
 */
#include "EntryChanges.h"

namespace varnholt {

void TEntryChanges::Clear() {
    FRecords.clear();
    FDeleted = false;
}

void TEntryChanges::Record(const THMM3ArchiveEntry& Entry, const TFileIdentity& Written, bool Whole,
                           bool InArchiveOnly) {
    TEntryRecord& Item = FRecords[&Entry];
    // Drops the flags and foreign origin of an earlier record, any of which would keep Changed
    // true.
    Item = {};
    Item.HasOrigin = true;
    Item.Origin = {Entry.Offset, Entry.Size, Entry.PackedSize, Whole};
    Item.Written = Written;
    Item.InArchiveOnly = InArchiveOnly;
}

void TEntryChanges::NoteReplaced(const THMM3ArchiveEntry& Entry, const std::string& File) {
    // A new entry gets a blank record here; its HasOrigin stays false, so it can never pass as
    // unchanged.
    TEntryRecord& Item = FRecords[&Entry];
    Item.Replaced = true;
    Item.InArchiveOnly = false; // the workspace holds its content now
    Item.Written = FileIdentityOf(File);
}

void TEntryChanges::NoteRenamed(const THMM3ArchiveEntry& Entry, const std::string& File) {
    TEntryRecord& Item = FRecords[&Entry];
    Item.Renamed = true;
    // Renaming moves the file's change time; the file stays the one recorded, so its new
    // identity is taken, once no later write can share its time.
    Item.Written = FileIdentityOf(File);
    WaitPastFileTime(Item.Written.Changed);
}

void TEntryChanges::NoteCopied(const THMM3ArchiveEntry& Entry, const std::string& Archive,
                               const TFileIdentity& Identity, const TEntryOrigin& Origin,
                               const TFileIdentity& Written) {
    TEntryRecord& Item = FRecords[&Entry];
    Item = {};
    Item.HasOrigin = true;
    Item.Origin = Origin;
    Item.Written = Written;
    Item.OriginFile = Archive;
    Item.OriginIdentity = Identity;
}

void TEntryChanges::NoteMovedBack(const THMM3ArchiveEntry& Entry, const TFileIdentity& Before,
                                  const TFileIdentity& After) {
    const auto It = FRecords.find(&Entry);
    // A file already edited before the move does not match Before, so it goes on counting as
    // changed.
    if (It != FRecords.end() && It->second.Written == Before)
        It->second.Written = After;
}

void TEntryChanges::NoteDeleted(const THMM3ArchiveEntry& Entry) {
    // A later entry allocated at the same address would otherwise inherit this record.
    FRecords.erase(&Entry);
    FDeleted = true;
}

const TEntryRecord* TEntryChanges::Find(const THMM3ArchiveEntry& Entry) const {
    const auto It = FRecords.find(&Entry);
    return It == FRecords.end() ? nullptr : &It->second;
}

namespace {
TFileIdentity IdentityOrNone(const std::string& File) {
    return File.empty() ? TFileIdentity{} : FileIdentityOf(File);
}
} // namespace

bool TEntryChanges::Changed(const THMM3ArchiveEntry& Entry, const std::string& File) const {
    return Changed(Entry, IdentityOrNone(File));
}

bool TEntryChanges::Changed(const THMM3ArchiveEntry& Entry, const TFileIdentity& FileNow) const {
    const TEntryRecord* Item = Find(Entry);
    return Item == nullptr || !Item->HasOrigin || Item->Replaced || Item->Renamed ||
           !Item->OriginFile.empty() || FileNow != Item->Written;
}

bool TEntryChanges::ContentUnchanged(const THMM3ArchiveEntry& Entry,
                                     const std::string& File) const {
    return ContentUnchanged(Entry, IdentityOrNone(File));
}

bool TEntryChanges::ContentUnchanged(const THMM3ArchiveEntry& Entry,
                                     const TFileIdentity& FileNow) const {
    const TEntryRecord* Item = Find(Entry);
    // Renamed and OriginFile are left out on purpose: after Record and then NoteRenamed, Changed
    // is true, yet the packed bytes still hold the content.
    return Item != nullptr && Item->HasOrigin && !Item->Replaced && FileNow == Item->Written;
}

} // namespace varnholt

/*
 * Works out what the browser says about the state of each entry. DamagedEntries turns the load's
 * records into sentences keyed by the entry's address; EntryNotes joins that map with the change
 * marks and file identities into one note per entry, and EntryToolTip picks the text to show from
 * such a note. MissingFilesText makes its own pass to build the message for Make. Changed and
 * Files are matched to entries by position, so they must follow the archive's current order, and
 * the damage map is of use only while the entries it points to exist.
 */
#include "EntryNotes.h"

#include "model/archives/CustomArchive.h"
#include "windows/shared/TextCodec.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <unordered_set>

namespace varnholt {

namespace {

QString Bytes(int64_t Count) {
    return QStringLiteral("%1 %2").arg(Count).arg(Count == 1 ? QStringLiteral("byte")
                                                             : QStringLiteral("bytes"));
}

QString Quoted(const THMM3ArchiveEntry& Entry) {
    return QLatin1Char('"') + TextFromBytes(Entry.NameText()) + QLatin1Char('"');
}

// The reason the data of Entry is not whole, or empty when nothing tells (an earlier entry
// of a name that a later one takes is no damage).
QString DamageReason(const THMM3ArchiveEntry& Entry, int64_t FileSize) {
    const bool Packed = Entry.PackedSize > 0;
    const int64_t Stored = Packed ? Entry.PackedSize : Entry.Size;
    // Widened before the addition, so that offset plus size is not cut to a narrower type before
    // it is compared with FileSize.
    const int64_t End = static_cast<int64_t>(Entry.Offset) + Stored;
    if (Entry.Offset < 0 || End > FileSize) {
        // Counts the stored bytes past the end of the file. With a file of 1000 bytes, offset 900
        // and 300 stored, End is 1200 and 1200 - 1000 = 200 are missing. At offset 1500 the max
        // picks the offset instead, and 1800 - 1500 = 300 is the whole entry.
        const int64_t Missing = std::min(Stored, End - std::max<int64_t>(FileSize, Entry.Offset));
        return QStringLiteral("Damaged: %1 of its %2 lie outside the archive file and read as "
                              "zeros.")
            .arg(std::max<int64_t>(Missing, 0))
            .arg(Bytes(Stored));
    }
    // The stored bytes lie within the file here, so for a packed entry only the unpacking is left
    // as the cause. For an unpacked one no cause can be named, and DamagedEntries then leaves the
    // entry out.
    if (Packed)
        return QStringLiteral("Damaged: its packed data does not unpack to its %1; what could "
                              "not be unpacked reads as zeros.")
            .arg(Bytes(Entry.Size));
    return QString();
}

} // namespace

TDamagedEntries DamagedEntries(const THMM3CustomArchive& Archive, int64_t FileSize) {
    TDamagedEntries Damaged;
    std::unordered_set<std::string> Later;
    // Runs from the back, so the first entry met of a name is the last one in the archive. The
    // name is noted before the record is looked at, so a whole later entry still hides a damaged
    // earlier one.
    for (int i = Archive.Count(); i-- > 0;) {
        const THMM3ArchiveEntry& Entry = *Archive.GetEntry(i);
        if (!Later.insert(Entry.NameText()).second)
            continue; // the later entry of the name is the one read
        const TEntryRecord* Record = Archive.Changes().Find(Entry);
        if (Record == nullptr || !Record->HasOrigin || Record->Origin.Whole)
            continue;
        const QString Reason = DamageReason(Entry, FileSize);
        if (!Reason.isEmpty())
            Damaged.emplace(&Entry, Reason);
    }
    return Damaged;
}

// The tests stand in order of precedence and the first that applies decides: kept, missing,
// changed, damaged. An entry that meets none keeps the default note with an empty Word.
std::vector<TEntryNote> EntryNotes(const THMM3CustomArchive& Archive,
                                   const std::vector<char>& Changed,
                                   const std::vector<TFileIdentity>& Files,
                                   const TDamagedEntries& Damaged) {
    std::vector<TEntryNote> Notes(static_cast<size_t>(Archive.Count()));
    for (size_t i = 0; i < Notes.size(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive.GetEntry(static_cast<int>(i));
        TEntryNote& Note = Notes[i];
        const bool HasFile = i < Files.size() && Files[i].Exists;
        if (Archive.InArchiveOnly(Entry)) {
            Note.Word = QStringLiteral("kept");
            Note.Reason = QStringLiteral("Kept as the archive holds it: a later entry has the same "
                                         "name, and the workspace holds that one's file. Make "
                                         "copies this entry unchanged.");
            continue;
        }
        // An empty workspace name means that the entry cannot have a file at all, so its absence
        // is not reported as missing.
        if (!HasFile && !Archive.WorkspaceFileOf(Entry).empty()) {
            Note.Word = QStringLiteral("missing");
            Note.Reason = QStringLiteral("Missing: its file is gone from the archive's workspace "
                                         "(deleted or renamed outside the program), so Make "
                                         "cannot write it.");
            continue;
        }
        // Leaves before the damage lookup, so an old damage reason never shows on a changed entry.
        // Without a file CurrentSize stays -1.
        if (i < Changed.size() && Changed[i] != 0) {
            if (HasFile)
                Note.CurrentSize = Files[i].Size;
            continue;
        }
        if (const auto Found = Damaged.find(&Entry); Found != Damaged.end()) {
            Note.Word = QStringLiteral("damaged");
            Note.Reason = Found->second;
        }
    }
    return Notes;
}

QString MissingFilesText(const THMM3CustomArchive& Archive,
                         const std::vector<TFileIdentity>& Files) {
    QStringList Names;
    for (int i = 0; i < Archive.Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive.GetEntry(i);
        const auto k = static_cast<size_t>(i);
        if ((k >= Files.size() || !Files[k].Exists) && !Archive.WorkspaceFileOf(Entry).empty())
            Names.append(Quoted(Entry));
    }
    if (Names.isEmpty())
        return QString();
    constexpr qsizetype Shown = 10;
    const qsizetype Count = Names.size();
    // Names at most ten entries to keep the message short: with 12 missing, ten are listed,
    // followed by " and 2 more".
    QString List = Names.mid(0, Shown).join(QStringLiteral(", "));
    if (Count > Shown)
        List += QStringLiteral(" and %1 more").arg(Count - Shown);
    // List is filled in last, so a "%1" inside an entry's name is not taken for a place marker.
    const QString What =
        Count == 1 ? QStringLiteral("The file of the entry %1 is").arg(List)
                   : QStringLiteral("The files of %1 entries (%2) are").arg(Count).arg(List);
    return QStringLiteral("Make cannot write the archive. %1 gone from the archive's workspace: "
                          "deleted or renamed outside the program.\n\nAdd the file again with "
                          "\"Add files...\", or delete the entry, then Make again.")
        .arg(What);
}

QString EntryToolTip(const THMM3ArchiveEntry& Entry, const TEntryNote& Note, bool Changed) {
    if (!Note.Reason.isEmpty())
        return Note.Reason;
    // A size of 0 is a real size of an emptied file, so only a negative CurrentSize falls back to
    // the entry's own Size.
    if (Changed)
        return QStringLiteral("Changed: %1 now; Make stores it%2.")
            .arg(Bytes(Note.CurrentSize >= 0 ? Note.CurrentSize : Entry.Size),
                 Entry.PackedSize > 0 ? QStringLiteral(" packed again") : QString());
    if (Entry.PackedSize > 0)
        return QStringLiteral("%1, packed into %2").arg(Bytes(Entry.Size), Bytes(Entry.PackedSize));
    return Bytes(Entry.Size);
}

} // namespace varnholt

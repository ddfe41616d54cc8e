// The rows of the archive browser's list: one per entry of an archive, in the order the
// user chose. The entries stay the archive's; a row only refers to one. The model keeps
// every entry in the archive's order and, apart from it, the order in which rows are
// shown, so that re-ordering (and narrowing) the rows never touches the archive's list,
// whose order is the order "Make" writes.
#pragma once

#include "model/archives/ArchiveEntry.h"
#include "model/archivetools/ArchiveDiff.h"
#include "windows/browser/list/EntryFilter.h"
#include "windows/browser/list/EntryNotes.h"
#include "windows/jobs/CommandJob.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

namespace varnholt {

class THMM3CustomArchive;

// The orders of the sort menu, by the tag of its items.
enum TSortKind : int {
    skNameAscending = 0,
    skNameDescending = 1,
    skSizeAscending = 2,
    skSizeDescending = 3,
};

// A row's state against another archive, and the comparison's item it comes from (-1: the
// row has no state, as an entry added since the comparison).
struct TRowComparison {
    TEntryState State = TEntryState::esSame;
    int Item = -1;
};

// The word a row shows for State.
QString EntryStateText(TEntryState State);

class TEntryListModel : public QAbstractListModel, public TFreezableRows {
    Q_OBJECT

public:
    explicit TEntryListModel(QObject* Parent = nullptr);

    // Lists every entry of Archive, in the order of the last sort (the archive's order
    // before any), narrowed by the filter.
    void ShowEntries(const THMM3CustomArchive& Archive);
    // No rows: the entries they referred to are about to go.
    void Clear();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    // The display text is the entry's name; compared with another archive, the tool tip
    // and the accessible description tell the row's state too.
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;

    // The entry and the text of a shown row; nullptr and an empty text outside the list.
    THMM3ArchiveEntry* EntryOfRow(int Row) const;
    QString TextOfRow(int Row) const;

    // While a job writes the archive's entries on another thread, the rows must not read
    // them: Freeze copies every listed entry's record, and until Thaw the rows show those
    // copies (RecordOfRow, the tool tips) and offer neither renaming nor dragging. Thaw
    // goes back to the entries themselves, which the job may have changed, and repaints.
    // Sorting and the rows' other edits read the entries: they wait for Thaw.
    void Freeze() override;
    void Thaw() override;
    bool Frozen() const override { return FFrozen; }
    // What a shown row draws of its entry: the entry, or its copy while frozen; nullptr
    // outside the list.
    const THMM3ArchiveEntry* RecordOfRow(int Row) const;

    // The archive whose entries are listed: renaming a row in place renames its entry, and
    // dragging rows out offers the entries' workspace files. Without one, neither is offered.
    void SetArchive(THMM3CustomArchive* Archive) { FArchive = Archive; }
    // Lists the archive's entries again after an edit of its list. Entries still listed
    // keep their order and their texts follow the entries' names; new entries follow at the
    // end in the archive's order, or take their places when the rows are sorted; the filter
    // narrows them as before. When only names
    // changed, the rows stay (with their selection) and only their texts are renewed.
    void RefreshEntries(const THMM3CustomArchive& Archive);

    // Renaming in place: the edit text is the name, and setting it renames the entry
    // through the archive's name rules. A refused name keeps the old one and is told
    // through RenameRefused; a rename done, through EntryRenamed.
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
    // Dragging rows out: their workspace files as file URLs.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

signals:
    // Typed: the name refused; Row: the row it was typed into.
    void RenameRefused(const QString& Message, const QString& Typed, int Row);
    void EntryRenamed();
    // Entry's workspace file was OldFile before the rename (empty when it had none).
    void EntryFileMoved(const std::string& OldFile, const THMM3ArchiveEntry* Entry);

public:
    // Re-orders the rows by Kind; any other value, or a call while frozen, does nothing.
    // Rows of equal size follow their names, so that every sort by size gives one order.
    // Afterwards no row is selected in a view of the model (the model is reset).
    void Sort(int Kind);
    // The kind of the last sort; -1 while the rows keep the archive's order.
    int SortKind() const { return FSortKind; }

    // One listed entry with what sorting reads of it, computed once per entry.
    struct TEntryRow {
        THMM3ArchiveEntry* Entry;
        QString Text;
        std::string Name; // the entry's name as the model's bytes, for the filter
        // The name's place among all listed names, equal names sharing one; made when the
        // entries are listed, so that sorts compare numbers instead of texts.
        int NameRank = -1;
        bool Changed = false;      // changed since the load or the last "Make"
        TEntryNote Note{};         // the size now, or a problem
        TRowComparison Compared{}; // against another archive; Item -1: not compared
    };
    using TSortList = std::vector<TEntryRow>;
    // The comparators of the sort kinds, on rows I and J of List, each returning a
    // negative number, 0 or a positive number. Names compare without regard to case in
    // the user's locale (through the rows' name ranks); sizes as signed 32-bit numbers.
    static int CompareByNameAsc(const TSortList& List, int I, int J);
    static int CompareByNameDesc(const TSortList& List, int I, int J);
    static int CompareBySizeAsc(const TSortList& List, int I, int J);
    static int CompareBySizeDesc(const TSortList& List, int I, int J);

    // Narrows the shown rows to the names Filter lets through, keeping their order; the
    // model is reset.
    void SetFilter(const TEntryFilter& Filter);
    bool FilterActive() const { return FFilter.Active() || FDifferencesOnly; }
    // Every listed entry, shown or not.
    int EntryCount() const { return static_cast<int>(FEntries.size()); }
    // True when the listed entries are Archive's, in its order and with the names listed.
    bool ListsEntriesOf(const THMM3CustomArchive& Archive) const;
    // Marks the listed entries as Changed tells, in the archive's order (the model lists the
    // archive's entries: ListsEntriesOf), and repaints the shown rows whose mark changed;
    // returns true when any entry is marked.
    bool MarkChanged(const std::vector<char>& Changed);
    // True when the entry of a shown row is marked changed.
    bool RowChanged(int Row) const;
    // Gives the listed entries Notes, in the archive's order as MarkChanged does, and
    // repaints the shown rows when any note changed.
    void SetNotes(const std::vector<TEntryNote>& Notes);
    // The note of a shown row's entry (an empty note outside the list).
    const TEntryNote& RowNote(int Row) const;
    // The entries whose data in the archive file is not whole, with the reason, as the
    // load or "Test archive" found them, until the next load or "Make": one mark for both.
    // The rows' notes say so (EntryNotes) and their names show in red. Replaces the marks
    // and repaints the rows.
    void SetDamaged(TDamagedEntries Damaged);
    const TDamagedEntries& Damaged() const { return FDamaged; }
    bool EntryDamaged(const THMM3ArchiveEntry* Entry) const { return FDamaged.count(Entry) != 0; }

    // ---- a comparison with another archive
    // An entry of the other archive that this one lacks, listed as a row of its own.
    struct TOtherRow {
        const THMM3ArchiveEntry* Entry; // the other archive's, which outlives the comparison
        QString Text;
        std::string Name;
        TRowComparison Compared;
    };
    // Gives the listed entries their states (entries missing from Listed have none) and
    // lists Others after every row of this archive, in their order, whatever the sort.
    // Until EndComparison, rows of Others offer no entry (EntryOfRow: nullptr) and their
    // record is the other archive's entry; edits of the list keep the entries' states.
    void SetComparison(const std::unordered_map<const THMM3ArchiveEntry*, TRowComparison>& Listed,
                       std::vector<TOtherRow> Others);
    void EndComparison();
    bool Comparing() const { return FComparing; }
    // Shows only the rows that differ (entries without a state count as differing).
    void SetDifferencesOnly(bool Only);
    // The comparison of a shown row; nullptr when it has none (or outside the list).
    const TRowComparison* RowComparison(int Row) const;
    // True when a shown row is another archive's entry.
    bool RowIsOther(int Row) const;
    // The shown rows that are this archive's entries (the count the window gives).
    int ShownEntryCount() const;

private:
    using TComparator = int (*)(const TSortList&, int, int);
    template <TComparator Compare> void SortBy();
    // Puts FOrder in the order of Kind; any other value leaves it as it is.
    void OrderBy(int Kind);
    void RankNames();

    TSortList FEntries; // every listed entry, in the archive's order
    // Every entry as a position in FEntries, in the order of the last sort; the shown rows
    // are those of them that the filter lets through, followed by the other archive's rows
    // it lets through (as positions from FEntries.size() on). Neither touches FEntries.
    std::vector<int> FOrder;
    std::vector<int> FRows;
    std::vector<TOtherRow> FOthers;
    bool FComparing = false;
    bool FDifferencesOnly = false;
    // The position in FEntries, or past it in FOthers, of shown row Row; past both
    // outside the list.
    size_t PositionOfRow(int Row) const;
    // The other archive's row that shown row Row is; nullptr for this archive's entries.
    const TOtherRow* OtherOfRow(int Row) const;
    // The listed entry that shown row Row is; nullptr for the other archive's rows.
    const TEntryRow* ListedOfRow(int Row) const;
    bool Passes(const std::string& Name, const TRowComparison& Compared) const;
    void DropComparison(); // without a reset of the model
    TEntryFilter FFilter;
    int FSortKind = -1; // the last sort's kind; -1: the archive's order
    void ApplyFilter();
    // The positions in FOrder that the filter lets through, in its order.
    std::vector<int> FilteredRows() const;
    void RenewNames();
    QCollator FCollator;
    THMM3CustomArchive* FArchive = nullptr; // see SetArchive
    TDamagedEntries FDamaged;
    bool FFrozen = false;
    std::vector<THMM3ArchiveEntry> FRecords; // while frozen: the entries' copies, as FEntries
};

} // namespace varnholt

/*
 * Presents an archive's entries as Qt list rows through two layers of positions. FOrder holds the
 * positions of FEntries as last sorted, and FRows holds those that pass the filter, followed by
 * rows of FOthers while a comparison runs. Sorting rewrites FOrder and filtering rebuilds FRows
 * from it, so FEntries keeps the archive's order, by which marks and notes are paired with
 * entries. Names are ranked before sorting, because the comparators read only ranks and sizes.
 * Between Freeze and Thaw, records come from copies, and sorting, renaming and dragging are
 * refused.
 */
#include "EntryListModel.h"

#include "model/archives/CustomArchive.h"
#include "model/archivetools/ArchiveEditing.h"
#include "windows/browser/list/EntryNames.h"
#include "windows/browser/list/EntryUrls.h"
#include "windows/shared/ErrorDisplay.h"

#include <QMimeData>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace varnholt {

namespace {

// There is no bounds check: Index must be a position inside List, as those in FOrder are. FRows
// can also hold positions past the end of FEntries, which must not come here unchecked.
const TEntryListModel::TEntryRow& At(const TEntryListModel::TSortList& List, int Index) {
    return List[static_cast<size_t>(Index)];
}

} // namespace

QString EntryStateText(TEntryState State) {
    switch (State) {
    case TEntryState::esOnlyHere:
        return QStringLiteral("only here");
    case TEntryState::esOnlyThere:
        return QStringLiteral("only there");
    case TEntryState::esChanged:
        return QStringLiteral("changed");
    case TEntryState::esSame:
        break;
    }
    return QStringLiteral("same");
}

TEntryListModel::TEntryListModel(QObject* Parent) : QAbstractListModel(Parent) {
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

void TEntryListModel::ShowEntries(const THMM3CustomArchive& Archive) {
    // The rows go, the copies with them; nothing may read the old rows any more.
    FFrozen = false;
    FRecords.clear();
    beginResetModel();
    // The states and the other archive's rows belong to the former listing; kept, they would be
    // filtered in again below.
    DropComparison();
    FEntries.clear();
    FEntries.reserve(static_cast<size_t>(Archive.Count()));
    for (int i = 0; i < Archive.Count(); ++i) {
        THMM3ArchiveEntry* Entry = Archive.GetEntry(i);
        std::string Name = Entry->NameText();
        // Braced initialisers are evaluated from left to right, so the text is made from Name
        // before Name is moved away.
        FEntries.push_back({Entry, NameText(Name), std::move(Name)});
    }
    FOrder.resize(FEntries.size());
    // Begins as 0, 1, 2 and so on, the archive's order, which stays when no sort was made yet.
    std::iota(FOrder.begin(), FOrder.end(), 0);
    // Must come before OrderBy: fresh rows all have rank -1, and sorts by size need the ranks too,
    // to settle equal sizes.
    RankNames();
    OrderBy(FSortKind);
    ApplyFilter();
    endResetModel();
}

// The sort kind and the typed filter survive, and shape the next listing; the comparison and the
// damage marks go.
void TEntryListModel::Clear() {
    if (FFrozen)
        Thaw();
    beginResetModel();
    DropComparison();
    FEntries.clear();
    FOrder.clear();
    FRows.clear();
    FDamaged.clear();
    endResetModel();
}

int TEntryListModel::rowCount(const QModelIndex& Parent) const {
    // A valid parent is itself a row, and the rows of a flat list have no children.
    return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

QVariant TEntryListModel::data(const QModelIndex& Index, int Role) const {
    // Past this check the row has a record, so the tool tip below can follow RecordOfRow without
    // testing for nullptr.
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    if (Role == Qt::DisplayRole || Role == Qt::EditRole)
        return TextOfRow(Index.row());
    const TRowComparison* Compared = RowComparison(Index.row());
    if (Role == Qt::ToolTipRole) {
        const QString Tip =
            EntryToolTip(*RecordOfRow(Index.row()), RowNote(Index.row()), RowChanged(Index.row()));
        return Compared != nullptr
                   ? Tip + QStringLiteral("\nCompared: ") + EntryStateText(Compared->State)
                   : Tip;
    }
    if (Role == Qt::AccessibleDescriptionRole && Compared != nullptr)
        return EntryStateText(Compared->State);
    return {};
}

THMM3ArchiveEntry* TEntryListModel::EntryOfRow(int Row) const {
    const TEntryRow* Listed = ListedOfRow(Row);
    return Listed != nullptr ? Listed->Entry : nullptr;
}

// Outside the list the result is one past both vectors, so ListedOfRow and OtherOfRow both turn it
// down. With 5 entries and 2 other rows, positions 0 to 4 are entries, 5 and 6 are other rows, and
// 7 is neither.
size_t TEntryListModel::PositionOfRow(int Row) const {
    if (Row < 0 || Row >= rowCount())
        return FEntries.size() + FOthers.size();
    return static_cast<size_t>(FRows[static_cast<size_t>(Row)]);
}

const TEntryListModel::TEntryRow* TEntryListModel::ListedOfRow(int Row) const {
    const size_t Listed = PositionOfRow(Row);
    return Listed < FEntries.size() ? &FEntries[Listed] : nullptr;
}

const TEntryListModel::TOtherRow* TEntryListModel::OtherOfRow(int Row) const {
    const size_t Listed = PositionOfRow(Row);
    // The first test guards the subtraction, which is unsigned and would wrap round for an entry's
    // position.
    return Listed >= FEntries.size() && Listed - FEntries.size() < FOthers.size()
               ? &FOthers[Listed - FEntries.size()]
               : nullptr;
}

void TEntryListModel::Freeze() {
    FRecords.clear();
    // Hidden entries are copied too: the filter can still change while frozen and bring them into
    // view. Each copy has the index of its row in FEntries, which RecordOfRow relies on.
    FRecords.reserve(FEntries.size());
    for (const TEntryRow& Row : FEntries)
        FRecords.push_back(*Row.Entry);
    FFrozen = true;
}

void TEntryListModel::Thaw() {
    // The flag falls before the copies go and the repaint is announced, so that a view reading a
    // row in answer gets the entry and not an emptied FRecords.
    FFrozen = false;
    FRecords.clear();
    if (!FRows.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

const THMM3ArchiveEntry* TEntryListModel::RecordOfRow(int Row) const {
    if (const TOtherRow* Other = OtherOfRow(Row))
        return Other->Entry; // no job writes the other archive
    const TEntryRow* Listed = ListedOfRow(Row);
    if (Listed == nullptr)
        return nullptr;
    // Listed points into FEntries, so the pointer difference is its index: the third entry gives 2
    // and reads FRecords[2].
    return FFrozen ? &FRecords[static_cast<size_t>(Listed - FEntries.data())] : Listed->Entry;
}

QString TEntryListModel::TextOfRow(int Row) const {
    if (const TOtherRow* Other = OtherOfRow(Row))
        return Other->Text;
    const TEntryRow* Listed = ListedOfRow(Row);
    return Listed != nullptr ? Listed->Text : QString();
}

// ---- editing ---------------------------------------------------------------

void TEntryListModel::RefreshEntries(const THMM3CustomArchive& Archive) {
    // The copies match the old FEntries by index and would not fit the list built below.
    if (FFrozen)
        Thaw();
    // The same pointers in the same places leave only names to renew; an entry added, removed or
    // moved needs the full rebuild.
    bool SameEntries = EntryCount() == Archive.Count();
    for (int i = 0; SameEntries && i < Archive.Count(); ++i)
        SameEntries = At(FEntries, i).Entry == Archive.GetEntry(i);
    if (SameEntries)
        return RenewNames();
    beginResetModel();
    TSortList Entries;
    Entries.reserve(static_cast<size_t>(Archive.Count()));
    std::unordered_map<const THMM3ArchiveEntry*, int> Places;
    for (int i = 0; i < Archive.Count(); ++i) {
        THMM3ArchiveEntry* Entry = Archive.GetEntry(i);
        Places.emplace(Entry, i);
        std::string Name = Entry->NameText();
        Entries.push_back({Entry, NameText(Name), std::move(Name)});
    }
    // A deleted entry's damage mark goes with it.
    std::erase_if(FDamaged, [&](const auto& Mark) { return Places.count(Mark.first) == 0; });
    // The pointers of entries that left are only compared, never followed.
    std::vector<int> Order;
    // Walks the old display order and translates it to new positions. If A, B, C were shown as C,
    // A, B (FOrder 2, 0, 1) and the archive now holds A, C, D, then C gives 1, A gives 0, B is
    // dropped and D is appended: 1, 0, 2.
    std::vector<char> Listed(Entries.size(), 0);
    for (const int Old : FOrder) {
        const auto Place = Places.find(At(FEntries, Old).Entry);
        if (Place != Places.end() && !Listed[static_cast<size_t>(Place->second)]) {
            Order.push_back(Place->second);
            Listed[static_cast<size_t>(Place->second)] = 1;
            // The rows were built afresh above, so marks, notes and states must be carried over or
            // they would be lost.
            Entries[static_cast<size_t>(Place->second)].Changed = At(FEntries, Old).Changed;
            Entries[static_cast<size_t>(Place->second)].Note = At(FEntries, Old).Note;
            Entries[static_cast<size_t>(Place->second)].Compared = At(FEntries, Old).Compared;
        }
    }
    for (int i = 0; i < static_cast<int>(Entries.size()); ++i)
        if (!Listed[static_cast<size_t>(i)])
            Order.push_back(i);
    FEntries = std::move(Entries);
    FOrder = std::move(Order);
    RankNames();
    OrderBy(FSortKind); // new entries take their places in a sorted list
    // Needed even without a filter: the rows of FOthers are numbered from FEntries.size(), which
    // may have changed.
    FRows = FilteredRows();
    endResetModel();
}

// Only names changed: the rows stay, with their selection, unless a new name no longer
// passes the filter (or now does).
void TEntryListModel::RenewNames() {
    for (TEntryRow& Row : FEntries) {
        Row.Name = Row.Entry->NameText();
        Row.Text = NameText(Row.Name);
    }
    // Ranks are renewed for the next sort, but FOrder is left alone: a renamed row keeps its place
    // even in a list sorted by name.
    RankNames();
    std::vector<int> Rows = FilteredRows();
    // A reset costs the view its selection, so it is made only when the set of shown rows differs.
    if (Rows != FRows) {
        beginResetModel();
        FRows = std::move(Rows);
        endResetModel();
    } else if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole, Qt::EditRole});
    }
}

Qt::ItemFlags TEntryListModel::flags(const QModelIndex& Index) const {
    Qt::ItemFlags Flags = QAbstractListModel::flags(Index);
    const THMM3ArchiveEntry* Entry = Index.isValid() ? EntryOfRow(Index.row()) : nullptr;
    // Rows of the other archive have no entry here, so they keep the base flags and can be neither
    // renamed nor dragged.
    if (Entry == nullptr || FArchive == nullptr || FFrozen)
        return Flags;
    // A name that is no plain file name has no workspace file to drag; it can be renamed.
    Flags |= Qt::ItemIsEditable;
    if (!FArchive->WorkspaceFileOf(*Entry).empty())
        Flags |= Qt::ItemIsDragEnabled;
    return Flags;
}

bool TEntryListModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    THMM3ArchiveEntry* Entry = Index.isValid() ? EntryOfRow(Index.row()) : nullptr;
    if (Role != Qt::EditRole || Entry == nullptr || FArchive == nullptr || FFrozen)
        return false;
    const std::string NewName = NameBytes(Value.toString());
    if (NewName == Entry->NameText())
        return true; // nothing to rename
    // Asked before the rename, since afterwards the entry no longer tells its former file.
    const std::string OldFile = FArchive->WorkspaceFileOf(*Entry);
    try {
        RenameEntry(*FArchive, *Entry, NewName);
    } catch (...) {
        emit RenameRefused(ErrorText(std::current_exception()), Value.toString(), Index.row());
        return false;
    }
    emit EntryFileMoved(OldFile, Entry);
    // The row's Name and Text are not touched here; RefreshEntries renews them through RenewNames.
    emit EntryRenamed();
    return true;
}

QStringList TEntryListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

// The caller takes ownership of the result, as Qt defines for this method. Selected rows of the
// other archive are skipped, because EntryOfRow gives nullptr for them.
QMimeData* TEntryListModel::mimeData(const QModelIndexList& Indexes) const {
    if (FArchive == nullptr || FFrozen)
        return nullptr;
    std::vector<const THMM3ArchiveEntry*> Entries;
    for (const QModelIndex& Index : Indexes)
        if (const THMM3ArchiveEntry* Entry = EntryOfRow(Index.row()))
            Entries.push_back(Entry);
    auto* Data = new QMimeData;
    Data->setUrls(UrlsOfEntries(*FArchive, Entries));
    return Data;
}

// ---- sorting ---------------------------------------------------------------

int TEntryListModel::CompareByNameAsc(const TSortList& List, int I, int J) {
    const int A = At(List, I).NameRank;
    const int B = At(List, J).NameRank;
    return (A > B) - (A < B);
}

int TEntryListModel::CompareByNameDesc(const TSortList& List, int I, int J) {
    return -CompareByNameAsc(List, I, J);
}

int TEntryListModel::CompareBySizeAsc(const TSortList& List, int I, int J) {
    const int32_t A = At(List, I).Entry->Size;
    const int32_t B = At(List, J).Entry->Size;
    // Gives the sign without subtracting the sizes, which could overflow: 2147483647 against -1
    // gives 1 - 0 = 1, while their difference does not fit in 32 bits.
    return (A > B) - (A < B);
}

int TEntryListModel::CompareBySizeDesc(const TSortList& List, int I, int J) {
    return -CompareBySizeAsc(List, I, J);
}

// Comparing two names through the collator costs far more than comparing two numbers: the
// names are put in order once when they are listed, and every sort then compares their
// places. (The collator's own comparison, not its sort keys: the keys of some platforms'
// collators ignore the case insensitivity.)
namespace {
// Gives each row its name's place among all names, equal names sharing one; Collate(I, J)
// compares the names of rows I and J as the collator does.
template <class TCollate>
void RankBy(std::vector<TEntryListModel::TEntryRow>& Rows, TCollate Collate) {
    std::vector<size_t> Order(Rows.size());
    std::iota(Order.begin(), Order.end(), size_t(0));
    // The sort is not stable, which does no harm: equal names get one rank whatever their order
    // here.
    std::sort(Order.begin(), Order.end(), [&](size_t I, size_t J) { return Collate(I, J) < 0; });
    int Rank = 0;
    for (size_t i = 0; i < Order.size(); ++i) {
        // In sorted order a name need only be compared with the one before it. Names b, A, a sort
        // as A, a, b and get ranks 0, 0, 1, so the rows in their own order hold 1, 0, 0.
        if (i > 0 && Collate(Order[i - 1], Order[i]) != 0)
            ++Rank;
        Rows[Order[i]].NameRank = Rank;
    }
}
} // namespace

void TEntryListModel::RankNames() {
    // In the C locale the collator compares the names' letters folded to one case, code by
    // code: folding each name once and comparing the results as they stand gives the same
    // order, several times faster (thousands of names are ranked on the GUI thread at the
    // end of a load). Other locales keep the collator's own comparison.
    if (FCollator.locale().language() == QLocale::C &&
        FCollator.caseSensitivity() == Qt::CaseInsensitive) {
        std::vector<QString> Folded;
        Folded.reserve(FEntries.size());
        for (const TEntryRow& Row : FEntries)
            Folded.push_back(Row.Text.toCaseFolded());
        return RankBy(FEntries, [&Folded](size_t I, size_t J) {
            return QStringView(Folded[I]).compare(QStringView(Folded[J]));
        });
    }
    RankBy(FEntries, [this](size_t I, size_t J) {
        return FCollator.compare(FEntries[I].Text, FEntries[J].Text);
    });
}

void TEntryListModel::Sort(int Kind) {
    // Refused before FSortKind is set, so later listings do not inherit an unknown kind. As -1 is
    // refused too, this method cannot bring back the archive's order.
    if (FFrozen || Kind < skNameAscending || Kind > skSizeDescending)
        return;
    beginResetModel();
    FSortKind = Kind;
    OrderBy(Kind);
    ApplyFilter();
    endResetModel();
}

void TEntryListModel::OrderBy(int Kind) {
    switch (Kind) {
    case skNameAscending:
        return SortBy<CompareByNameAsc>();
    case skNameDescending:
        return SortBy<CompareByNameDesc>();
    case skSizeAscending:
        return SortBy<CompareBySizeAsc>();
    case skSizeDescending:
        return SortBy<CompareBySizeDesc>();
    default:
        return;
    }
}

// The comparator is a template argument, so that the sort calls it inline.
template <TEntryListModel::TComparator Compare> void TEntryListModel::SortBy() {
    // Ties fall back to ascending names even when sizes descend: b with 10, a with 10 and c with
    // 20 come out as c, a, b. Rows equal in name as well may take either order.
    std::sort(FOrder.begin(), FOrder.end(), [this](int I, int J) {
        const int Result = Compare(FEntries, I, J);
        return (Result == 0 ? CompareByNameAsc(FEntries, I, J) : Result) < 0;
    });
}

// ---- filter and change marks -----------------------------------------------

void TEntryListModel::SetFilter(const TEntryFilter& Filter) {
    beginResetModel();
    FFilter = Filter;
    ApplyFilter();
    endResetModel();
}

void TEntryListModel::ApplyFilter() {
    FRows = FilteredRows();
}

std::vector<int> TEntryListModel::FilteredRows() const {
    std::vector<int> Rows;
    if (!FilterActive()) {
        Rows = FOrder;
    } else {
        for (const int Index : FOrder)
            if (Passes(At(FEntries, Index).Name, At(FEntries, Index).Compared))
                Rows.push_back(Index);
    }
    // Appended after the sorted entries whatever the sort, and tested even when no filter is
    // active, since then Passes lets them through.
    for (size_t i = 0; i < FOthers.size(); ++i)
        if (Passes(FOthers[i].Name, FOthers[i].Compared))
            Rows.push_back(static_cast<int>(FEntries.size() + i));
    return Rows;
}

bool TEntryListModel::Passes(const std::string& Name, const TRowComparison& Compared) const {
    // The state alone is not enough: a row never compared holds the default esSame, and only its
    // Item of -1 tells it apart.
    const bool Differs = Compared.Item < 0 || Compared.State != TEntryState::esSame;
    return FFilter.Matches(Name) && (!FDifferencesOnly || Differs);
}

bool TEntryListModel::ListsEntriesOf(const THMM3CustomArchive& Archive) const {
    if (Archive.Count() != EntryCount())
        return false;
    for (int i = 0; i < Archive.Count(); ++i) {
        const TEntryRow& Row = At(FEntries, i);
        // Reads the entry's present name, so a rename that the rows have not taken over yet gives
        // false as well.
        if (Row.Entry != Archive.GetEntry(i) || Row.Entry->NameText() != Row.Name)
            return false;
    }
    return true;
}

bool TEntryListModel::MarkChanged(const std::vector<char>& Changes) {
    bool Any = false;
    bool Repaint = false;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        TEntryRow& Row = FEntries[i];
        // Entries beyond the end of Changes count as unchanged, so an empty vector clears the
        // marks.
        const bool Changed = i < Changes.size() && Changes[i] != 0;
        Repaint = Repaint || Changed != Row.Changed;
        Row.Changed = Changed;
        Any = Any || Changed;
    }
    // With no shown rows there is no last index to name. A change on a hidden entry alone still
    // repaints the shown ones.
    if (Repaint && !FRows.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
    return Any;
}

bool TEntryListModel::RowChanged(int Row) const {
    const TEntryRow* Listed = ListedOfRow(Row);
    return Listed != nullptr && Listed->Changed;
}

void TEntryListModel::SetNotes(const std::vector<TEntryNote>& Notes) {
    bool Repaint = false;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        TEntryNote Note = i < Notes.size() ? Notes[i] : TEntryNote();
        if (Note == FEntries[i].Note)
            continue;
        FEntries[i].Note = std::move(Note);
        Repaint = true;
    }
    if (Repaint && !FRows.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

const TEntryNote& TEntryListModel::RowNote(int Row) const {
    // Static because the caller gets a reference, which must stay valid after the return.
    static const TEntryNote None;
    const TEntryRow* Listed = ListedOfRow(Row);
    return Listed != nullptr ? Listed->Note : None;
}

void TEntryListModel::SetDamaged(TDamagedEntries Damaged) {
    // The marks are keyed by entry and not by position, so sorting and filtering leave them right.
    FDamaged = std::move(Damaged);
    if (!FRows.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

// ---- a comparison with another archive -------------------------------------

void TEntryListModel::SetComparison(
    const std::unordered_map<const THMM3ArchiveEntry*, TRowComparison>& Listed,
    std::vector<TOtherRow> Others) {
    beginResetModel();
    for (TEntryRow& Row : FEntries) {
        const auto Found = Listed.find(Row.Entry);
        // Entries not found go back to Item -1, so that no state of an earlier comparison lingers.
        Row.Compared = Found != Listed.end() ? Found->second : TRowComparison();
    }
    FOthers = std::move(Others);
    FComparing = true;
    ApplyFilter();
    endResetModel();
}

void TEntryListModel::EndComparison() {
    beginResetModel();
    DropComparison();
    ApplyFilter();
    endResetModel();
}

// FRows may still hold positions of the other rows dropped here, so a caller must rebuild or empty
// it within the same model reset, as ShowEntries, Clear and EndComparison do.
void TEntryListModel::DropComparison() {
    for (TEntryRow& Row : FEntries)
        Row.Compared = TRowComparison();
    FOthers.clear();
    FComparing = false;
    FDifferencesOnly = false;
}

void TEntryListModel::SetDifferencesOnly(bool Only) {
    beginResetModel();
    // Without a comparison each row has Item -1 and would count as differing: the list would stay
    // whole while FilterActive reported it narrowed.
    FDifferencesOnly = Only && FComparing;
    ApplyFilter();
    endResetModel();
}

const TRowComparison* TEntryListModel::RowComparison(int Row) const {
    if (const TOtherRow* Other = OtherOfRow(Row))
        return &Other->Compared;
    const TEntryRow* Listed = ListedOfRow(Row);
    // An uncompared entry gives nullptr, so that data() adds no state to its tool tip instead of
    // calling it the same.
    return Listed != nullptr && Listed->Compared.Item >= 0 ? &Listed->Compared : nullptr;
}

bool TEntryListModel::RowIsOther(int Row) const {
    return OtherOfRow(Row) != nullptr;
}

int TEntryListModel::ShownEntryCount() const {
    return static_cast<int>(std::count_if(FRows.begin(), FRows.end(), [this](int Listed) {
        // Positions from FEntries.size() on belong to the other archive: with 5 entries, shown
        // positions 0, 3 and 6 count as 2.
        return static_cast<size_t>(Listed) < FEntries.size();
    }));
}

} // namespace varnholt

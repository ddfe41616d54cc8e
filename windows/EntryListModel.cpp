/*
 * Presents an archive's entries as a flat list that can be sorted and filtered without touching
 * the archive. FEntries keeps them in archive order, FOrder holds their indexes in sorted order,
 * and FRows holds the part of FOrder that passes the filter; a row number is looked up in FRows
 * and then in FEntries. A change to one stage must be followed by the later ones: listing redoes
 * all three, sorting the last two, filtering only the last. The entries are pointers into the
 * archive, so ShowEntries or Clear is due before it frees them.
 */
#include "EntryListModel.h"

#include "model/CustomArchive.h"
#include "windows/TextCodec.h"

#include <algorithm>
#include <numeric>

namespace varnholt {

namespace {

const TEntryListModel::TEntryRow& At(const TEntryListModel::TSortList& List, int Index) {
    return List[static_cast<size_t>(Index)];
}

} // namespace

TEntryListModel::TEntryListModel(QObject* Parent) : QAbstractListModel(Parent) {
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

void TEntryListModel::ShowEntries(const THMM3CustomArchive& Archive) {
    beginResetModel();
    FEntries.clear();
    FEntries.reserve(static_cast<size_t>(Archive.Count()));
    for (int i = 0; i < Archive.Count(); ++i) {
        THMM3ArchiveEntry* Entry = Archive.GetEntry(i);
        std::string Name = Entry->NameText();
        // The members of a braced list are evaluated from left to right, so the text is made from
        // Name before Name is moved away.
        FEntries.push_back({Entry, TextFromBytes(Name), std::move(Name)});
    }
    FOrder.resize(FEntries.size());
    std::iota(FOrder.begin(), FOrder.end(), 0);
    // Must come before OrderBy, as every sort order reads NameRank, if only to settle ties.
    RankNames();
    OrderBy(FSortKind);
    ApplyFilter();
    endResetModel();
}

// The sort kind and the filter stay and apply to the next archive shown.
void TEntryListModel::Clear() {
    beginResetModel();
    FEntries.clear();
    FOrder.clear();
    FRows.clear();
    endResetModel();
}

int TEntryListModel::rowCount(const QModelIndex& Parent) const {
    // A valid parent is a row, and the rows of a flat list have no children.
    return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

QVariant TEntryListModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    if (Role == Qt::DisplayRole)
        return TextOfRow(Index.row());
    return {};
}

THMM3ArchiveEntry* TEntryListModel::EntryOfRow(int Row) const {
    if (Row < 0 || Row >= rowCount())
        return nullptr;
    return At(FEntries, FRows[static_cast<size_t>(Row)]).Entry;
}

QString TEntryListModel::TextOfRow(int Row) const {
    if (Row < 0 || Row >= rowCount())
        return {};
    return At(FEntries, FRows[static_cast<size_t>(Row)]).Text;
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
    // Gives 1, 0 or -1 without subtracting the sizes, which could overflow. For 5 and 9 it is 0 -
    // 1 = -1.
    return (A > B) - (A < B);
}

int TEntryListModel::CompareBySizeDesc(const TSortList& List, int I, int J) {
    return -CompareBySizeAsc(List, I, J);
}

// Comparing two names through the collator costs far more than comparing two numbers: the
// names are put in order once when they are listed, and every sort then compares their
// places. (The collator's own comparison, not its sort keys: the keys of some platforms'
// collators ignore the case insensitivity.)
void TEntryListModel::RankNames() {
    std::vector<size_t> Order(FEntries.size());
    std::iota(Order.begin(), Order.end(), size_t(0));
    const auto Collate = [this](size_t I, size_t J) {
        return FCollator.compare(FEntries[I].Text, FEntries[J].Text);
    };
    std::sort(Order.begin(), Order.end(), [&](size_t I, size_t J) { return Collate(I, J) < 0; });
    // Names the collator holds equal share a rank, so they still compare as equal later. "b.pcx",
    // "A.def" and "a.DEF" get the ranks 1, 0 and 0.
    int Rank = 0;
    for (size_t i = 0; i < Order.size(); ++i) {
        if (i > 0 && Collate(Order[i - 1], Order[i]) != 0)
            ++Rank;
        FEntries[Order[i]].NameRank = Rank;
    }
}

// A kind outside the range leaves the list as it is. The filter is applied again because FRows
// copies its order from FOrder.
void TEntryListModel::Sort(int Kind) {
    if (Kind < skNameAscending || Kind > skSizeDescending)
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
    // Equal sizes are settled by ascending name, in the descending order too: b with 300, a with
    // 300 and c with 500 come out as c, a, b when the largest is first. Entries equal in both may
    // end in either order, as std::sort is not stable.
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

// Keeps the sorted order: when FOrder is {2, 0, 1} and entry 0 does not match, FRows becomes {2,
// 1} and row 1 shows entry 1. Callers wrap this in a model reset, since the number of rows can
// change.
void TEntryListModel::ApplyFilter() {
    FRows.clear();
    if (!FFilter.Active()) {
        FRows = FOrder;
        return;
    }
    for (const int Index : FOrder)
        if (FFilter.Matches(At(FEntries, Index).Name))
            FRows.push_back(Index);
}

bool TEntryListModel::ListsEntriesOf(const THMM3CustomArchive& Archive) const {
    if (Archive.Count() != EntryCount())
        return false;
    for (int i = 0; i < Archive.Count(); ++i) {
        const TEntryRow& Row = At(FEntries, i);
        // The pointers are compared first, so a listed entry that has since been freed is not
        // followed. The name then catches an entry that was renamed in place.
        if (Row.Entry != Archive.GetEntry(i) || Row.Entry->NameText() != Row.Name)
            return false;
    }
    return true;
}

// Returns whether any entry is changed, including those the filter hides. Views are told only when
// a mark differs from before, and without a reset, so they keep their selection. If the only
// changed entry becomes unchanged, the rows are repainted and the result is false.
bool TEntryListModel::MarkChanged(const std::function<bool(const THMM3ArchiveEntry&)>& IsChanged) {
    bool Any = false;
    bool Repaint = false;
    for (TEntryRow& Row : FEntries) {
        const bool Changed = IsChanged(*Row.Entry);
        Repaint = Repaint || Changed != Row.Changed;
        Row.Changed = Changed;
        Any = Any || Changed;
    }
    if (Repaint && !FRows.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
    return Any;
}

bool TEntryListModel::RowChanged(int Row) const {
    if (Row < 0 || Row >= rowCount())
        return false;
    return At(FEntries, FRows[static_cast<size_t>(Row)]).Changed;
}

} // namespace varnholt

/*
 * Remembers entries by address instead of by row, since rows get new numbers when the list is
 * filtered or sorted. Construct the object before the rows change and call Restore after; the
 * addresses are only compared, not read.
 */
#include "KeptSelection.h"

#include "windows/browser/list/EntryListModel.h"

#include <QItemSelectionModel>
#include <QListView>

namespace varnholt {

TKeptSelection::TKeptSelection(QListView* List, const TEntryListModel* Rows)
    : FList(List), FRows(Rows) {
    for (const QModelIndex& Row : FList->selectionModel()->selectedRows())
        FSelected.insert(FRows->EntryOfRow(Row.row()));
    FCurrent = FRows->EntryOfRow(FList->currentIndex().row());
}

void TKeptSelection::Restore() const {
    QItemSelection Selection;
    QModelIndex Current;
    for (int Row = 0; Row < FRows->rowCount(); ++Row) {
        const THMM3ArchiveEntry* Entry = FRows->EntryOfRow(Row);
        const QModelIndex Index = FRows->index(Row);
        if (FSelected.count(Entry) != 0)
            Selection.select(Index, Index);
        if (Entry == FCurrent && FCurrent != nullptr)
            Current = Index;
    }
    QItemSelectionModel* Model = FList->selectionModel();
    // NoUpdate moves the current index without touching the selection; the select after it then
    // replaces the whole selection, clearing it when no noted entry is shown.
    if (Current.isValid())
        Model->setCurrentIndex(Current, QItemSelectionModel::NoUpdate);
    Model->select(Selection, QItemSelectionModel::ClearAndSelect);
    if (Current.isValid())
        FList->scrollTo(Current, QAbstractItemView::PositionAtCenter);
}

} // namespace varnholt

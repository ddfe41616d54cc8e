// Keeps the selected entries and the current one of the archive browser's list across a
// change of the rows (a new filter, a new order), in which the view's own selection is
// lost: afterwards the entries still shown are selected again and the current one is
// scrolled into view.
#pragma once

#include "model/archives/ArchiveEntry.h"

#include <unordered_set>

class QListView;

namespace varnholt {

class TEntryListModel;

class TKeptSelection {
public:
    // Takes note of what List, which shows Rows, has selected now.
    TKeptSelection(QListView* List, const TEntryListModel* Rows);
    // Selects the noted entries that are shown now and scrolls the current one into view.
    void Restore() const;

private:
    QListView* FList;
    const TEntryListModel* FRows;
    std::unordered_set<const THMM3ArchiveEntry*> FSelected;
    const THMM3ArchiveEntry* FCurrent = nullptr;
};

} // namespace varnholt

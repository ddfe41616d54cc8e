// The rows of an archive browser's list, reached as a user sees them: through the list
// named ListBox1 and what it shows.
#pragma once

#include "Find.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QStringList>

namespace varnholt::test {

inline QListView* EntryList(const QObject* Browser) {
    return Child<QListView>(Browser, "ListBox1");
}

inline int RowCount(const QObject* Browser) {
    return EntryList(Browser)->model()->rowCount();
}

inline QModelIndex RowAt(const QObject* Browser, int Row) {
    return EntryList(Browser)->model()->index(Row, 0);
}

// The texts of the rows, top to bottom.
inline QStringList RowTexts(const QObject* Browser) {
    QStringList Texts;
    for (int i = 0; i < RowCount(Browser); ++i)
        Texts.append(RowAt(Browser, i).data().toString());
    return Texts;
}

// Makes Row the current and selected row, as a click on it does.
inline void SelectRow(const QObject* Browser, int Row) {
    EntryList(Browser)->setCurrentIndex(RowAt(Browser, Row));
}

} // namespace varnholt::test

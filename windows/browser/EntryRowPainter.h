// How the rows of the archive browser's list are drawn: where each part of a row goes (the
// change mark, the name, "packed" or a problem in a word, the comparison's state, the size)
// and the painting itself, as the list's item delegate.
#pragma once

#include "model/archives/ArchiveEntry.h"
#include "windows/browser/list/EntryNotes.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

class QFontMetrics;
class QListView;
class QPainter;
class QPalette;

namespace varnholt {

class TEntryListModel;

// Where and how one row of the entry list is drawn.
struct TRowLayout {
    QColor Background;
    QColor TextColor;   // the name
    QColor PackedColor; // "packed": green, or the highlighted-text colour when selected
    QColor SizeColor;   // the size: window text, or the highlighted-text colour when selected
    QRect NameRect;     // the measured name; empty when the row has no text
    bool ShowPacked = false;
    QRect PackedRect; // "packed", in green, 10 pixels after the name
    bool ShowSize = false;
    QRect SizeRect;         // the last 100 pixels of the row (more when the size needs it), 1
                            // pixel inside it
    QString SizeText;       // drawn right-aligned
    bool ShowState = false; // compared with another archive: the entry's state, before the
    QRect StateRect;        // size column (at the row's end when sizes are hidden)
    QString StateText;
    bool ShowMark = false; // the entry changed: a dot before the name, which moves right
    QRect MarkRect;
    bool ShowNote = false; // a problem in a word ("damaged", "missing") in place of "packed"
    QString NoteText;
    QColor NoteColor;
    QRect NoteRect;
};

class TEntryRowPainter : public QStyledItemDelegate {
public:
    static constexpr int RowHeight = 18; // at the least; more when the list's font needs it
    static constexpr int SizeColumnWidth = 100;
    static constexpr int MinimumListWidthForSizes = 200;
    static constexpr int StateGap = 8; // between the state column and what follows it

    // Paints the rows of Rows in List, as its item delegate (List's child).
    TEntryRowPainter(QListView* List, const TEntryListModel* Rows);

    // Where the parts of a row go, for the row rectangle Rect of a list ListWidth wide.
    static TRowLayout LayoutRow(const QFontMetrics& Metrics, const QPalette& Palette,
                                const QRect& Rect, const QString& Text,
                                const THMM3ArchiveEntry* Entry, bool Selected, int ListWidth,
                                bool Changed = false, const TEntryNote* Note = nullptr,
                                const QString& State = QString());
    // The width of the state column a comparison adds: its widest word and a gap.
    static int StateColumnWidth(const QFontMetrics& Metrics);
    // The room the size column keeps for the largest size (at least SizeColumnWidth).
    static int SizeColumnReserve(const QFontMetrics& Metrics);
    // The height of a row in a list of Metrics' font.
    static int RowHeightFor(const QFontMetrics& Metrics);
    // The mark drawn before the name of a changed entry.
    static QColor ChangedMarkColor();
    // The colour of a damaged entry's name and of the word that names a problem.
    static QColor ProblemColor();

    // Draws row Index into Rect.
    void DrawRow(QPainter& Canvas, int Index, const QRect& Rect, bool Selected) const;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    QListView* FList;
    const TEntryListModel* FRows;
};

} // namespace varnholt

#include "EntryRowPainter.h"

#include "windows/browser/list/EntryListModel.h"
#include "windows/shared/SizeText.h"

#include <QListView>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace varnholt {

namespace {

const QColor kSelectedBackground(0, 0, 128);
const QColor kPackedText(0, 128, 0);
const QColor kChangedMark(230, 120, 0); // readable on the window colour and the selection
const QColor kProblemText(192, 0, 0);
constexpr int kTextFlags = Qt::AlignVCenter | Qt::TextSingleLine;

} // namespace

TEntryRowPainter::TEntryRowPainter(QListView* List, const TEntryListModel* Rows)
    : QStyledItemDelegate(List), FList(List), FRows(Rows) {
    List->setItemDelegate(this);
}

void TEntryRowPainter::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                             const QModelIndex& Index) const {
    Painter->save();
    DrawRow(*Painter, Index.row(), Option.rect, Option.state.testFlag(QStyle::State_Selected));
    Painter->restore();
    if (Option.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect Focus;
        Focus.QStyleOption::operator=(Option);
        Focus.backgroundColor = Option.palette.color(QPalette::Base);
        FList->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, Painter, Option.widget);
    }
}

QSize TEntryRowPainter::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const {
    return {Option.rect.width(), RowHeightFor(FList->fontMetrics())};
}

int TEntryRowPainter::RowHeightFor(const QFontMetrics& Metrics) {
    return std::max(RowHeight, Metrics.height() + 2);
}

QColor TEntryRowPainter::ChangedMarkColor() {
    return kChangedMark;
}

QColor TEntryRowPainter::ProblemColor() {
    return kProblemText;
}

TRowLayout TEntryRowPainter::LayoutRow(const QFontMetrics& Metrics, const QPalette& Palette,
                                       const QRect& Rect, const QString& Text,
                                       const THMM3ArchiveEntry* Entry, bool Selected, int ListWidth,
                                       bool Changed, const TEntryNote* Note, const QString& State) {
    TRowLayout Row;
    Row.Background = Selected ? kSelectedBackground : Palette.color(QPalette::Base);
    // A selected row draws every text in the highlighted-text colour, readable on the
    // selection; other rows keep the name and size in window text and "packed" in green.
    const QColor Highlighted = Palette.color(QPalette::HighlightedText);
    Row.TextColor = Selected ? Highlighted : Palette.color(QPalette::Text);
    Row.PackedColor = Selected ? Highlighted : kPackedText;
    Row.SizeColor = Selected ? Highlighted : Palette.color(QPalette::Text);

    // The name, measured as one line, 1 pixel inside the row. Without a name the mark
    // follows an empty name at the row's start.
    const int TextWidth = Text.isEmpty() ? 0 : Metrics.horizontalAdvance(Text);
    Row.NameRect = QRect(Rect.left() + 1, Rect.top() + 1, TextWidth, Metrics.height());
    if (Entry == nullptr)
        return Row;
    if (Changed) {
        // A dot before the name, which moves right by the dot and a gap.
        const int Dot = std::max(6, Metrics.height() / 3);
        Row.ShowMark = true;
        Row.MarkRect = QRect(Rect.left() + 2, Rect.top() + (Rect.height() - Dot) / 2, Dot, Dot);
        Row.NameRect.translate(Dot + 4, 0);
    }

    // After the name: a problem in red, or else "packed" in green.
    const int Left = Row.NameRect.left() + TextWidth + 10;
    const int RightEdge = Rect.left() + Rect.width() - 1; // exclusive
    const QRect AfterName(Left, Row.NameRect.top(), RightEdge - Left, Metrics.height());
    if (Note != nullptr && !Note->Word.isEmpty()) {
        Row.NoteText = Note->Word;
        Row.NoteColor = Selected ? Highlighted : kProblemText;
        Row.NoteRect = AfterName;
        Row.ShowNote = AfterName.width() > 0;
    } else if (Entry->PackedSize > 0) {
        Row.PackedRect = AfterName;
        Row.ShowPacked = AfterName.width() > 0;
    }
    // A changed entry shows the size its file has now, which "Make" will store.
    const int64_t Size =
        Note != nullptr && Note->CurrentSize >= 0 ? Note->CurrentSize : Entry->Size;
    Row.SizeText = FormatSize(
        static_cast<int32_t>(std::min<int64_t>(Size, std::numeric_limits<int32_t>::max())));
    // A wide font may need more than the column's 100 pixels for a large size.
    const int SizeWidth = std::max(SizeColumnWidth, Metrics.horizontalAdvance(Row.SizeText));
    Row.SizeRect = QRect(Rect.left() + Rect.width() - 1 - SizeWidth, Rect.top() + 1, SizeWidth,
                         Rect.height() - 2);
    Row.ShowSize = ListWidth >= MinimumListWidthForSizes;
    if (!State.isEmpty()) {
        // One column for every row: before the room of the largest size.
        const int End =
            Row.ShowSize ? RightEdge - SizeColumnReserve(Metrics) - StateGap : RightEdge;
        const int Width = StateColumnWidth(Metrics);
        Row.StateText = State;
        Row.StateRect = QRect(End - Width, Rect.top() + 1, Width, Rect.height() - 2);
        Row.ShowState = true;
        // "packed" or a note never runs into the state: shown whole before it, or not at all
        // (the tool tip still tells).
        for (QRect* After : {&Row.PackedRect, &Row.NoteRect})
            if (After->right() >= Row.StateRect.left())
                After->setRight(Row.StateRect.left() - 1);
        Row.ShowPacked = Row.ShowPacked && Row.PackedRect.width() >=
                                               Metrics.horizontalAdvance(QStringLiteral("packed"));
        Row.ShowNote =
            Row.ShowNote && Row.NoteRect.width() >= Metrics.horizontalAdvance(Row.NoteText);
    }
    return Row;
}

int TEntryRowPainter::SizeColumnReserve(const QFontMetrics& Metrics) {
    return std::max(SizeColumnWidth,
                    Metrics.horizontalAdvance(FormatSize(std::numeric_limits<int32_t>::max())));
}

int TEntryRowPainter::StateColumnWidth(const QFontMetrics& Metrics) {
    int Widest = 0;
    for (const TEntryState State : {TEntryState::esOnlyHere, TEntryState::esOnlyThere,
                                    TEntryState::esChanged, TEntryState::esSame})
        Widest = std::max(Widest, Metrics.horizontalAdvance(EntryStateText(State)));
    return Widest + StateGap;
}

void TEntryRowPainter::DrawRow(QPainter& Canvas, int Index, const QRect& Rect,
                               bool Selected) const {
    if (Index < 0 || Index >= FRows->rowCount())
        return;
    const QString Text = FRows->TextOfRow(Index);
    Canvas.setFont(FList->font());
    const TRowComparison* Compared = FRows->RowComparison(Index);
    TRowLayout Row =
        LayoutRow(Canvas.fontMetrics(), FList->palette(), Rect, Text, FRows->RecordOfRow(Index),
                  Selected, FList->width(), FRows->RowChanged(Index), &FRows->RowNote(Index),
                  Compared != nullptr ? EntryStateText(Compared->State) : QString());
    // An entry of the other archive, which this one lacks, shows its name greyed.
    if (FRows->RowIsOther(Index) && !Selected)
        Row.TextColor = FList->palette().color(QPalette::Disabled, QPalette::Text);
    Canvas.fillRect(Rect, Row.Background);
    if (Row.ShowMark) {
        Canvas.save();
        Canvas.setRenderHint(QPainter::Antialiasing);
        Canvas.setPen(Qt::NoPen);
        Canvas.setBrush(ChangedMarkColor());
        Canvas.drawEllipse(Row.MarkRect);
        Canvas.restore();
    }
    if (!Text.isEmpty()) {
        // An entry whose data the load or the last test found damaged shows its name in red.
        const bool Damaged = FRows->EntryDamaged(FRows->EntryOfRow(Index)) && !Selected;
        Canvas.setPen(Damaged ? kProblemText : Row.TextColor);
        Canvas.drawText(Row.NameRect, Qt::AlignLeft | kTextFlags, Text);
    }
    if (Row.ShowPacked) {
        Canvas.setPen(Row.PackedColor);
        Canvas.drawText(Row.PackedRect, Qt::AlignLeft | kTextFlags, QStringLiteral("packed"));
    }
    if (Row.ShowNote) {
        Canvas.setPen(Row.NoteColor);
        Canvas.drawText(Row.NoteRect, Qt::AlignLeft | kTextFlags, Row.NoteText);
    }
    if (Row.ShowState) {
        Canvas.setPen(Row.TextColor);
        Canvas.drawText(Row.StateRect, Qt::AlignLeft | kTextFlags, Row.StateText);
    }
    if (Row.ShowSize) {
        Canvas.setPen(Row.SizeColor);
        Canvas.drawText(Row.SizeRect, Qt::AlignRight | kTextFlags, Row.SizeText);
    }
}

} // namespace varnholt

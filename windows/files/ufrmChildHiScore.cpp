/*
 * Shows the two tables of a high-score file in two editable grids and writes them back. Loading
 * fills the grids from FHiScoreFile; "Make" reads the cells back into its records, saves them and
 * opens the file again, so the grids end up showing what was stored. The grid itself knows nothing
 * of scores: it reports edits with CellEdited and asks the CellProblem function it was given why a
 * text will not be taken. The window turns CellEdited into its modified mark, but only while
 * FLoaded is set, the same flag that lets "Make" write. A problem is only a warning: it frames the
 * cell and shows a text, but does not stop "Make".
 */
#include "ufrmChildHiScore.h"

#include "model/shared/NumberText.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/TextCodec.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace varnholt {

namespace {

// Columns of the grids; record n of a table is row n + 1.
enum TColumn {
    // Starts at 1 because column 0 is the grid's fixed column. The values also index ColWidths.
    colPlayer = 1,
    colMap = 2,
    colDays = 3,
    colHiScore = 4,
    colHeroes = 5,
    // Filled from the record for viewing; ReadGrid does not read this column back.
    colReserved = 6
};

// The named family comes first and the other two stand in where it is not installed. The size is
// in pixels, like the designed column widths and row heights.
QFont NamedFont(const QString& Family, int PixelSize) {
    QFont Font;
    Font.setFamilies({Family, QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(PixelSize);
    return Font;
}

// The frame of a cell whose text will not be taken.
const QColor kProblemColor(Qt::red);

QString NumberText(uint32_t Value) {
    return QString::number(Value);
}

// Only 1 takes the singular: "1 byte", but "0 bytes" and "32 bytes".
QString SizeText(int64_t Size) {
    return QStringLiteral("%1 byte%2").arg(Size).arg(Size == 1 ? "" : "s");
}

// Why a number cell's text will not be taken: "Make" keeps the stored value for it.
QString NumberCellProblem(int ACol, int, const QString& Text) {
    const char* Title = ACol == colDays      ? "Days"
                        : ACol == colHiScore ? "HiScore"
                        : ACol == colHeroes  ? "Heroes"
                                             : nullptr;
    int32_t Value = 0;
    // Player, Map and Reserved have no title here, so their texts are not judged.
    if (Title == nullptr)
        return {};
    if (TryStrToInt32(Text.toStdString(), Value)) {
        // The file's HiScore is limited: Make's clamping is told before it happens.
        const auto Stored = static_cast<uint32_t>(Value);
        // Compared without a sign, so one test catches both cases: -1 becomes 4294967295, which is
        // above the limit too. The wording below then tells the two cases apart.
        if (ACol != colHiScore || Stored <= THHM3HiScoreFile::MaxHiScore)
            return {};
        const QString Above = Value < 0 ? QStringLiteral("negative, which the file takes as above")
                                        : QStringLiteral("above");
        return QStringLiteral("HiScore: \"%1\" is %2 %3: Make stores %3")
            .arg(Text, Above)
            .arg(THHM3HiScoreFile::MaxHiScore);
    }
    // Both texts go in with one arg call, so a "%1" or "%2" typed into the cell is shown as typed
    // and not replaced.
    return QStringLiteral("%1: \"%2\" is no whole number from -2147483648 to 2147483647 (or "
                          "hexadecimal after $ or 0x); Make keeps the stored value")
        .arg(QLatin1String(Title), Text);
}

} // namespace

// ---- the grid --------------------------------------------------------------------

// Draws the title cells as buttons; the other cells as any item view does.
class TStringGrid::TCellDelegate : public QStyledItemDelegate {
public:
    explicit TCellDelegate(TStringGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        if (!FGrid->IsFixed(Index.column(), Index.row())) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            // Judges the text stored in the cell. A text still being typed is judged by
            // EditorTextChanged, which frames the editor instead.
            if (!FGrid->ProblemOf(Index.column(), Index.row(), Index.data().toString()).isEmpty()) {
                Painter->save();
                // A pen 2 pixels wide on a rectangle drawn in by 1 covers the cell's outermost 2
                // pixels and does not spill into its neighbours. The painter is shared with the
                // other cells, hence save and restore.
                Painter->setPen(QPen(kProblemColor, 2));
                Painter->drawRect(QRectF(Option.rect).adjusted(1, 1, -1, -1));
                Painter->restore();
            }
            return;
        }
        // Title cells are never enabled, yet they are drawn in the normal colours.
        const QPalette& Palette = Option.palette;
        Painter->fillRect(Option.rect, Palette.color(QPalette::Active, QPalette::Button));
        Painter->setPen(Palette.color(QPalette::Active, QPalette::Light));
        Painter->drawLine(Option.rect.topLeft(), Option.rect.topRight());
        Painter->drawLine(Option.rect.topLeft(), Option.rect.bottomLeft());
        Painter->setPen(Palette.color(QPalette::Active, QPalette::ButtonText));
        Painter->setFont(Option.font);
        Painter->drawText(Option.rect.adjusted(2, 0, -2, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          Index.data(Qt::DisplayRole).toString());
    }

    // The grid hears of every character typed into an editor, before the editor's text
    // goes into its cell: it marks the window changed and checks the text.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        QWidget* Editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (auto* Line = qobject_cast<QLineEdit*>(Editor)) {
            // textEdited comes only from the user's typing, so filling the editor from the cell
            // does not count as a change. textChanged below comes in both cases, so a stored text
            // with a problem is framed as soon as its editor opens.
            connect(Line, &QLineEdit::textEdited, FGrid, &TStringGrid::CellEdited);
            const int Col = Index.column();
            const int Row = Index.row();
            TStringGrid* Grid = FGrid;
            // With Line as the context, the connection ends with the editor. The column and row
            // are copied because a model index is not meant to be kept.
            connect(Line, &QLineEdit::textChanged, Line,
                    [Grid, Line, Col, Row](const QString& Text) {
                        Grid->EditorTextChanged(Line, Col, Row, Text);
                    });
        }
        return Editor;
    }

private:
    TStringGrid* FGrid;
};

TStringGrid::TStringGrid(int ColCount, int RowCount, int FixedCols, int FixedRows, QWidget* Parent)
    : QTableWidget(RowCount, ColCount, Parent), FFixedCols(FixedCols), FFixedRows(FixedRows) {
    horizontalHeader()->hide(); // the title cells are the grid's own first row and column
    verticalHeader()->hide();
    // Lowers the style's own minimum, which could otherwise make rows or columns larger than the
    // sizes set for them.
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(1);
    setShowGrid(true);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The current cell opens its editor as soon as it becomes current.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setItemDelegate(new TCellDelegate(this));
    // Every cell gets an item at once: SetCells does nothing for a cell without one, and the flags
    // of the title cells need an item to hold them.
    for (int Row = 0; Row < RowCount; ++Row) {
        for (int Col = 0; Col < ColCount; ++Col) {
            auto* Item = new QTableWidgetItem;
            if (IsFixed(Col, Row))
                Item->setFlags(Qt::NoItemFlags); // skipped by the keyboard and the mouse
            setItem(Row, Col, Item);
        }
    }
    // Only when a cell is left beside the titles; otherwise there is nothing to edit.
    if (FixedRows < RowCount && FixedCols < ColCount)
        setCurrentCell(FixedRows, FixedCols);
    // Connected after the cells are made, so making them reports nothing. The signal also comes
    // when the program itself calls SetCells, so whoever listens to CellEdited has to tell loading
    // from editing. Title cells are left out, which lets FormShow rewrite the titles without
    // marking the window modified.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
        if (!IsFixed(Item->column(), Item->row()))
            emit CellEdited();
    });
}

// Takes the column first and the row second, the reverse of Qt's item(row, column). A cell without
// an item reads as empty.
QString TStringGrid::Cells(int ACol, int ARow) const {
    const QTableWidgetItem* Item = item(ARow, ACol);
    return Item ? Item->text() : QString();
}

void TStringGrid::SetCells(int ACol, int ARow, const QString& Text) {
    if (QTableWidgetItem* Item = item(ARow, ACol))
        Item->setText(Text);
}

// Puts the text being typed into its cell. Without this, a reader of the cells would miss it,
// since the editor hands its text over only when editing ends.
void TStringGrid::CommitEditor() {
    if (QWidget* Editor = indexWidget(currentIndex()))
        commitData(Editor);
}

// Empty means "no problem"; this is also the answer for title cells and for a grid that was given
// no CellProblem.
QString TStringGrid::ProblemOf(int ACol, int ARow, const QString& Text) const {
    return CellProblem && !IsFixed(ACol, ARow) ? CellProblem(ACol, ARow, Text) : QString();
}

// Runs on every change of the editor's text. Typing "12x" as Days frames the editor and shows the
// reason; deleting the "x" removes both. Further good texts then leave the status text alone,
// because FShowsProblem is false by that time.
void TStringGrid::EditorTextChanged(QWidget* Editor, int ACol, int ARow, const QString& Text) {
    const QString Problem = ProblemOf(ACol, ARow, Text);
    Editor->setStyleSheet(
        Problem.isEmpty() ? QString() : QStringLiteral("QLineEdit { border: 2px solid red; }"));
    // Only a text of this grid's is cleared: a hint shown since stays.
    if (!Problem.isEmpty() || FShowsProblem)
        ShowStatusText(this, Problem);
    FShowsProblem = !Problem.isEmpty();
}

// DesignWidths needs one entry for each column. The designed sizes are lower limits: in a column
// designed 80 wide, a text 95 pixels wide gives 95 + 10 = 105. The title row is measured as well.
void TStringGrid::FitToTexts(const int* DesignWidths, int DesignRowHeight) {
    const QFontMetrics Metrics = fontMetrics();
    constexpr int Padding = 10; // the cell's margins and grid line
    for (int Col = 0; Col < columnCount(); ++Col) {
        int Width = DesignWidths[Col];
        for (int Row = 0; Row < rowCount(); ++Row)
            Width = std::max(Width, Metrics.horizontalAdvance(Cells(Col, Row)) + Padding);
        setColumnWidth(Col, Width);
    }
    const int Height = std::max(DesignRowHeight, Metrics.height() + 6);
    verticalHeader()->setDefaultSectionSize(Height);
    for (int Row = 0; Row < rowCount(); ++Row)
        setRowHeight(Row, Height);
}

void TStringGrid::focusInEvent(QFocusEvent* Event) {
    QTableWidget::focusInEvent(Event);
    // Also after Enter or Esc closed the editor: the focus comes back to the grid.
    const QModelIndex Current = currentIndex();
    // Opens an editor only when the current cell has none, so one that is already open is not
    // disturbed.
    if (Current.isValid() && state() != QAbstractItemView::EditingState &&
        indexWidget(Current) == nullptr)
        edit(Current);
}

// ---- the window ---------------------------------------------------------------

TfrmMDIHiScore::TfrmMDIHiScore(QWidget* Owner)
    : QWidget(qobject_cast<QMdiArea*>(Owner) ? nullptr : Owner) {
    setObjectName(QStringLiteral("frmMDIHiScore"));
    setWindowTitle(QStringLiteral("frmMDIHiScore"));
    setAttribute(Qt::WA_DeleteOnClose); // closing frees the window and its file
    SetUpForm(this);
    resize(662, 305);

    pnlTools = new QFrame(this);
    pnlTools->setObjectName(QStringLiteral("pnlTools"));
    pnlTools->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlTools->setFixedHeight(ToolBarHeight);
    sbtnMake = new QPushButton(QStringLiteral("Make"), pnlTools);
    sbtnMake->setObjectName(QStringLiteral("sbtnMake"));
    sbtnMake->setGeometry(7, 2, 57, 22);
    // A click leaves the focus in the cell's editor, so the text typed last may not be in its cell
    // yet; sbtnMakeClick commits it for that reason.
    sbtnMake->setFocusPolicy(Qt::NoFocus);

    lbWarning = NewWarningBand(this, "lbWarning");

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->setFont(NamedFont(QStringLiteral("Verdana"), 11));
    // Grid is a reference to the member pointer, so the call itself sets sgCompany or sgStandart.
    // Both sheets are built alike, with one fixed column and one fixed row.
    const auto AddSheet = [this](const char* SheetName, const QString& Caption,
                                 const char* GridName, TStringGrid*& Grid) {
        auto* Sheet = new QWidget;
        Sheet->setObjectName(QLatin1String(SheetName));
        Grid = new TStringGrid(ColCount, RowCount, 1, 1, Sheet);
        Grid->setObjectName(QLatin1String(GridName));
        Grid->setFont(NamedFont(QStringLiteral("Tahoma"), 11));
        Grid->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
        for (int Col = 0; Col < ColCount; ++Col)
            Grid->setColumnWidth(Col, ColWidths[Col]);
        // The window opens with every column and row in view.
        Grid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        Grid->CellProblem = NumberCellProblem;
        auto* SheetLayout = new QVBoxLayout(Sheet);
        SheetLayout->setContentsMargins(0, 0, 0, 0);
        SheetLayout->addWidget(Grid);
        pcMain->addTab(Sheet, Caption);
        return Sheet;
    };
    tsCompany = AddSheet("tsCompany", QStringLiteral("Company"), "sgCompany", sgCompany);
    tsStandart = AddSheet("tsStandart", QStringLiteral("Standart"), "sgStandart", sgStandart);
    pcMain->setCurrentIndex(0);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(pnlTools);
    Layout->addWidget(lbWarning);
    Layout->addWidget(pcMain, 1);

    connect(sbtnMake, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnMakeClick(); }));
    // Edits count once a file is loaded, not while its records fill the grids; the grids of
    // a file that failed to load hold nothing that could be written.
    for (TStringGrid* Grid : {sgCompany, sgStandart})
        connect(Grid, &TStringGrid::CellEdited, this, [this] {
            if (FLoaded)
                MarkModified(this, true);
        });

    // One object for the life of the window: each OpenFile loads into it again, and "Make" changes
    // its records in place.
    FHiScoreFile = std::make_unique<THHM3HiScoreFile>();
    // The titles are there before the window is first shown; FormShow writes them again.
    SetColumnTitles(sgCompany);
    SetColumnTitles(sgStandart);
    sbtnMake->setEnabled(false);
    FitControls();
    FControlsBuilt = true;
    // FitControls may have widened the columns for the font, so the designed size is only the
    // least the window opens with.
    resize(QSize(662, 305).expandedTo(sizeHint()));

    // The area was not taken as the parent above: the sub-window that addSubWindow makes becomes
    // the parent.
    if (auto* Area = qobject_cast<QMdiArea*>(Owner))
        Area->addSubWindow(this)->show();
}

TfrmMDIHiScore::~TfrmMDIHiScore() = default;

void TfrmMDIHiScore::FitControls() {
    // The button is placed first because its right end sets the minimum width below, which is at
    // least 200.
    const int Right = PlaceToolRow(pnlTools, ToolBarHeight, {{sbtnMake, {7, 2, 57, 22}}});
    sgCompany->FitToTexts(ColWidths, DefaultRowHeight);
    sgStandart->FitToTexts(ColWidths, DefaultRowHeight);
    // The button, the tabs and a few rows of the grid stay in view.
    setMinimumSize(std::max(Right + 7, 200), pnlTools->height() + 5 * DefaultRowHeight);
}

// Widens the window by what the wider need of the two grids lacks; it does not make it narrower.
// Run it after FitToTexts has set the column widths, since the hints come from them.
void TfrmMDIHiScore::KeepColumnsInView() {
    int Grow = 0;
    for (TStringGrid* Grid : {sgCompany, sgStandart}) {
        Grid->horizontalScrollBar()->setValue(0);
        // Both sheets take the tab's room; the grid's hint is the width its columns need.
        Grow = std::max(Grow, Grid->sizeHint().width() - Grid->parentWidget()->width());
    }
    if (Grow <= 0)
        return;
    // Inside an MDI area the sub-window is the frame to resize; a window of its own resizes
    // itself.
    auto* Sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* Frame = Sub != nullptr ? static_cast<QWidget*>(Sub) : this;
    if (Sub != nullptr && Sub->mdiArea() != nullptr) {
        const int Room = Sub->mdiArea()->viewport()->width();
        // Grows only as far as the area has room. With an area 800 wide and a sub-window 662 wide,
        // a need of 200 is cut to 138, and the sub-window moves to x = 0. A need of 50 is met in
        // full, with x held between 0 and 88 so that the right edge stays in view.
        Grow = std::min(Grow, std::max(0, Room - Sub->width()));
        Sub->move(std::clamp(Sub->x(), 0, std::max(0, Room - Sub->width() - Grow)), Sub->y());
    }
    Frame->resize(Frame->width() + Grow, Frame->height());
}

QSize TfrmMDIHiScore::sizeHint() const {
    return QWidget::sizeHint().expandedTo(minimumSize());
}

void TfrmMDIHiScore::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    // A font change that comes during construction is passed over, as the grids may not exist yet;
    // the constructor calls FitControls itself once they do.
    if (Event->type() == QEvent::FontChange && FControlsBuilt)
        FitControls();
}

void TfrmMDIHiScore::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    FormShow();
}

void TfrmMDIHiScore::FormShow() {
    SetColumnTitles(sgCompany);
    SetColumnTitles(sgStandart);
}

void TfrmMDIHiScore::SetColumnTitles(TStringGrid* Grid) {
    Grid->SetCells(colPlayer, 0, QStringLiteral("Player"));
    Grid->SetCells(colMap, 0, QStringLiteral("Map"));
    Grid->SetCells(colDays, 0, QStringLiteral("Days"));
    Grid->SetCells(colHiScore, 0, QStringLiteral("HiScore"));
    Grid->SetCells(colHeroes, 0, QStringLiteral("Heroes"));
    Grid->SetCells(colReserved, 0, QStringLiteral("Reserved"));
}

// ---- loading -------------------------------------------------------------------

void TfrmMDIHiScore::OpenFile(const QString& FileName) {
    OpenFile(BytesFromText(FileName));
}

void TfrmMDIHiScore::OpenFile(const std::string& FileName) {
    // sbtnMakeClick passes FFileName itself; assigning the string to itself changes nothing.
    FFileName = FileName;
    // Cleared before anything can raise. If loading fails, the flag stays false and the button
    // disabled, so the grids cannot be written over the file. It also keeps the filling below from
    // counting as edits.
    FLoaded = false;
    sbtnMake->setEnabled(false);
    SetWarning(lbWarning, QString());
    FHiScoreFile->LoadFromFile(FFileName);
    FillGrid(sgCompany, THiScoreTable::Company);
    FillGrid(sgStandart, THiScoreTable::Standart);
    // The column widths depend on the texts, so they are fitted after the filling, and the window
    // is widened only after that.
    FitControls();
    KeepColumnsInView();
    FLoaded = true;
    // Also what clears the mark after "Make", which ends by opening the file again.
    MarkModified(this, false);
    sbtnMake->setEnabled(true);
    const int64_t Size = FHiScoreFile->LoadedSize();
    // A file of another size is still shown and may be edited; the band only warns, and
    // MayReplaceFile asks before "Make" writes.
    if (Size == THHM3HiScoreFile::kFileSize)
        return;
    SetWarning(lbWarning,
               QStringLiteral("This file is %1 long, but a high-score file is %2 long: it may "
                              "not be one. %3")
                   .arg(SizeText(Size), SizeText(THHM3HiScoreFile::kFileSize),
                        Size < THHM3HiScoreFile::kFileSize
                            ? QStringLiteral("What it lacks shows as empty records.")
                            : QStringLiteral("Only its first %1 are shown.")
                                  .arg(SizeText(THHM3HiScoreFile::kFileSize))));
}

bool TfrmMDIHiScore::MayReplaceFile() {
    // The size found when the file was last loaded; it is not looked up again on the disk.
    const int64_t Size = FHiScoreFile->LoadedSize();
    if (Size == THHM3HiScoreFile::kFileSize)
        return true;
    return Dialogs().Confirm(
        this,
        QStringLiteral("\"%1\" is %2 long, not the %3 of a high-score file. Make "
                       "replaces it with a high-score file of the records shown. "
                       "Replace it?")
            .arg(TextFromBytes(FFileName), SizeText(Size), SizeText(THHM3HiScoreFile::kFileSize)));
}

void TfrmMDIHiScore::FillGrid(TStringGrid* Grid, THiScoreTable Table) {
    for (int i = 0; i < FHiScoreFile->RecordCount(); ++i) {
        THHM3HiScoreRecord Rec;
        FHiScoreFile->GetRecord(Table, i, Rec);
        // Record 0 stands in row 1, below the titles; ReadGrid counts the same way.
        const int Row = i + 1;
        Grid->SetCells(colPlayer, Row, TextFromWindows1252(Rec.PlayerName()));
        Grid->SetCells(colMap, Row, TextFromWindows1252(Rec.MapName()));
        Grid->SetCells(colDays, Row, NumberText(Rec.Days));
        Grid->SetCells(colHiScore, Row, NumberText(Rec.HiScore));
        Grid->SetCells(colHeroes, Row, NumberText(Rec.Heroes));
        Grid->SetCells(colReserved, Row, NumberText(Rec.Reserved));
    }
}

// ---- "Make" --------------------------------------------------------------------

void TfrmMDIHiScore::ReadGrid(TStringGrid* Grid, THiScoreTable Table) {
    // A cell that does not convert keeps the value that the record holds now.
    const auto Number = [Grid](int Col, int Row, uint32_t Stored) {
        // A stored number above 2147483647 does not fit a signed one. A Days value of 4294967295
        // is shown as such, does not convert, and falls back to -1, which has the same 32 bits.
        return StrToInt32Def(Grid->Cells(Col, Row).toStdString(), static_cast<int32_t>(Stored));
    };
    for (int i = 0; i < FHiScoreFile->RecordCount(); ++i) {
        THHM3HiScoreRecord Rec;
        // Read first, because the stored numbers are the fallback for cells that do not convert.
        FHiScoreFile->GetRecord(Table, i, Rec);
        const int Row = i + 1;
        const std::string Player = Windows1252FromText(Grid->Cells(colPlayer, Row));
        const std::string Map = Windows1252FromText(Grid->Cells(colMap, Row));
        const int32_t Days = Number(colDays, Row, Rec.Days);
        // A negative number turns into a very large one here, the case that NumberCellProblem
        // announces as "above".
        const auto HiScore = static_cast<uint32_t>(Number(colHiScore, Row, Rec.HiScore));
        const int32_t Heroes = Number(colHeroes, Row, Rec.Heroes);
        FHiScoreFile->SetRecord(Table, i, Player, Map, Days, HiScore, Heroes);
    }
}

void TfrmMDIHiScore::sbtnMakeClick() {
    if (!FLoaded)
        return; // the file was never read: writing would replace it by the empty grids
    // If the user declines, the window stays modified, so a close that came through CloseQuery
    // does not go ahead.
    if (!MayReplaceFile())
        return;
    TWaitCursor Wait;
    // Both editors hand over their texts before any cell is read, so the records get what the user
    // sees.
    sgCompany->CommitEditor();
    sgStandart->CommitEditor();
    ReadGrid(sgCompany, THiScoreTable::Company);
    ReadGrid(sgStandart, THiScoreTable::Standart);
    FHiScoreFile->SaveToFile(FFileName);
    // Shows the values as they were stored, a limited HiScore for example, and refreshes the size
    // and the warning. An error from saving skips this, and the window stays modified.
    OpenFile(FFileName);
}

// ---- closing -------------------------------------------------------------------

bool TfrmMDIHiScore::CloseQuery() {
    return AskToSaveChanges(this, [this] { sbtnMakeClick(); });
}

void TfrmMDIHiScore::closeEvent(QCloseEvent* Event) {
    // An ignored event keeps the window open when the user cancels or "Make" did not finish.
    Event->setAccepted(CloseQuery());
}

} // namespace varnholt

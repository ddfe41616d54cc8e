// The archive browser's controls: built in the order the constructor calls them, laid out,
// and fitted to the font, so that every caption shows whole and the list keeps room for
// its columns.
#include "ufrmChildWindowFiles.h"

#include "windows/browser/BrowserState.h"
#include "windows/browser/EntryRowPainter.h"
#include "windows/browser/commands/ArchiveCompare.h"
#include "windows/browser/list/EntryNames.h"
#include "windows/browser/preview/PreviewPane.h"
#include "windows/shared/FormSupport.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace varnholt {

namespace {

const QColor kHeaderBackground(233, 233, 233);
constexpr int kStateGap = TEntryRowPainter::StateGap;

// The tool-bar buttons of the browser are 57 x 22 pixels.
QPushButton* NewToolButton(QWidget* Parent, const char* Name, const QString& Caption, int Left) {
    return varnholt::NewToolButton(Parent, Name, Caption, {Left, 2, 57, 22});
}

QLabel* NewFixedLabel(QWidget* Parent, const char* Name, const QString& Caption,
                      const QRect& Place) {
    auto* Label = new QLabel(Caption, Parent);
    Label->setObjectName(QLatin1String(Name));
    Label->setGeometry(Place);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return Label;
}

void SetBold(QWidget* Widget) {
    QFont Font = Widget->font();
    Font.setBold(true);
    Widget->setFont(Font);
}

} // namespace

void TfrmMDIChildFiles::BuildToolBar() {
    pnlTools = new QFrame(this);
    pnlTools->setObjectName(QStringLiteral("pnlTools"));
    pnlTools->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlTools->setFixedHeight(ToolBarHeight);
    sbtnSorting = NewToolButton(pnlTools, "sbtnSorting", QStringLiteral("Sorting"), 2);
    Bevel1 = NewBevel(pnlTools, "Bevel1", 64);
    SpeedButton2 = NewToolButton(pnlTools, "SpeedButton2", QStringLiteral("Command"), 70);
    Bevel2 = NewBevel(pnlTools, "Bevel2", 133);
    sbtnMake = NewToolButton(pnlTools, "sbtnMake", QStringLiteral("Make"), 141);
    // Empty until a load or a "Make" gives the count.
    lbCount = NewFixedLabel(pnlTools, "lbCount", QString(), {0, 6, 87, 13});
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetBold(lbCount);
}

void TfrmMDIChildFiles::BuildColumnHeader() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::NoFrame);
    Panel1->setFixedHeight(20);
    QPalette HeaderPalette = Panel1->palette();
    HeaderPalette.setColor(QPalette::Window, kHeaderBackground);
    Panel1->setPalette(HeaderPalette);
    Panel1->setAutoFillBackground(true);
    SetBold(Panel1);
    Label1 = NewFixedLabel(Panel1, "Label1", QStringLiteral("File name"), {8, 4, 0, 13});
    Label1->adjustSize();
    Label1->move(8, 4);
    lbSize = NewFixedLabel(Panel1, "lbSize", QStringLiteral("Size, bytes"), {0, 4, 63, 13});
    lbState = NewFixedLabel(Panel1, "lbState", QStringLiteral("State"), {0, 4, 0, 13});
    lbState->adjustSize();
    lbState->hide();
    // The titles sort the rows when clicked; the labels let the clicks through to the header.
    Panel1->setCursor(Qt::PointingHandCursor);
    Panel1->setToolTip(QStringLiteral("Click a title to sort by it, again to reverse the order"));
    for (QLabel* Title : {Label1, lbSize, lbState})
        Title->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TfrmMDIChildFiles::BuildEntryList() {
    FRows = new TEntryListModel(this);
    ListBox1 = new QListView(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setModel(FRows);
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FPainter = new TEntryRowPainter(ListBox1, FRows);
    // Double clicks and Enter open the entry; the list still receives them.
    ListBox1->installEventFilter(this);
    ListBox1->viewport()->installEventFilter(this);
    // While an archive loads the list is empty and says so.
    lbLoading = new QLabel(QStringLiteral("Loading..."), ListBox1->viewport());
    lbLoading->setObjectName(QStringLiteral("lbLoading"));
    lbLoading->setAlignment(Qt::AlignCenter);
    lbLoading->hide();
}

// The tool bar and the warning band on top; below them a splitter whose first side is the
// list's column: its column header above the list.
void TfrmMDIChildFiles::StackControls() {
    pnlList = new QWidget(this);
    pnlList->setObjectName(QStringLiteral("pnlList"));
    auto* ListColumn = new QVBoxLayout(pnlList);
    ListColumn->setContentsMargins(0, 0, 0, 0);
    ListColumn->setSpacing(0);
    ListColumn->addWidget(edFilter);
    ListColumn->addWidget(Panel1);
    ListColumn->addWidget(ListBox1, 1);

    splBrowser = new QSplitter(Qt::Horizontal, this);
    splBrowser->setObjectName(QStringLiteral("splBrowser"));
    splBrowser->setChildrenCollapsible(false);
    splBrowser->addWidget(pnlList);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(pnlTools);
    Layout->addWidget(lbWarning);
    Layout->addWidget(splBrowser, 1);
}

void TfrmMDIChildFiles::FitControls() {
    const int ToolsRight = PlaceToolRow(pnlTools, ToolBarHeight,
                                        {{sbtnSorting, {2, 2, 57, 22}},
                                         {Bevel1, {64, 2, 9, 21}},
                                         {SpeedButton2, {70, 2, 57, 22}},
                                         {Bevel2, {133, 2, 9, 21}},
                                         {sbtnMake, {141, 2, 57, 22}},
                                         {Bevel3, {204, 2, 9, 21}},
                                         {sbtnPreview, {212, 2, 57, 22}}});
    // Room for the text it shows and for counts of five digits.
    const QSize FiveDigits =
        lbCount->fontMetrics().size(0, EntryCountText(88888, 88888, FRows->FilterActive()));
    lbCount->resize(LabelSizeFor(lbCount, QSize(87, 13).expandedTo(FiveDigits)));
    lbCount->move(lbCount->x(), (pnlTools->height() - lbCount->height()) / 2);

    Label1->adjustSize();
    lbState->adjustSize();
    lbSize->resize(LabelSizeFor(lbSize, {63, 13}));
    Panel1->setFixedHeight(std::max(20, lbSize->height() + 7));

    // The count never covers the buttons, and the list keeps room for the size column.
    // A comparison's band needs its controls' width too.
    const int Band =
        pnlCompare == nullptr || pnlCompare->isHidden() ? 0 : pnlCompare->minimumSizeHint().width();
    setMinimumSize(
        std::max({300, ToolsRight + 10 + lbCount->width() + 5, ReserveListWidth(), Band}), 300);
    FormResize();
}

QSize TfrmMDIChildFiles::sizeHint() const {
    // The preview pane asks for room of its own beside the list.
    const int Preview = pnlPreview->isHidden() ? 0 : pnlPreview->sizeHint().width();
    return QSize(440 + Preview, 314).expandedTo(minimumSize());
}

void TfrmMDIChildFiles::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::FontChange && FControlsBuilt) {
        FitControls();
        ListBox1->doItemsLayout(); // the rows' height follows the font
    }
}

int TfrmMDIChildFiles::RowHeightForFont() const {
    return TEntryRowPainter::RowHeightFor(ListBox1->fontMetrics());
}

void TfrmMDIChildFiles::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    FormResize();
}

void TfrmMDIChildFiles::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FormResize();
}

void TfrmMDIChildFiles::FormResize() {
    ListBox1->viewport()->update(); // the size column depends on the width
    lbSize->move(Panel1->contentsRect().width() - lbSize->width() - 5, lbSize->y());
    lbSize->setVisible(ListBox1->width() >= TEntryRowPainter::MinimumListWidthForSizes);
    // The state's title over the rows' state column, which ends before the size column.
    const int Sizes = lbSize->isVisibleTo(Panel1)
                          ? TEntryRowPainter::SizeColumnReserve(ListBox1->fontMetrics()) + kStateGap
                          : 0;
    lbState->move(ListBox1->viewport()->width() - 1 - Sizes -
                      TEntryRowPainter::StateColumnWidth(ListBox1->fontMetrics()),
                  lbSize->y());
    lbCount->move(pnlTools->width() - lbCount->width() - 5, lbCount->y());
    lbLoading->setGeometry(0, 0, ListBox1->viewport()->width(), 3 * RowHeightForFont());
}

int TfrmMDIChildFiles::ReserveListWidth() {
    // Beside the pane, the list keeps the width its size column needs.
    const bool Shown = !pnlPreview->isHidden();
    int List = TEntryRowPainter::MinimumListWidthForSizes;
    // Compared with another archive, the state column joins the titles and the sizes.
    if (FRows->Comparing())
        List = std::max(List, Label1->geometry().right() + 1 + kStateGap +
                                  TEntryRowPainter::StateColumnWidth(ListBox1->fontMetrics()) +
                                  TEntryRowPainter::SizeColumnReserve(ListBox1->fontMetrics()) +
                                  kStateGap +
                                  ListBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    pnlList->setMinimumWidth(Shown ? List : 0);
    if (!Shown)
        return FRows->Comparing() ? List : 0;
    return List + splBrowser->handleWidth() + pnlPreview->minimumWidth();
}

} // namespace varnholt

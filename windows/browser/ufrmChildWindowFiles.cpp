#include "ufrmChildWindowFiles.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "windows/browser/commands/ArchiveCompare.h"
#include "windows/browser/commands/ArchiveTools.h"
#include "windows/browser/BrowserState.h"
#include "windows/shared/DialogSeam.h"
#include "windows/browser/commands/EntryCommands.h"
#include "windows/browser/list/EntryNames.h"
#include "windows/browser/list/EntryWindows.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/jobs/JobRunner.h"
#include "windows/browser/list/KeptSelection.h"
#include "windows/frame/KindWindows.h"
#include "windows/browser/preview/PreviewPane.h"
#include "windows/shared/Settings.h"
#include "windows/shared/TextCodec.h"
#include "windows/browser/list/WorkspaceWatch.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace varnholt {

namespace {

const QColor kSelectedBackground(0, 0, 128);
const QColor kPackedText(0, 128, 0);
const QColor kHeaderBackground(233, 233, 233);
const QColor kChangedMark(230, 120, 0); // readable on the window colour and the selection
const QColor kProblemText(192, 0, 0);
const QString kMarkGap = QStringLiteral(" "); // the caption reads "name *" while changed
constexpr int kTextFlags = Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kStateGap = 8; // between the state column and what follows it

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

// Stops the list from repainting until the end of the block, then repaints it whole.
class TListUpdate {
public:
    explicit TListUpdate(QAbstractItemView* List) : FList(List) { FList->setUpdatesEnabled(false); }
    ~TListUpdate() {
        FList->setUpdatesEnabled(true);
        FList->viewport()->update();
    }
    TListUpdate(const TListUpdate&) = delete;
    TListUpdate& operator=(const TListUpdate&) = delete;

private:
    QAbstractItemView* FList;
};

} // namespace

// Draws the rows through the window's ListBox1DrawItem; every row is 18 pixels high.
class TfrmMDIChildFiles::TRowDelegate : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TfrmMDIChildFiles* Form) : QStyledItemDelegate(Form), FForm(Form) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        Painter->save();
        FForm->ListBox1DrawItem(*Painter, Index.row(), Option.rect,
                                Option.state.testFlag(QStyle::State_Selected));
        Painter->restore();
        if (Option.state.testFlag(QStyle::State_HasFocus)) {
            QStyleOptionFocusRect Focus;
            Focus.QStyleOption::operator=(Option);
            Focus.backgroundColor = Option.palette.color(QPalette::Base);
            FForm->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, Painter,
                                          Option.widget);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override {
        return {Option.rect.width(), FForm->RowHeightForFont()};
    }

private:
    TfrmMDIChildFiles* FForm;
};

TfrmMDIChildFiles::TfrmMDIChildFiles(QWidget* Owner, THMM3CustomArchiveClass ArchiveClass)
    : QWidget(qobject_cast<QMdiArea*>(Owner) ? nullptr : Owner) {
    if (ArchiveClass == nullptr)
        throw std::invalid_argument("The archive browser needs an archive class.");
    setObjectName(QStringLiteral("frmMDIChildFiles"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpForm(this);
    resize(440, 314);
    setMinimumSize(300, 300);

    // While a job runs the window is read-only: its commands are off, and the cursor over
    // it tells so (every other window works as usual).
    FJobs = new TJobRunner(this);
    connect(FJobs, &TJobRunner::Started, this, [this] {
        setCursor(Qt::BusyCursor);
        UpdateCommands();
        emit OperationStarted();
    });
    connect(FJobs, &TJobRunner::Ended, this, [this] {
        unsetCursor();
        UpdateCommands();
        emit OperationEnded();
    });

    BuildToolBar();
    lbWarning = NewWarningBand(this, "lbWarning");
    BuildColumnHeader();
    BuildEntryList();
    BuildFilterBox();
    StackControls();
    BuildSortMenu();
    BuildPreview();
    connect(sbtnSorting, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnSortingClick(); }));
    connect(sbtnMake, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnMakeClick(); }));

    FArchive = ArchiveClass();
    FCommands =
        new TEntryCommands({this, ListBox1, FRows, FArchive.get(),
                            [this] { return FLoaded && !Busy(); }, [this] { EntriesEdited(); }});
    connect(SpeedButton2, &QPushButton::clicked, this, [this](bool) {
        FCommands->PopUp(SpeedButton2->mapToGlobal(QPoint(0, SpeedButton2->height())));
    });
    FTools = new TArchiveTools(
        {this, FArchive.get(), findChild<QMenu*>(QStringLiteral("pmCommand")),
         [this] { return FLoaded && !Busy(); },
         [this] { return FNewKind == TFileKind::fkNone ? FFileName : std::string(); },
         [this] { EntriesEdited(); }, [this] { ListBox1->viewport()->update(); },
         [this](TArchiveComparison Comparison) { ShowComparison(std::move(Comparison)); }});
    FitControls();
    FControlsBuilt = true;
    FormCreate();
    UpdateCommands();

    // Placed in an MDI area, the window becomes one of its sub-windows at once.
    if (auto* Area = qobject_cast<QMdiArea*>(Owner))
        Area->addSubWindow(this)->show();
}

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
    ListBox1->setItemDelegate(new TRowDelegate(this));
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

void TfrmMDIChildFiles::BuildSortMenu() {
    pmSort = new QMenu(this);
    pmSort->setObjectName(QStringLiteral("pmSort"));
    FSortGroup = new QActionGroup(this);
    FSortGroup->setObjectName(QStringLiteral("SortGroup10"));
    // Not exclusive: the check marks follow the order, which the header sorts too.
    FSortGroup->setExclusive(false);
    Panel1->installEventFilter(this); // the titles' clicks
    const auto AddSortItem = [this](const char* Name, const QString& Caption, TSortKind Tag) {
        QAction* Item = pmSort->addAction(Caption);
        Item->setObjectName(QLatin1String(Name));
        Item->setCheckable(true);
        Item->setData(static_cast<int>(Tag));
        FSortGroup->addAction(Item);
        connect(Item, &QAction::triggered, this,
                Guarded(this, [this, Item](bool) { OnSortTypeChange(Item); }));
        return Item;
    };
    Bynameascent1 =
        AddSortItem("Bynameascent1", QStringLiteral("by file name (ascending)"), skNameAscending);
    ByFileNameDescent1 = AddSortItem("ByFileNameDescent1",
                                     QStringLiteral("by file name (descending)"), skNameDescending);
    byfilenameascent1 = AddSortItem("byfilenameascent1", QStringLiteral("by file size (ascending)"),
                                    skSizeAscending);
    byfilenamedescent2 = AddSortItem("byfilenamedescent2",
                                     QStringLiteral("by file size (descending)"), skSizeDescending);
}

TfrmMDIChildFiles::~TfrmMDIChildFiles() {
    // A job still running works on the archive: it is stopped, and over, before the
    // archive goes. The rows refer to the archive's entries: they go first.
    delete FJobs;
    FJobs = nullptr;
    EndComparison();
    FRows->Clear();
}

bool TfrmMDIChildFiles::Busy() const {
    return FJobs != nullptr && FJobs->Busy();
}

void TfrmMDIChildFiles::FormCreate() {
    resize(250, height());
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
    return std::max(RowHeight, ListBox1->fontMetrics().height() + 2);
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
    lbSize->setVisible(ListBox1->width() >= MinimumListWidthForSizes);
    // The state's title over the rows' state column, which ends before the size column.
    const int Sizes =
        lbSize->isVisibleTo(Panel1) ? SizeColumnReserve(ListBox1->fontMetrics()) + kStateGap : 0;
    lbState->move(ListBox1->viewport()->width() - 1 - Sizes -
                      StateColumnWidth(ListBox1->fontMetrics()),
                  lbSize->y());
    lbCount->move(pnlTools->width() - lbCount->width() - 5, lbCount->y());
    lbLoading->setGeometry(0, 0, ListBox1->viewport()->width(), 3 * RowHeightForFont());
}

void TfrmMDIChildFiles::UpdateCommands() {
    sbtnSorting->setEnabled(!Busy());
    SpeedButton2->setEnabled(!Busy()); // every command of its menu waits for the job
    sbtnMake->setEnabled(!Busy() && FLoaded);
    if (pnlCompare != nullptr)
        pnlCompare->UpdateActions(Busy());
    if (FCommands != nullptr)
        FCommands->UpdateActions();
    if (FTools != nullptr)
        FTools->UpdateActions();
}

void TfrmMDIChildFiles::EntriesEdited() {
    FRows->RefreshEntries(*FArchive);
    SetCountText();
    UpdateCommands();
    RefreshChangeMarks();
}

void TfrmMDIChildFiles::SetCountText() {
    // While a job writes the archive the rows are a snapshot of it: they count.
    const int Entries = Busy() ? FRows->EntryCount() : FArchive->Count();
    lbCount->setText(EntryCountText(FRows->ShownEntryCount(), Entries, FRows->FilterActive()));
    FitControls(); // a longer count needs a wider label
}

void TfrmMDIChildFiles::ReportMake(qint64 Milliseconds) {
    const QFileInfo File(QFile::decodeName(QByteArray::fromStdString(FFileName)));
    // The formats' offsets are signed 32-bit: a made archive is never larger.
    const auto Bytes =
        static_cast<int32_t>(std::min<qint64>(File.size(), std::numeric_limits<int32_t>::max()));
    ShowStatusText(this, QStringLiteral("Made %1: %2 entries, %3 bytes in %4 s")
                             .arg(File.fileName())
                             .arg(FArchive->Count())
                             .arg(FormatSize(Bytes))
                             .arg(static_cast<double>(Milliseconds) / 1000.0, 0, 'f', 1));
}

// ---- loading and making ----------------------------------------------------

void TfrmMDIChildFiles::LoadArchive(const QString& FileName) {
    LoadArchive(BytesFromText(FileName));
}

void TfrmMDIChildFiles::LoadArchive(const std::string& FileName) {
    if (Busy())
        return;
    FFileName = FileName;
    FLoaded = false;
    FDamaged = false;
    FDamagedEntries.clear();
    SetWarning(lbWarning, QString());
    EndComparison(); // the comparison was of the file this window showed
    FRows->Clear();  // a new load frees the entries that earlier rows refer to
    FTools->ClearMarks();
    // The empty list shows at once, with what happens, until the rows arrive.
    lbCount->setText(QStringLiteral("Loading..."));
    lbLoading->show();
    const auto Ended = [this](const std::exception_ptr& Error) { LoadEnded(Error); };
    FJobs->Start(
        QStringLiteral("Loading %1").arg(TextFromBytes(ExtractFileName(FileName))),
        [Archive = FArchive.get(), FileName](TJob& Job) { Archive->LoadFromFile(FileName, Job); },
        [Ended] { Ended(nullptr); },
        [this] {
            lbLoading->hide();
            lbCount->setText(QString());
            // Nothing to browse: the workspace goes with the window (at once, unless a
            // close already waits for the job's end).
            if (!FClosePending)
                CloseWindow();
        },
        Ended);
}

void TfrmMDIChildFiles::LoadEnded(const std::exception_ptr& Error) {
    lbLoading->hide();
    lbCount->setText(QString());
    if (Error) {
        try {
            std::rethrow_exception(Error);
        } catch (const EArchiveHeaderError& Refused) {
            SetWarning(lbWarning, TextFromBytes(Refused.what())); // refused: "Make" stays off
        } catch (...) {
        }
        return;
    }
    FRows->ShowEntries(*FArchive);
    FLoaded = true;
    FDamaged = FArchive->Damage().Any();
    FDamagedEntries = DamagedEntries(*FArchive, FileIdentityOf(FFileName).Size);
    SetWarning(lbWarning, TextFromBytes(ArchiveDamageText(FArchive->Damage())));
    SetCountText(); // a filter typed meanwhile narrows the rows
    UpdateCommands();
    WatchWorkspace(); // the marks come as the job ends (OperationEnded), the watch already on
    TakeFocusBack();
}

bool TfrmMDIChildFiles::RefusedForMissingFiles() {
    std::vector<TFileIdentity> Files;
    FArchive->ChangedEntries(&Files);
    const QString Missing = MissingFilesText(*FArchive, Files);
    if (Missing.isEmpty())
        return false;
    RefreshChangeMarks(); // the list shows those entries as missing
    Dialogs().ShowError(this, Missing);
    return true;
}

bool TfrmMDIChildFiles::MayReplaceDamagedArchive() {
    if (!FDamaged)
        return true;
    // The archive's Make refuses a damaged file without this leave.
    FArchive->ReplaceDamaged = Dialogs().Confirm(
        this, TextFromBytes(ArchiveDamageText(FArchive->Damage())) +
                  QStringLiteral("\n\nMake replaces \"%1\" with an archive of the %2 entries "
                                 "listed here, their missing data as zeros. Replace it?")
                      .arg(TextFromBytes(FFileName))
                      .arg(FArchive->Count()));
    return FArchive->ReplaceDamaged;
}

void TfrmMDIChildFiles::sbtnMakeClick() {
    if (Busy() || !FLoaded || RefusedForMissingFiles() || !MayReplaceDamagedArchive())
        return;
    const bool NeverSaved = FNewKind != TFileKind::fkNone;
    if (NeverSaved && !ChooseNewArchiveFile())
        return;
    try {
        DoBeforeMake();
    } catch (...) {
        if (NeverSaved)
            FFileName.clear(); // a new archive whose first "Make" did not run asks again
        throw;
    }
    // The job writes the entries' records: until it ends the rows show them as they were.
    FRows->Freeze();
    QElapsedTimer Timer;
    Timer.start();
    const auto NotMade = [this, NeverSaved] {
        FRows->Thaw();
        if (NeverSaved)
            FFileName.clear();
    };
    FJobs->Start(
        QStringLiteral("Making %1").arg(TextFromBytes(ExtractFileName(FFileName))),
        [Archive = FArchive.get(), FileName = FFileName](TJob& Job) {
            Archive->SaveToFile(FileName, Job);
        },
        [this, NeverSaved, Timer] { MakeEnded(NeverSaved, Timer.elapsed()); }, NotMade,
        [NotMade](const std::exception_ptr&) { NotMade(); });
}

void TfrmMDIChildFiles::MakeEnded(bool NeverSaved, qint64 Milliseconds) {
    FRows->Thaw();   // the rows show the entries as written
    EndComparison(); // the file compared is no more
    // The file is whole now.
    FDamaged = false;
    FTools->ClearMarks();
    FDamagedEntries.clear();
    SetWarning(lbWarning, QString());
    SetCountText();
    ReportMake(Milliseconds);
    if (NeverSaved) {
        // From now on the window is the file's, captioned as an opened one is.
        FNewKind = TFileKind::fkNone;
        MarkModified(this, false, kMarkGap);
        setWindowTitle(TextFromBytes(LowerCaseFileName(ExtractFileName(FFileName))));
    }
    TakeFocusBack();
}

void TfrmMDIChildFiles::CancelOperation() {
    FJobs->Cancel();
}

void TfrmMDIChildFiles::TakeFocusBack() {
    // The keyboard comes back to this window's list: the dialog that chose the file or
    // the progress window may have left the program without an active window.
    if (QApplication::activeWindow() == nullptr)
        window()->activateWindow();
    ListBox1->setFocus();
}

void TfrmMDIChildFiles::DoBeforeMake() {
    if (OnBeforeMake)
        OnBeforeMake(this);
}

// ---- drawing ---------------------------------------------------------------

QString TfrmMDIChildFiles::FormatSize(int32_t Size) {
    const QString Digits = QString::number(std::abs(static_cast<int64_t>(Size)));
    QString Text;
    for (qsizetype i = 0; i < Digits.size(); ++i) {
        if (i > 0 && (Digits.size() - i) % 3 == 0)
            Text += QLatin1Char(' ');
        Text += Digits[i];
    }
    return Size < 0 ? QLatin1Char('-') + Text : Text;
}

TRowLayout TfrmMDIChildFiles::LayoutRow(const QFontMetrics& Metrics, const QPalette& Palette,
                                        const QRect& Rect, const QString& Text,
                                        const THMM3ArchiveEntry* Entry, bool Selected,
                                        int ListWidth, bool Changed, const TEntryNote* Note,
                                        const QString& State) {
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
            Row.ShowSize ? RightEdge - SizeColumnReserve(Metrics) - kStateGap : RightEdge;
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

int TfrmMDIChildFiles::SizeColumnReserve(const QFontMetrics& Metrics) {
    return std::max(SizeColumnWidth,
                    Metrics.horizontalAdvance(FormatSize(std::numeric_limits<int32_t>::max())));
}

int TfrmMDIChildFiles::StateColumnWidth(const QFontMetrics& Metrics) {
    int Widest = 0;
    for (const TEntryState State : {TEntryState::esOnlyHere, TEntryState::esOnlyThere,
                                    TEntryState::esChanged, TEntryState::esSame})
        Widest = std::max(Widest, Metrics.horizontalAdvance(EntryStateText(State)));
    return Widest + kStateGap;
}

void TfrmMDIChildFiles::ListBox1DrawItem(QPainter& Canvas, int Index, const QRect& Rect,
                                         bool Selected) const {
    if (Index < 0 || Index >= FRows->rowCount())
        return;
    const QString Text = FRows->TextOfRow(Index);
    Canvas.setFont(ListBox1->font());
    const TRowComparison* Compared = FRows->RowComparison(Index);
    TRowLayout Row =
        LayoutRow(Canvas.fontMetrics(), ListBox1->palette(), Rect, Text, FRows->RecordOfRow(Index),
                  Selected, ListBox1->width(), FRows->RowChanged(Index), &FRows->RowNote(Index),
                  Compared != nullptr ? EntryStateText(Compared->State) : QString());
    // An entry of the other archive, which this one lacks, shows its name greyed.
    if (FRows->RowIsOther(Index) && !Selected)
        Row.TextColor = ListBox1->palette().color(QPalette::Disabled, QPalette::Text);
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
        // An entry the last test found damaged shows its name in red.
        const bool Damaged = FTools->Damaged(EntryOfRow(Index)) && !Selected;
        Canvas.setPen(Damaged ? TArchiveTools::DamagedMarkColor() : Row.TextColor);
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

THMM3ArchiveEntry* TfrmMDIChildFiles::EntryOfRow(int Row) const {
    return FRows->EntryOfRow(Row);
}

// ---- sorting ---------------------------------------------------------------

void TfrmMDIChildFiles::sbtnSortingClick() {
    if (Busy())
        return;
    pmSort->popup(sbtnSorting->mapToGlobal(QPoint(0, sbtnSorting->height())));
}

void TfrmMDIChildFiles::OnSortTypeChange(QAction* Item) {
    SortItems(Item->data().toInt());
    ShowSortOrder(); // also when the sort was refused: the marks stay the order's
}

void TfrmMDIChildFiles::SortItems(int Kind) {
    if (Busy() || Kind < skNameAscending || Kind > skSizeDescending)
        return;
    TWaitCursor Wait;
    TListUpdate Update(ListBox1);
    const TKeptSelection Kept(ListBox1, FRows);
    FRows->Sort(Kind);
    Kept.Restore();
    ShowSortOrder();
}

void TfrmMDIChildFiles::ShowSortOrder() {
    const int Kind = FRows->SortKind();
    for (QAction* Item : FSortGroup->actions())
        Item->setChecked(Item->data().toInt() == Kind);
    // The usual arrow beside the column's title: up ascending, down descending.
    const auto Titled = [Kind](const QString& Title, TSortKind Ascending, TSortKind Descending) {
        if (Kind == Ascending)
            return Title + QStringLiteral(" \u25B2");
        if (Kind == Descending)
            return Title + QStringLiteral(" \u25BC");
        return Title;
    };
    Label1->setText(Titled(QStringLiteral("File name"), skNameAscending, skNameDescending));
    lbSize->setText(Titled(QStringLiteral("Size, bytes"), skSizeAscending, skSizeDescending));
    FitControls();
}

void TfrmMDIChildFiles::Panel1Click(int X) {
    // A click on a column's title sorts by it; a second click reverses the order.
    if (lbState->isVisible() && X >= lbState->x() && !(lbSize->isVisible() && X >= lbSize->x()))
        return; // the states do not sort
    const bool BySize = lbSize->isVisible() && X >= lbSize->x();
    const int Ascending = BySize ? skSizeAscending : skNameAscending;
    SortItems(FRows->SortKind() == Ascending ? Ascending + 1 : Ascending);
}

// ---- opening entries -------------------------------------------------------

void TfrmMDIChildFiles::ListBox1DblClick() {
    if (Busy())
        return;
    const QModelIndexList Selected = ListBox1->selectionModel()->selectedRows();
    if (Selected.isEmpty())
        return;
    // Compared with another archive, a changed picture or sprite shows both versions.
    if (pnlCompare != nullptr && pnlCompare->ShowBothVersions(Selected.constFirst().row()))
        return;
    THMM3ArchiveEntry* Entry = EntryOfRow(Selected.constFirst().row());
    if (Entry == nullptr)
        return;
    const std::string File = FArchive->WorkspaceFileOf(*Entry);
    if (File.empty())
        throw Exception(UnopenableEntryText(*FArchive, *Entry).toStdString());
    if (KindWindow(EntryKindOf(File)).OpenEntry == nullptr)
        PreviewEntry(File, *Entry);
    else
        DoOpenEntry(File, *Entry);
}

void TfrmMDIChildFiles::PreviewEntry(const std::string& FileName, const THMM3ArchiveEntry& Entry) {
    if (pnlPreview->isHidden())
        sbtnPreview->setChecked(true); // shows the pane, remembered as the user's click is
    if (pnlPreview->FileName() != FileName)
        pnlPreview->ShowFile(FileName); // the first of several selected entries
    const QString Name = EntryNameText(Entry);
    switch (pnlPreview->ShownAs()) {
    case TPreviewPane::TShownAs::saSound:
        pnlPreview->PlaySound();
        return ShowStatusText(this, QStringLiteral("Playing \"%1\" in the preview pane").arg(Name));
    case TPreviewPane::TShownAs::saBytes:
        return ShowStatusText(
            this,
            QStringLiteral("No window shows \"%1\": the preview pane shows its bytes").arg(Name));
    case TPreviewPane::TShownAs::saMessage:
        return;
    default:
        return ShowStatusText(this,
                              QStringLiteral("\"%1\" is shown in the preview pane").arg(Name));
    }
}

void TfrmMDIChildFiles::ListBox1KeyPress(int Key) {
    if (Key == '\r')
        ListBox1DblClick();
}

void TfrmMDIChildFiles::DoOpenEntry(const std::string& FileName, THMM3ArchiveEntry& Entry) {
    if (OnOpenEntry)
        OnOpenEntry(*FArchive, FileName, Entry);
}

bool TfrmMDIChildFiles::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == ListBox1->viewport() && Event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        RunGuarded(this, [this] { ListBox1DblClick(); });
    } else if (Watched == ListBox1 && Event->type() == QEvent::KeyPress &&
               !ListBox1->viewport()->isAncestorOf(QApplication::focusWidget())) {
        // (The Enter that ends a rename in place comes here from the editor in the list.)
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
            RunGuarded(this, [this] { ListBox1KeyPress('\r'); });
    } else if (Watched == Panel1 && Event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        const int X = static_cast<QMouseEvent*>(Event)->position().toPoint().x();
        RunGuarded(this, [this, X] { Panel1Click(X); });
    } else if (Watched == ListBox1->viewport() && Event->type() == QEvent::Resize) {
        FormResize(); // a scroll bar came or went: the state's title follows the rows
    } else if (Watched == pnlList && Event->type() == QEvent::Resize) {
        FormResize(); // the splitter moved: the header's size label follows the list
    }
    return QWidget::eventFilter(Watched, Event); // the list still receives the event
}

// ---- closing ---------------------------------------------------------------

void TfrmMDIChildFiles::closeEvent(QCloseEvent* Event) {
    if (Busy()) {
        Event->ignore(); // the running job still uses the archive
        CloseAfterJob(true);
        return;
    }
    if (!CloseQuery()) {
        Event->ignore();
        if (Busy()) // the answer was "Make": the window goes once the archive is made
            CloseAfterJob(false);
        return;
    }
    RunGuarded(this, [this] { FormClose(); });
    Event->accept(); // the window goes also when clearing failed
}

void TfrmMDIChildFiles::CloseAfterJob(bool Cancel) {
    if (Cancel)
        FJobs->Cancel();
    if (FClosePending)
        return;
    FClosePending = true;
    AfterJobs({FJobs}, this, [this, Cancel] {
        FClosePending = false;
        // A "Make" that failed keeps the window with its changes, and says why.
        if (Cancel || !FArchive->HasChanges())
            CloseWindow();
    });
}

void TfrmMDIChildFiles::CloseWindow() {
    if (auto* Frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        Frame->close();
    else
        close();
}

void TfrmMDIChildFiles::FormClose() {
    TWaitCursor Wait;
    // Their files go with the workspace; what they held unsaved was saved or discarded.
    CloseWindowsUnasked(EntryWindows(this, *FArchive));
    FWorkspaceWatch->Watch(QString());
    FLoaded = false;
    UpdateCommands();
    FRows->Clear(); // the rows must not outlive the entries they refer to
    FArchive->Clear();
}

// ---- the state of the entries ----------------------------------------------

void TfrmMDIChildFiles::BuildFilterBox() {
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    edFilter->setToolTip(QStringLiteral("Shows the names that contain the text, or that match "
                                        "it when it holds * or ?"));
    edFilter->setClearButtonEnabled(true);
    connect(edFilter, &QLineEdit::textChanged, this,
            Guarded(this, [this](const QString& Text) { edFilterChange(Text); }));
    FWorkspaceWatch = new TWorkspaceWatch(this, [this] { RefreshChangeMarks(); });
    // The marks come once the load is over: the damage it found shows at once.
    connect(this, &TfrmMDIChildFiles::OperationEnded, this, [this] { RefreshChangeMarks(); });
}

void TfrmMDIChildFiles::edFilterChange(const QString& Text) {
    TListUpdate Update(ListBox1);
    const TKeptSelection Kept(ListBox1, FRows);
    FRows->SetFilter(TEntryFilter(NameBytes(Text))); // typed as names are shown
    Kept.Restore();
    if (FLoaded)
        SetCountText();
}

QColor TfrmMDIChildFiles::ChangedMarkColor() {
    return kChangedMark;
}

void TfrmMDIChildFiles::WatchWorkspace() {
    FWorkspaceWatch->Watch(QFile::decodeName(QByteArray::fromStdString(FArchive->WorkPath())));
}

bool TfrmMDIChildFiles::event(QEvent* Event) {
    // Back from another program, whose edits of the workspace files show now (a window in
    // the frame is told when the frame is activated).
    if (Event->type() == QEvent::WindowActivate)
        RefreshChangeMarks();
    return QWidget::event(Event);
}

void TfrmMDIChildFiles::RefreshChangeMarks() {
    if (Busy())
        return;
    bool Modified = false;
    if (FLoaded) {
        if (!FRows->ListsEntriesOf(*FArchive)) {
            FRows->ShowEntries(*FArchive);
            SetCountText();
        }
        std::vector<TFileIdentity> Files;
        const std::vector<char> Changed = FArchive->ChangedEntries(&Files);
        const bool AnyChanged = FRows->MarkChanged(Changed);
        FRows->SetNotes(EntryNotes(*FArchive, Changed, Files, FDamagedEntries));
        Modified = AnyChanged || FArchive->Changes().EntriesDeleted();
    }
    MarkModified(this, Modified, kMarkGap);
    // The pane follows its file when another program or an entry window wrote it.
    if (!pnlPreview->FileName().empty() && FileIdentityOf(pnlPreview->FileName()) != FPreviewFile)
        ShowPreview();
}

// The band is made at the first comparison: its controls are laid out when it shows.
void TfrmMDIChildFiles::ShowComparison(TArchiveComparison Comparison) {
    if (pnlCompare == nullptr) {
        pnlCompare = new TComparePanel(this, FRows);
        connect(pnlCompare, &TComparePanel::RowsChanged, this, [this] {
            lbState->setVisible(FRows->Comparing());
            SetCountText();
        });
        static_cast<QVBoxLayout*>(pnlList->layout())->insertWidget(0, pnlCompare);
    }
    pnlCompare->Start(std::move(Comparison), *FArchive);
}

void TfrmMDIChildFiles::EndComparison() {
    if (pnlCompare != nullptr)
        pnlCompare->End();
}

void TfrmMDIChildFiles::StartNewArchive(TFileKind Kind) {
    if (Busy())
        return;
    if (ArchiveClassOf(Kind) == nullptr)
        throw std::invalid_argument("A new archive needs an archive kind.");
    EndComparison();
    FRows->Clear();
    FFileName.clear();
    FLoaded = false;
    FDamaged = false;
    FDamagedEntries.clear();
    SetWarning(lbWarning, QString());
    FArchive->StartEmpty();
    FNewKind = Kind;
    FLoaded = true;
    FRows->ShowEntries(*FArchive);
    SetCountText();
    UpdateCommands();
    WatchWorkspace();
    RefreshChangeMarks();
}

bool TfrmMDIChildFiles::ChooseNewArchiveFile() {
    const QString Chosen = Dialogs().GetSaveFileName(this, NewArchiveSaveOptions(FNewKind));
    if (Chosen.isEmpty())
        return false;
    const std::string File = BytesFromText(Chosen);
    if (FileKindOf(File) != FNewKind) {
        // Opened again, a file of another name would be taken for another kind.
        Dialogs().ShowError(this, WrongNewArchiveNameText(Chosen, FNewKind));
        return false;
    }
    // That window's edits and this one's would undo each other at each "Make".
    const auto Windows = window()->findChildren<TfrmMDIChildFiles*>();
    if (std::any_of(Windows.begin(), Windows.end(), [&](const TfrmMDIChildFiles* Other) {
            return Other != this && SameFile(Other->FileName(), File);
        })) {
        Dialogs().ShowError(this, OpenElsewhereText(Chosen));
        return false;
    }
    FFileName = File;
    return true;
}

bool TfrmMDIChildFiles::CloseQuery() {
    if (Busy())
        return false;
    RefreshChangeMarks();
    const int Unsaved = UnsavedEntryWindowCount(this, *FArchive);
    if (!isWindowModified() && Unsaved == 0)
        return true;
    const QString Question =
        MakeChangesQuestion(UnmarkedCaption(this, kMarkGap)) + UnsavedEntryWindowsText(Unsaved);
    const bool Answered =
        AskToSaveChanges(this, Question, MakeButtonText(), [this] { sbtnMakeClick(); });
    // "Make" runs as a job, which needs the workspace: the window may go only once the
    // archive is made (closeEvent waits for it), also when only an entry window held
    // changes and the window itself shows none.
    return Answered && !Busy();
}

// ---- the preview pane --------------------------------------------------------

void TfrmMDIChildFiles::BuildPreview() {
    Bevel3 = NewBevel(pnlTools, "Bevel3", 204);
    sbtnPreview = NewToolButton(pnlTools, "sbtnPreview", QStringLiteral("Preview"), 212);
    sbtnPreview->setCheckable(true);
    pnlPreview = new TPreviewPane;
    pnlPreview->setMinimumWidth(PreviewMinimumWidth);
    splBrowser->addWidget(pnlPreview);
    splBrowser->setStretchFactor(0, 0); // room the window gains goes to the preview
    splBrowser->setStretchFactor(1, 1);
    pnlList->installEventFilter(this);

    const bool Visible = PreviewPaneVisible();
    sbtnPreview->setChecked(Visible);
    pnlPreview->setVisible(Visible);
    connect(sbtnPreview, &QPushButton::toggled, this,
            Guarded(this, [this](bool Checked) { sbtnPreviewClick(Checked); }));
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShowPreview(); });
    // A reset drops the selection without a word: after a load, a sort, a close.
    connect(FRows, &QAbstractItemModel::modelReset, this, [this] { ShowPreview(); });
    connect(this, &TfrmMDIChildFiles::OperationStarted, this, [this] { ShowPreview(); });
    connect(this, &TfrmMDIChildFiles::OperationEnded, this, [this] { ShowPreview(); });
    ShowPreview();
}

void TfrmMDIChildFiles::sbtnPreviewClick(bool Checked) {
    SetPreviewPaneVisible(Checked);
    pnlPreview->setVisible(Checked);
    FitControls();
    ShowPreview();
}

int TfrmMDIChildFiles::ReserveListWidth() {
    // Beside the pane, the list keeps the width its size column needs.
    const bool Shown = !pnlPreview->isHidden();
    int List = MinimumListWidthForSizes;
    // Compared with another archive, the state column joins the titles and the sizes.
    if (FRows->Comparing())
        List = std::max(List, Label1->geometry().right() + 1 + kStateGap +
                                  StateColumnWidth(ListBox1->fontMetrics()) +
                                  SizeColumnReserve(ListBox1->fontMetrics()) + kStateGap +
                                  ListBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    pnlList->setMinimumWidth(Shown ? List : 0);
    if (!Shown)
        return FRows->Comparing() ? List : 0;
    return List + splBrowser->handleWidth() + pnlPreview->minimumWidth();
}

void TfrmMDIChildFiles::ShowPreview() {
    if (pnlPreview->isHidden()) {
        pnlPreview->ShowMessage(QString()); // nothing plays where nobody sees it
        return;
    }
    if (Busy()) {
        pnlPreview->ShowMessage(QStringLiteral("No preview while the archive is read or made."));
        return;
    }
    const QModelIndexList Selected = ListBox1->selectionModel()->selectedRows();
    const THMM3ArchiveEntry* Entry =
        Selected.size() == 1 ? EntryOfRow(Selected.constFirst().row()) : nullptr;
    const std::string File = Entry != nullptr ? FArchive->WorkspaceFileOf(*Entry) : std::string();
    FPreviewFile = File.empty() ? TFileIdentity() : FileIdentityOf(File);
    if (!File.empty())
        pnlPreview->ShowFile(File);
    else if (Entry != nullptr)
        pnlPreview->ShowMessage(UnopenableEntryText(*FArchive, *Entry));
    else if (Selected.size() > 1)
        pnlPreview->ShowMessage(QStringLiteral("%1 entries selected.").arg(Selected.size()));
    else if (Selected.size() == 1 && FRows->RowIsOther(Selected.constFirst().row()))
        pnlPreview->ShowMessage(QStringLiteral("\"%1\" is only in %2.")
                                    .arg(FRows->TextOfRow(Selected.constFirst().row()),
                                         pnlCompare->OtherArchiveName()));
    else
        pnlPreview->ShowMessage(QStringLiteral("Select an entry to see it here."));
}

} // namespace varnholt

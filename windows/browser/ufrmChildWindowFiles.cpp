#include "ufrmChildWindowFiles.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "windows/browser/BrowserState.h"
#include "windows/browser/EntryRowPainter.h"
#include "windows/browser/commands/ArchiveCompare.h"
#include "windows/browser/commands/ArchiveTools.h"
#include "windows/browser/commands/EntryCommands.h"
#include "windows/browser/list/EntryNames.h"
#include "windows/browser/list/EntryWindows.h"
#include "windows/browser/list/KeptSelection.h"
#include "windows/browser/list/WorkspaceWatch.h"
#include "windows/browser/preview/PreviewPane.h"
#include "windows/jobs/JobRunner.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/SizeText.h"
#include "windows/shared/TextCodec.h"

#include <QAction>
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
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace varnholt {

namespace {

const QString kMarkGap = QStringLiteral(" "); // the caption reads "name *" while changed

} // namespace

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
        new TEntryCommands({this, *FJobs, ListBox1, FRows, FArchive.get(),
                            [this] { return FLoaded && !Busy(); }, [this] { EntriesEdited(); }});
    connect(SpeedButton2, &QPushButton::clicked, this, [this](bool) {
        FCommands->PopUp(SpeedButton2->mapToGlobal(QPoint(0, SpeedButton2->height())));
    });
    FTools = new TArchiveTools(
        {this, *FJobs, FArchive.get(), FRows, findChild<QMenu*>(QStringLiteral("pmCommand")),
         [this] { return FLoaded && !Busy(); },
         [this] { return FNewKind == TFileKind::fkNone ? FFileName : std::string(); },
         [this] { EntriesEdited(); }, [this] { RefreshChangeMarks(); },
         [this](TArchiveComparison Comparison) { ShowComparison(std::move(Comparison)); }});
    FitControls();
    FControlsBuilt = true;
    FormCreate();
    UpdateCommands();

    // Placed in an MDI area, the window becomes one of its sub-windows at once.
    if (auto* Area = qobject_cast<QMdiArea*>(Owner))
        Area->addSubWindow(this)->show();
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
    SetWarning(lbWarning, QString());
    EndComparison(); // the comparison was of the file this window showed
    FRows->Clear();  // a new load frees the entries that earlier rows refer to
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
    FRows->SetDamaged(DamagedEntries(*FArchive, FileIdentityOf(FFileName).Size));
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
    FRows->SetDamaged({});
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

void TfrmMDIChildFiles::ListBox1DrawItem(QPainter& Canvas, int Index, const QRect& Rect,
                                         bool Selected) const {
    FPainter->DrawRow(Canvas, Index, Rect, Selected);
}

THMM3ArchiveEntry* TfrmMDIChildFiles::EntryOfRow(int Row) const {
    return FRows->EntryOfRow(Row);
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
    if (!EntryOpensInWindow(EntryKindOf(File)))
        PreviewEntry(File, *Entry);
    else
        DoOpenEntry(File, *Entry);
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
        FRows->SetNotes(EntryNotes(*FArchive, Changed, Files, FRows->Damaged()));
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
        pnlCompare = new TComparePanel(this, *FJobs, FRows);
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

} // namespace varnholt

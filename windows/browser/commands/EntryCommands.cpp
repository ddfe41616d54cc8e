/*
 * Builds the command menu of the browser's list, runs its commands and takes in files dropped on
 * the list. Adding, deleting and extracting settle their questions first, then hand the work to a
 * job; what the user sees is updated in the function that runs after it. Changes to the archive
 * are reported through Edited before rows are selected, because the selection is looked up in the
 * rows. Renaming takes another path: the list's own editor passes the name to the row model, whose
 * signals come back here. A menu click and a drop of files meet in AddFiles.
 */
#include "EntryCommands.h"

#include "model/archives/CustomArchive.h"
#include "model/archivetools/ArchiveEditing.h"
#include "model/archivetools/EntryExtract.h"
#include "windows/browser/commands/EntryTransfer.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/browser/list/EntryNames.h"
#include "windows/browser/list/EntryUrls.h"
#include "windows/browser/list/EntryWindows.h"
#include "windows/jobs/CommandJob.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/TextCodec.h"
#include "windows/shared/UserFolders.h"

#include <QAction>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace varnholt {

TEntryCommands::TEntryCommands(const TBrowser& Browser) : QObject(Browser.Form), FBrowser(Browser) {
    pmCommand = new QMenu(FBrowser.Form);
    pmCommand->setObjectName(QStringLiteral("pmCommand"));
    AddFiles1 = NewAction("AddFiles1", QStringLiteral("Add files..."), QKeySequence(),
                          &TEntryCommands::AddFiles1Click);
    ExtractSelected1 = NewAction("ExtractSelected1", QStringLiteral("Extract selected..."),
                                 QKeySequence(), &TEntryCommands::ExtractSelected1Click);
    ImportImage1 = NewAction("ImportImage1", QStringLiteral("Import image..."), QKeySequence(),
                             &TEntryCommands::ImportImage1Click);
    ExtractAsImages1 = NewAction("ExtractAsImages1", QStringLiteral("Extract as images..."),
                                 QKeySequence(), &TEntryCommands::ExtractAsImages1Click);
    pmCommand->addSeparator();
    Delete1 = NewAction("Delete1", QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete),
                        &TEntryCommands::Delete1Click);
    Rename1 = NewAction("Rename1", QStringLiteral("Rename"), QKeySequence(Qt::Key_F2),
                        &TEntryCommands::Rename1Click);
    pmCommand->addSeparator();
    SelectAll1 = NewAction("SelectAll1", QStringLiteral("Select all"),
                           QKeySequence(QKeySequence::SelectAll), &TEntryCommands::SelectAll1Click);

    QListView* List = FBrowser.List;
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as this list, the signal gives the position relative to the viewport,
    // not to the widget with its frame, so the viewport does the mapping.
    connect(List, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Where) { PopUp(FBrowser.List->viewport()->mapToGlobal(Where)); });
    List->setDragDropMode(QAbstractItemView::DragDrop);
    List->setDefaultDropAction(Qt::CopyAction);
    // Item views receive drag and drop events on their viewport, so a filter on the list itself
    // would miss them.
    List->viewport()->installEventFilter(this);
    FViewport = List->viewport();

    FBrowser.Rows->SetArchive(FBrowser.Archive);
    // The box waits until the editor has closed: shown at once, it would take the focus
    // from the editor, which would hand its text in a second time.
    connect(
        FBrowser.Rows, &TEntryListModel::RenameRefused, this,
        [this](const QString& Message, const QString& Typed, int Row) {
            ShowError(FBrowser.Form, Message);
            EditAgain(Row, Typed);
        },
        Qt::QueuedConnection);
    connect(FBrowser.Rows, &TEntryListModel::EntryFileMoved, this,
            [this](const std::string& OldFile, const THMM3ArchiveEntry* Entry) {
                FollowRenamedEntry(FBrowser.Form, *FBrowser.Archive, OldFile, *Entry);
            });
    connect(FBrowser.Rows, &TEntryListModel::EntryRenamed, this, [this] { FBrowser.Edited(); });
    // The list must have its model by now: setModel creates the selection model, and a later
    // setModel would leave this connection on the old one.
    connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateActions(); });
    // A model reset clears the selection without a selectionChanged signal, so the commands need
    // this second trigger.
    connect(FBrowser.Rows, &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
    UpdateActions();
}

// Creates a menu item whose click calls the member function Command on this object. An empty Key
// gives an item that is reached through the menu only.
QAction* TEntryCommands::NewAction(const char* Name, const QString& Caption,
                                   const QKeySequence& Key, void (TEntryCommands::*Command)()) {
    QAction* Action = pmCommand->addAction(Caption);
    Action->setObjectName(QLatin1String(Name));
    if (!Key.isEmpty()) {
        // The key works while the list has the focus; the menu shows it.
        Action->setShortcut(Key);
        Action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut of this context works only for widgets that hold the action. With the menu as
        // its only holder, the key would do nothing while the list has the focus.
        FBrowser.List->addAction(Action);
    }
    connect(Action, &QAction::triggered, this,
            Guarded(FBrowser.Form, [this, Command](bool) { (this->*Command)(); }));
    return Action;
}

void TEntryCommands::PopUp(const QPoint& Where) {
    UpdateActions();
    pmCommand->popup(Where);
}

// Works from the number of selected rows: with three selected, deleting and extracting are enabled
// but renaming is not, as it takes exactly one. An empty list also turns off "Select all".
void TEntryCommands::UpdateActions() {
    const bool MayEdit = FBrowser.MayEdit();
    const qsizetype Selected = FBrowser.List->selectionModel()->selectedRows().size();
    AddFiles1->setEnabled(MayEdit);
    ExtractSelected1->setEnabled(MayEdit && Selected > 0);
    ImportImage1->setEnabled(MayEdit);
    ExtractAsImages1->setEnabled(MayEdit && Selected > 0);
    Delete1->setEnabled(MayEdit && Selected > 0);
    Rename1->setEnabled(MayEdit && Selected == 1);
    SelectAll1->setEnabled(MayEdit && FBrowser.Rows->rowCount() > 0);
}

// ---- the commands ----------------------------------------------------------

void TEntryCommands::AddFiles1Click() {
    if (!FBrowser.MayEdit())
        return;
    TFileDialogOptions Options;
    Options.Title = QStringLiteral("Add files");
    Options.Filter = QStringLiteral("All files (*)");
    Options.InitialDir = DialogStartFolder(QString());
    const QStringList Files = Dialogs().GetOpenFileNames(FBrowser.Form, Options);
    // value(0) gives an empty string after a cancelled dialog, where first() would fail on the
    // empty list.
    NoteChosenFile(Files.value(0));
    if (!Files.isEmpty())
        AddFiles(Files);
}

// Refused holds messages about files turned away before this call, as a drop can bring them. They
// are shown together with the plan's own failures once the job has ended.
void TEntryCommands::AddFiles(const QStringList& Files, const QStringList& Refused) {
    if (!FBrowser.MayEdit())
        return;
    TAddPlan Plan = AskAddFiles(FBrowser.Form, *FBrowser.Archive, Files);
    THMM3CustomArchive* Archive = FBrowser.Archive;
    // A plan without items takes this way too, since the failures are shown at the end of
    // AddEntriesJob.
    AddEntriesJob(
        Refused + Plan.Failures,
        [Archive, Items = std::move(Plan.Items)](TJob& Job) {
            return AddEntriesFromFiles(*Archive, Items, Job);
        },
        [this, Count = Files.size()](qsizetype Done) {
            // Count is the number of files asked for, including those the plan left out: five
            // files with one skipped give "Added 4 of 5 files". Files in Refused are not counted.
            ShowStatusText(FBrowser.Form,
                           QStringLiteral("Added %1 of %2 files").arg(Done).arg(Count));
        },
        QStringLiteral("Adding files"));
}

// Runs Work, which returns the entries it added, and then selects them. If Work throws, Done stays
// empty: Report gets 0 and the selection is left alone.
void TEntryCommands::AddEntriesJob(const QStringList& Failures, const TAddWork& Work,
                                   const std::function<void(qsizetype)>& Report,
                                   const QString& What) {
    auto Done = std::make_shared<std::vector<THMM3ArchiveEntry*>>();
    // The rows show the list as it was until the job has ended: the worker changes it.
    RunCommandJob(
        FBrowser.Jobs, What, [Work, Done](TJob& Job) { *Done = Work(Job); },
        [this, Done, Failures, Report] {
            // Edited goes first so that the rows can contain the new entries when SelectEntries
            // searches them. The error box comes last, when the list and the status are up to
            // date.
            FBrowser.Edited();
            if (Report)
                Report(static_cast<qsizetype>(Done->size()));
            SelectEntries(*Done);
            ShowFailures(Failures);
        },
        {FBrowser.List, FBrowser.Rows});
}

QString TEntryCommands::ChooseTargetFolder(const QString& Title) const {
    TFileDialogOptions Options;
    Options.Title = Title;
    Options.InitialDir = DialogStartFolder(QString());
    const QString Folder = Dialogs().GetExistingDirectory(FBrowser.Form, Options);
    if (Folder.isEmpty())
        return QString();
    // This check returns nothing, so it can refuse a folder only by an exception. Standing before
    // NoteChosenFolder, it keeps a refused folder from being remembered.
    CheckOutsideWorkspaces(Folder);
    NoteChosenFolder(Folder);
    return Folder;
}

void TEntryCommands::ExtractSelected1Click() {
    ExtractSelected(
        QStringLiteral("Extract selected entries to"), QStringLiteral("Extracting entries"),
        QStringLiteral("Extracted %1 of %2 entries to %3"),
        [](QWidget* Parent, const THMM3CustomArchive& Archive,
           const std::vector<THMM3ArchiveEntry*>& Entries, const QString& Folder) {
            // The work keeps a reference to the archive, which must therefore outlive the job. The
            // items are copied into it and the folder is converted to bytes here, so nothing in it
            // refers to the local plan.
            TExtractPlan Plan = AskExtractEntries(Parent, Archive, Entries, Folder);
            return TExtraction{std::move(Plan.Failures), Plan.Items.size(),
                               [&Archive, Items = Plan.Items, Into = BytesFromText(Folder)](
                                   TJob& Job) { ExtractEntries(Archive, Items, Into, Job); }};
        });
}

// The common course of an extraction: Ask turns the entries and the folder into a TExtraction,
// which holds the failures to show, the number of files to write and the work itself. DoneText has
// three places: written, selected and folder.
void TEntryCommands::ExtractSelected(const QString& Title, const QString& What,
                                     const QString& DoneText, const TAskExtraction& Ask) {
    const std::vector<THMM3ArchiveEntry*> Entries = SelectedEntries();
    // The menu counts selected rows, but Entries holds only entries of this archive, so it is
    // checked for itself.
    if (!FBrowser.MayEdit() || Entries.empty())
        return;
    const QString Folder = ChooseTargetFolder(Title);
    if (Folder.isEmpty())
        return;
    TExtraction Extraction = Ask(FBrowser.Form, *FBrowser.Archive, Entries, Folder);
    // All or nothing: the count is told once the job has written every file.
    auto Written = std::make_shared<size_t>(0);
    // With five entries selected and three in the plan, the status says 3 of 5; if the work
    // throws, it says 0 of 5. The two functions take different fields of Extraction, so it does
    // not matter which of them is built first.
    RunCommandJob(
        FBrowser.Jobs, What,
        [Work = std::move(Extraction.Work), Written, Count = Extraction.Count](TJob& Job) {
            Work(Job);
            *Written = Count;
        },
        [this, Written, Total = Entries.size(), Folder, DoneText,
         Failures = std::move(Extraction.Failures)] {
            ShowStatusText(FBrowser.Form, DoneText.arg(*Written).arg(Total).arg(Folder));
            ShowFailures(Failures);
        });
}

void TEntryCommands::Delete1Click() {
    const std::vector<THMM3ArchiveEntry*> Entries = SelectedEntries();
    if (!FBrowser.MayEdit() || Entries.empty())
        return;
    // The text is made now because the final status needs it too, and by then the entries are gone
    // and their names cannot be read.
    const QString What =
        Entries.size() == 1
            ? QStringLiteral("the entry \"%1\"").arg(EntryNameText(*Entries.front()))
            : QStringLiteral("the %1 selected entries").arg(Entries.size());
    const QString Question = QStringLiteral("Delete %1 from the archive?").arg(What);
    if (!Dialogs().Confirm(FBrowser.Form, Question))
        return;
    // The windows of the entries go with them; one that keeps its changes keeps the entries.
    if (!CloseWindowsAsking(EntryWindows(FBrowser.Form, *FBrowser.Archive, Entries)))
        return;
    // The row that takes the place of the first deleted one becomes the current row.
    const QModelIndexList Rows = FBrowser.List->selectionModel()->selectedRows();
    // The selected rows come in no promised order, so the smallest is searched for: with rows 7, 3
    // and 5 selected, First is 3.
    const int First = std::min_element(Rows.begin(), Rows.end(), [](const auto& A, const auto& B) {
                          return A.row() < B.row();
                      })->row();
    THMM3CustomArchive* Archive = FBrowser.Archive;
    auto Deleted = std::make_shared<bool>(false);
    RunCommandJob(
        FBrowser.Jobs, QStringLiteral("Deleting entries"),
        [Archive, Entries, Deleted](TJob& Job) {
            DeleteEntries(*Archive, Entries, Job);
            *Deleted = true;
        },
        [this, Deleted, What, First] {
            // Edited is called even when the job did not reach its end; only the status and the
            // new current row depend on Deleted.
            FBrowser.Edited();
            if (!*Deleted)
                return;
            ShowStatusText(FBrowser.Form, QStringLiteral("Deleted %1").arg(What));
            const int Count = FBrowser.Rows->rowCount();
            // First can lie past the end of the shortened list. Deleting rows 8 and 9 of ten gives
            // First 8 and Count 8, so row 7 becomes current.
            if (Count > 0)
                FBrowser.List->setCurrentIndex(FBrowser.Rows->index(std::min(First, Count - 1)));
        },
        {FBrowser.List, FBrowser.Rows});
}

// Only opens the editor on the row. The outcome arrives later through the model's signals
// connected in the constructor: EntryRenamed, or RenameRefused, which leads to EditAgain.
void TEntryCommands::Rename1Click() {
    const QModelIndexList Rows = FBrowser.List->selectionModel()->selectedRows();
    if (!FBrowser.MayEdit() || Rows.size() != 1)
        return;
    FBrowser.List->setCurrentIndex(Rows.constFirst());
    FBrowser.List->scrollTo(Rows.constFirst());
    FBrowser.List->edit(Rows.constFirst());
}

// Reached through a queued signal and after an error box, so the list may have changed since the
// refusal. A row that no longer exists is dropped quietly.
void TEntryCommands::EditAgain(int Row, const QString& Typed) {
    // The refused name comes back in the editor, to be corrected rather than typed again.
    if (!FBrowser.MayEdit() || Row < 0 || Row >= FBrowser.Rows->rowCount())
        return;
    const QModelIndex Index = FBrowser.Rows->index(Row);
    FBrowser.List->setCurrentIndex(Index);
    FBrowser.List->edit(Index);
    // The editor that closed with the refusal may still wait for its deletion.
    for (QLineEdit* Editor : FBrowser.List->viewport()->findChildren<QLineEdit*>()) {
        if (Editor->isHidden())
            continue;
        // The new editor opens with the text the model gives it, so the refused name has to be put
        // in after edit() has created it.
        Editor->setText(Typed);
        Editor->selectAll();
    }
}

void TEntryCommands::SelectAll1Click() {
    if (FBrowser.MayEdit())
        FBrowser.List->selectAll();
}

// ---- selection and messages ------------------------------------------------

std::vector<THMM3ArchiveEntry*> TEntryCommands::SelectedEntries() const {
    // Collecting the rows in a set and then walking the archive gives the entries in archive
    // order, whatever the order of selection: entry 5 picked before entry 2 comes out as 2, 5.
    // Rows whose entry is not in this archive drop out.
    std::unordered_set<const THMM3ArchiveEntry*> Selected;
    for (const QModelIndex& Row : FBrowser.List->selectionModel()->selectedRows())
        Selected.insert(FBrowser.Rows->EntryOfRow(Row.row()));
    std::vector<THMM3ArchiveEntry*> Entries;
    for (int i = 0; i < FBrowser.Archive->Count(); ++i)
        if (Selected.count(FBrowser.Archive->GetEntry(i)) != 0)
            Entries.push_back(FBrowser.Archive->GetEntry(i));
    return Entries;
}

void TEntryCommands::SelectEntries(const std::vector<THMM3ArchiveEntry*>& Entries) {
    if (Entries.empty())
        return;
    const std::unordered_set<const THMM3ArchiveEntry*> Wanted(Entries.begin(), Entries.end());
    // The rows are gathered into one selection and applied together, so selectionChanged, and with
    // it UpdateActions, does not run once for every row.
    QItemSelection Selection;
    QModelIndex First;
    for (int Row = 0; Row < FBrowser.Rows->rowCount(); ++Row) {
        if (Wanted.count(FBrowser.Rows->EntryOfRow(Row)) == 0)
            continue;
        const QModelIndex Index = FBrowser.Rows->index(Row);
        Selection.select(Index, Index);
        if (!First.isValid())
            First = Index;
    }
    // None of the entries has a row, so the present selection stays.
    if (!First.isValid())
        return;
    QItemSelectionModel* Model = FBrowser.List->selectionModel();
    // NoUpdate moves the current row without touching the selection; the next call then replaces
    // the old selection as a whole.
    Model->setCurrentIndex(First, QItemSelectionModel::NoUpdate);
    Model->select(Selection, QItemSelectionModel::ClearAndSelect);
    FBrowser.List->scrollTo(First);
}

void TEntryCommands::ShowFailures(const QStringList& Failures) const {
    if (!Failures.isEmpty())
        ShowError(FBrowser.Form, Failures.join(QLatin1Char('\n')));
}

// ---- dropping files --------------------------------------------------------

bool TEntryCommands::AcceptsDrop(const QDropEvent& Event) const {
    // Rows dropped back onto their own list would add the workspace files to themselves.
    return FBrowser.MayEdit() && Event.mimeData()->hasUrls() && Event.source() != FBrowser.List;
}

// Handles drags and drops in place of the list. Returning true, for refused ones as well, keeps
// the view's own drop handling from seeing the event.
bool TEntryCommands::eventFilter(QObject* Watched, QEvent* Event) {
    // Compared with the viewport kept at the start: while the list is destroyed, its
    // children still send events, and the list can no longer be asked for its viewport.
    if (Watched != FViewport)
        return QObject::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* Drag = static_cast<QDragMoveEvent*>(Event);
        if (AcceptsDrop(*Drag)) {
            // The source may propose a move, after which it could remove its files. The action is
            // set to copy and confirmed with accept(), since acceptProposedAction() would bring
            // the proposed one back.
            Drag->setDropAction(Qt::CopyAction);
            Drag->accept();
        } else {
            Drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* Drop = static_cast<QDropEvent*>(Event);
        // Asked again at the drop, because MayEdit may have changed since the last move of the
        // drag.
        if (!AcceptsDrop(*Drop)) {
            Drop->ignore();
            return true;
        }
        Drop->setDropAction(Qt::CopyAction);
        Drop->accept();
        // The mime data belongs to the drag and cannot be counted on after this event, so the
        // files are taken from it now and copied into the queued call.
        const TDroppedFiles Dropped = FilesOfUrls(Drop->mimeData()->urls());
        // The questions come once the drop has ended, so the file manager is not kept
        // waiting.
        QMetaObject::invokeMethod(
            this,
            [this, Dropped] {
                // The event loop calls this directly, outside the Guarded handlers of the menu
                // items, so it needs a guard of its own.
                RunGuarded(FBrowser.Form, [&] { AddFiles(Dropped.Files, Dropped.Refusals); });
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(Watched, Event);
    }
}

} // namespace varnholt

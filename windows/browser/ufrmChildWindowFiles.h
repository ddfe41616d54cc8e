// The archive browser: the window in which one SND, VID or LOD archive is open. It owns
// the archive, loads it as a job (on a working thread, with a progress window), lists the
// entries with their sizes, sorts the rows, hands an opened entry to its owner through
// OnOpenEntry, rebuilds the archive file with "Make" (a job too), and throws the workspace
// away when it closes. While a job runs the window is read-only and every other window
// works as usual.
//
// Its work is written in units by job: ufrmChildWindowFiles.cpp (loading, "Make", opening
// entries, closing, the entries' marks), BrowserControls.cpp (the controls and their
// layout), BrowserSorting.cpp (the orders), BrowserPreview.cpp (the preview pane beside the
// list); EntryRowPainter draws the rows, and the commands live in browser/commands/.
#pragma once

#include "model/FileKind.h"
#include "model/archives/CustomArchive.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/browser/list/EntryNotes.h"
#include "windows/files/CloseQuery.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QFontMetrics;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPainter;
class QPushButton;
class QSplitter;

namespace varnholt {

class TArchiveTools;
class TComparePanel;
struct TArchiveComparison;
class TEntryCommands;
class TEntryRowPainter;
class TfrmMDIChildFiles;
class TJobRunner;
class TWorkspaceWatch;
class TPreviewPane;

using TOpenEntryEvent = std::function<void(THMM3CustomArchive& Archive, const std::string& FileName,
                                           THMM3ArchiveEntry& Entry)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

class TfrmMDIChildFiles : public QWidget, public TCloseQueryWindow {
    Q_OBJECT

public:
    // Owner: nullptr for a window of its own, or the widget it is placed in. Creates the
    // archive with ArchiveClass and owns it from then on.
    TfrmMDIChildFiles(QWidget* Owner, THMM3CustomArchiveClass ArchiveClass);
    ~TfrmMDIChildFiles() override;

    THMM3CustomArchive* Archive() const { return FArchive.get(); }
    // The archive file's full name as the model's bytes; "Make" writes to it.
    const std::string& FileName() const { return FFileName; }
    // True while a job of the window runs (a load, a "Make", or any command run through
    // Jobs()): the window is read-only until OperationEnded.
    bool Busy() const;
    // Asks the running job to stop at its next step, quietly: the archive file stays as it
    // was (a "Make" replaces it only at its very end), and a stopped load closes the window.
    // Does nothing while no job runs.
    void CancelOperation();
    // The runner of the window's jobs. A long command of the browser runs through it:
    //     Jobs().Start(What, [..](TJob& Job) { /* the model's work, on its thread */ },
    //                  Succeeded, Cancelled, Failed);
    // The work must not touch a widget nor anything the GUI thread changes meanwhile; its
    // continuations run on the GUI thread, the window no longer busy. Starting a job makes
    // the window read-only (commands off, rows frozen only where the caller freezes them,
    // see TEntryListModel::Freeze) and OperationStarted / OperationEnded follow the job.
    TJobRunner& Jobs() const { return *FJobs; }

    // Starts loading the archive as a job and returns; the rows come when it ends. While it
    // runs the list is empty and says "Loading...". A failure is shown over the window
    // (with the reason in the warning band when the file is no archive of the kind), which
    // stays without rows and without "Make"; a cancelled load closes the window. While
    // another job of this window runs, the call is refused and does nothing.
    void LoadArchive(const std::string& FileName);
    void LoadArchive(const QString& FileName);
    void LoadArchive(const char* FileName) { LoadArchive(std::string(FileName)); }

    // True once a load succeeded, or a new archive started: "Make" is offered.
    bool Loaded() const { return FLoaded; }

    // Re-orders the rows by Kind, a TSortKind (name ascending, name descending, size
    // ascending, size descending); other kinds, and any call while an operation runs, do
    // nothing.
    void SortItems(int Kind);

    void DoOpenEntry(const std::string& FileName, THMM3ArchiveEntry& Entry);
    // An entry that no window opens (a sound, a PNG, a video) shows in the preview pane,
    // which comes into view for it; a sound plays. The frame's status bar says so.
    void PreviewEntry(const std::string& FileName, const THMM3ArchiveEntry& Entry);
    void DoBeforeMake();

    TOpenEntryEvent OnOpenEntry;
    TNotifyEvent OnBeforeMake;

signals:
    // A load or a "Make" has ended, however it ended; the window is no longer busy.
    void OperationEnded();
    // A load or a "Make" begins; the window is busy until OperationEnded.
    void OperationStarted();

public:
    // The entry a row refers to (nullptr outside the list).
    THMM3ArchiveEntry* EntryOfRow(int Row) const;

    // The height of a row: 18 pixels, more when the list's font needs it.
    int RowHeightForFont() const;
    // Draws row Index into Rect, as the list's painter (EntryRowPainter) does.
    void ListBox1DrawItem(QPainter& Canvas, int Index, const QRect& Rect, bool Selected) const;

    // Starts a new, empty archive of Kind (an archive kind) in its own workspace instead of
    // loading one; the first "Make" asks where to save it, and from then on the window is
    // that file's.
    void StartNewArchive(TFileKind Kind);
    // Shows Comparison of this archive's file with another in the list, until EndComparison
    // (or a load, or a "Make").
    void ShowComparison(TArchiveComparison Comparison);
    void EndComparison();
    // Lists the rows again when the archive's entry list changed (entries added, deleted or
    // renamed), then marks the entries that changed since the load or the last "Make", by
    // the program or by another, and puts " *" in the caption while any did or an entry was
    // deleted. Costs a look at each workspace file; does nothing while an operation runs.
    void RefreshChangeMarks();
    // Asks Make / Discard / Cancel while entries changed: Make closes only once the archive
    // is made, Discard throws the workspace away. True when the window may close.
    bool CloseQuery() override;
    void RefreshModified() override { RefreshChangeMarks(); }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    QSize sizeHint() const override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    // The controls; tests and other windows reach them by their object names.
    QFrame* pnlTools;
    QPushButton* sbtnSorting;
    QWidget* Bevel1;
    QPushButton* SpeedButton2;
    QWidget* Bevel2;
    QPushButton* sbtnMake;
    QLabel* lbCount;
    // Below the tool bar: why the file was refused, or the damage the load found.
    QLabel* lbWarning;
    QSplitter* splBrowser; // the list's column on one side
    QWidget* pnlList;      // the column header above the list
    QFrame* Panel1;
    QLabel* Label1;
    QLabel* lbSize;
    QLabel* lbState;                     // the state column's title, while a comparison shows
    TComparePanel* pnlCompare = nullptr; // a comparison with another archive, above the list
    QListView* ListBox1;
    QLabel* lbLoading; // "Loading..." in the empty list while an archive loads
    QMenu* pmSort;
    QAction* Bynameascent1;
    QAction* ByFileNameDescent1;
    QAction* byfilenameascent1;  // sorts by size, ascending: the name is the menu's own
    QAction* byfilenamedescent2; // sorts by size, descending: the name is the menu's own

    TEntryRowPainter* FPainter; // draws ListBox1's rows

    // The steps of the constructor, in their order.
    void BuildToolBar();
    void BuildColumnHeader();
    void BuildEntryList();
    void StackControls();
    void BuildSortMenu();

    void FormCreate();
    void FormResize();
    void ListBox1DblClick();
    void ListBox1KeyPress(int Key);
    void sbtnSortingClick();
    void OnSortTypeChange(QAction* Item);
    // The check mark in the sort menu and the arrow in the column header follow the order.
    void ShowSortOrder();
    void Panel1Click(int X);
    void sbtnMakeClick();
    void FormClose();

    // The ends of the jobs, on the GUI thread.
    void LoadEnded(const std::exception_ptr& Error);
    void MakeEnded(bool NeverSaved, qint64 Milliseconds);
    // Gives the keyboard back to the list once a job has ended.
    void TakeFocusBack();
    // Closes the window, or its sub-window in the frame, as the user would.
    void CloseWindow();
    // A close that waits for the running job: asked during it, the job is asked to stop
    // (Cancel) and the window closes once it ended; asked before a "Make" that the close's
    // question started, the window closes once that made the archive.
    void CloseAfterJob(bool Cancel);
    void SetCountText();
    // Grows the tool bar, the count, the column header and the minimum size to the font.
    void FitControls();
    bool FControlsBuilt = false; // font changes during construction come before the controls
    // Tells the frame's status bar what the last "Make" wrote and how long it took.
    void ReportMake(qint64 Milliseconds);
    void UpdateCommands();
    // Asked before "Make" replaces a damaged archive: true to go on.
    bool MayReplaceDamagedArchive();
    // Tells which entries' workspace files are gone, which "Make" cannot write, and marks
    // them in the list: true when there are any.
    bool RefusedForMissingFiles();

    std::unique_ptr<THMM3CustomArchive> FArchive;
    std::string FFileName;
    TJobRunner* FJobs;
    bool FClosePending = false;      // a close waits for the running job to end
    bool FLoaded = false;            // the last load succeeded: "Make" is offered
    bool FDamaged = false;           // the file holds less than its directory lists, until a "Make"
    QActionGroup* FSortGroup;
    TEntryListModel* FRows; // what ListBox1 shows

    QLineEdit* edFilter; // narrows the rows, above the column header
    TWorkspaceWatch* FWorkspaceWatch;
    TFileKind FNewKind = TFileKind::fkNone; // a new archive never saved: its kind
    void BuildFilterBox();
    void edFilterChange(const QString& Text);
    // The changes seen from now on are those of the workspace just loaded or started. The
    // marks follow from the next RefreshChangeMarks: after a load, the one at the job's end.
    void WatchWorkspace();
    // For a new archive's first "Make": asks where to save it; false when cancelled.
    bool ChooseNewArchiveFile();
    // The editing commands: the Command menu, the list's context menu, keys and dragging.
    TEntryCommands* FCommands = nullptr;
    // Merge archive... and Test archive, with the marks of damaged entries.
    TArchiveTools* FTools = nullptr;
    // After every change of the entry list: the rows, the count and the commands follow it.
    void EntriesEdited();
    // The preview pane beside the list, and the tool button that shows or hides it; the
    // choice is kept for new browsers.
    QWidget* Bevel3;
    QPushButton* sbtnPreview;
    TPreviewPane* pnlPreview;
    void BuildPreview();
    void sbtnPreviewClick(bool Checked);
    static constexpr int PreviewMinimumWidth = 200;
    // While the pane shows, the list keeps the width its size column needs; returns the
    // window's minimum width for both (0 while the pane is hidden).
    int ReserveListWidth();
    // Shows the selected entry in the pane: a message instead while an operation runs or
    // while not exactly one entry is selected.
    void ShowPreview();
    TFileIdentity FPreviewFile; // the shown file as it was when shown
};

} // namespace varnholt

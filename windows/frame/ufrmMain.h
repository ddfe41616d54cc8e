// The main window: the MDI frame in which every other window opens, with the main menu,
// the tool bar, the status bar with hints and the commands they share. It prepares the
// workspace root at start-up and turns a chosen file into a child window of its kind.
#pragma once

#include "model/archives/CustomArchive.h"
#include "windows/frame/FrameHost.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QStatusBar;

namespace varnholt {

class TJobRunner;
class TRecentFiles;
class TWorkspaceSession;
class TfrmMDIChild;

class TfrmMain : public QMainWindow, public TFrameHost {
    Q_OBJECT

public:
    // The Open dialog's filter as pairs of description and pattern separated by "|"; the
    // dialog shows it as QtFilters() gives it, with entry OpenDialogFilterIndex (1-based)
    // preselected.
    static const QString OpenDialogFilter;
    static constexpr int OpenDialogFilterIndex = 5; // "All supported"
    // Filter (pairs separated by "|", patterns by ";") in Qt's form: one "Description
    // (patterns separated by spaces)" per pair; "*.*" means every file.
    static QStringList QtFilters(const QString& Filter);

    // ExecutableFile: the running executable, whose folder holds the workspace root.
    explicit TfrmMain(const std::string& ExecutableFile);
    ~TfrmMain() override;

    // The executable's folder with a trailing "/".
    std::string AppPath;
    // The folder whose sessions the start-up wipe clears: AppPath + "Temp", or the user's
    // cache folder + "varnholt/Temp" when that cannot be written.
    std::string WorkspaceRoot;
    // This copy's session folder under the root (trailing "/"): every archive's TempPath.
    std::string TempPath;

    void OpenFileByName(const std::string& FileName) override;
    void OpenFileByName(const QString& FileName);
    void OpenFileByName(const char* FileName) { OpenFileByName(std::string(FileName)); }
    TfrmMDIChild* CreateTextWindow(const QString& Caption);
    QWidget& FrameWindow() override { return *this; }
    QMdiArea* ChildArea() const override { return MDIClient; }
    const std::string& ArchiveTempPath() const override { return TempPath; }
    void NoteRecentFile(const std::string& FileName) override;
    // The sub-window in which the file FileName is open already, or nullptr.
    QMdiSubWindow* WindowOfFile(const std::string& FileName) const;
    void OpenArchiveEntry(THMM3CustomArchive& Archive, const std::string& FileName,
                          THMM3ArchiveEntry& Entry) override;
    // Asks the entry windows of Sender (a browser) with unsaved changes to save them.
    void ArchiveBeforeMake(QObject* Sender) override;

    void FileNew1Execute();
    void FileOpen1Execute();
    void actAboutExecute();
    void FileExit1Execute();

    // Brings the commands' availability up to date with the child windows, the focused
    // control and the clipboard.
    void UpdateActions();
    // The window arrangements.
    void TileHorizontally();
    void TileVertically();
    void MinimizeAll();
    void ArrangeIcons();

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QMdiArea* MDIClient;
    QToolBar* ToolBar2;
    QStatusBar* StatusBar;
    QMenu* File1;
    QMenu* Edit1;
    QMenu* Window1;
    QMenu* Help1;

    QAction* FileNew1;
    QAction* FileOpen1;
    QAction* FileClose1;
    QAction* FileSave1;
    QAction* FileSaveAs1;
    QAction* FileExit1;
    QAction* EditCut1;
    QAction* EditCopy1;
    QAction* EditPaste1;
    QAction* WindowCascade1;
    QAction* WindowTileHorizontal1;
    QAction* WindowTileVertical1;
    QAction* WindowMinimizeAll1;
    QAction* WindowArrangeAll1;
    QAction* actAbout;
    // The commands in the order of ActionList1.
    QList<QAction*> ActionList1;
    // File > Open Recent; every file opened becomes its newest entry.
    TRecentFiles* RecentFiles;

    void FormCreate(const std::string& ExecutableFile);
    bool PrepareWorkspaceRoot(const std::string& Root);
    void CreateActions();
    void CreateMenus();
    void CreateNewArchiveMenu();
    void CreateToolBar();
    void UpdateWindowMenu();
    void FocusChanged(QWidget* Now);
    // Brings the window in which FileName is open to the front; false when there is none.
    bool ActivateWindowOf(const std::string& FileName);
    // The window just opened on FileName notices when another program changes the file.
    void WatchOpenedFile(const std::string& FileName);
    TfrmMDIChild* AddTextWindow(std::unique_ptr<TfrmMDIChild> Window, const QString& Caption);
    TfrmMDIChild* ActiveTextWindow() const;
    // Asks every window with unsaved changes; false when one of them must stay open.
    bool CloseQueryChildren();
    // The frame closes once Running's jobs have ended, if Wanted still says so then.
    void CloseAfterJobs(const QList<TJobRunner*>& Running, std::function<bool()> Wanted);
    bool FCloseWaits = false; // a close waits for jobs to end
    void EditCommand(const char* Slot);
    void EditCut();
    void EditCopy();
    void EditPaste();
    void SaveActiveText();
    void SaveActiveTextAs();
    void CloseActiveWindow();
    void CascadeWindows();
    QList<QMdiSubWindow*> TiledWindows() const;
    void Tile(Qt::Orientation Direction);

    std::unique_ptr<TWorkspaceSession> FSession;
    QPointer<QWidget> FWatchedEditor; // the focused editor whose selection is followed
    QList<QAction*> FWindowListItems;
    bool FUpdatePending = false;
};

// The main window, set at start-up.
extern QPointer<TfrmMain> frmMain;

} // namespace varnholt

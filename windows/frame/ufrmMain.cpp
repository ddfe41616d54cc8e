/*
 * Runs the frame around the child windows: it builds the commands and menus, opens files in
 * windows, arranges those windows and decides when the program may close. A file name is mapped to
 * a kind, the kind to an opener, and the window that results is watched for outside changes and
 * moved into view. The list of sub-windows in MDIClient is the one record of what is open;
 * look-ups, the Window menu and the arrangements all read it. Closing goes in stages: running jobs
 * end first, then windows with unsaved changes ask. The workspace session must outlive the child
 * windows.
 */
#include "ufrmMain.h"

#include "model/FileKind.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "platform/WorkspaceLock.h"
#include "windows/browser/list/EntryWindows.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/FileChangeWatch.h"
#include "windows/files/FileWindow.h"
#include "windows/files/ufrmChildDefSprite.h"
#include "windows/files/ufrmChildHiScore.h"
#include "windows/files/ufrmChildPCXImage.h"
#include "windows/files/ufrmChildWindow.h"
#include "windows/frame/ActionImages.h"
#include "windows/frame/ExternalOpen.h"
#include "windows/frame/KindWindows.h"
#include "windows/frame/RecentFiles.h"
#include "windows/frame/ufrmAbout.h"
#include "windows/jobs/JobRunner.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/TextCodec.h"
#include "windows/shared/UserFolders.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include <vector>

namespace varnholt {

QPointer<TfrmMain> frmMain;

const QString TfrmMain::OpenDialogFilter = QString::fromLatin1(OpenDialogFilterText());

namespace {

// The focused control when it is one of the text-editing controls.
QWidget* TextEditor(QWidget* Widget) {
    // A null widget passes through all three casts and gives null, so callers may hand over the
    // focus widget untested.
    if (qobject_cast<QLineEdit*>(Widget) || qobject_cast<QPlainTextEdit*>(Widget) ||
        qobject_cast<QTextEdit*>(Widget))
        return Widget;
    return nullptr;
}

// The three editor classes share no common call for this. The same three are listed in TextEditor
// and FocusChanged, and a new editor class has to be added in each place.
bool HasSelectedText(QWidget* Editor) {
    if (auto* Line = qobject_cast<QLineEdit*>(Editor))
        return Line->hasSelectedText();
    if (auto* Plain = qobject_cast<QPlainTextEdit*>(Editor))
        return Plain->textCursor().hasSelection();
    if (auto* Rich = qobject_cast<QTextEdit*>(Editor))
        return Rich->textCursor().hasSelection();
    return false;
}

// One command of ActionList1: where the main window keeps it, what it shows and what it runs.
struct TCommandRow {
    // A pointer to member lets the static table name the field before any frame exists;
    // CreateActions fills it through this.
    QAction* TfrmMain::*Field;
    const char* Name;
    const char* Category;
    const char* Caption;
    // The short part, "|" and the long part; without "|" both are the same.
    const char* Hint;
    TActionImage Image;
    QKeyCombination Shortcut;
    void (TfrmMain::*Run)();
};

QAction* NewAction(QObject* Parent, const TCommandRow& Row) {
    const QString Hint = QLatin1String(Row.Hint);
    auto* Action = new QAction(QLatin1String(Row.Caption), Parent);
    Action->setObjectName(QLatin1String(Row.Name));
    Action->setProperty("Category", QLatin1String(Row.Category));
    // "New|Create a new file" gives the tool tip "New" and the status text "Create a new file".
    // "Cascade" has no bar and serves as both.
    const qsizetype Bar = Hint.indexOf(QLatin1Char('|'));
    Action->setToolTip(Bar < 0 ? Hint : Hint.left(Bar));
    Action->setStatusTip(Bar < 0 ? Hint : Hint.mid(Bar + 1));
    Action->setProperty("Hint", Hint);
    if (Row.Image != aiNone) {
        Action->setIcon(ImageListIcon(Row.Image));
        Action->setProperty("ImageIndex", static_cast<int>(Row.Image));
    }
    if (Row.Shortcut != QKeyCombination())
        Action->setShortcut(Row.Shortcut);
    Action->setIconVisibleInMenu(true);
    return Action;
}

} // namespace

// Turns a filter of alternating descriptions and patterns into Qt's form: "Pictures
// (*.a;*.b)|*.a;*.b" becomes "Pictures (*.a *.b)". A last description without patterns is dropped,
// because the loop needs both parts of a pair.
QStringList TfrmMain::QtFilters(const QString& Filter) {
    const QStringList Parts = Filter.split(QLatin1Char('|'));
    QStringList Result;
    for (qsizetype i = 0; i + 1 < Parts.size(); i += 2) {
        QString Description = Parts[i].trimmed();
        QStringList Patterns;
        // In Qt's matching "*.*" asks for a dot in the name, while "*" also takes files without an
        // extension.
        for (const QString& Pattern : Parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            Patterns.append(Pattern == QLatin1String("*.*") ? QStringLiteral("*") : Pattern);
        // Qt reads the patterns from the parentheses at the end of the description.
        if (Description.endsWith(QLatin1Char(')')) && Description.contains(QLatin1Char('(')))
            Description = Description.left(Description.lastIndexOf(QLatin1Char('('))).trimmed();
        Result.append(Description + QStringLiteral(" (") + Patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')'));
    }
    return Result;
}

// The order matters: the menus and the tool bar use the actions, the recent-files submenu needs
// File1 and FileOpen1, and the status bar must exist before the activation handler can clear it.
TfrmMain::TfrmMain(const std::string& ExecutableFile) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Varnholt"));
    setFont(FormFont());
    resize(376, 301);

    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setBackground(QApplication::palette().brush(QPalette::Dark));
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MDIClient);
    // Sub-windows are children of the area's viewport, so that is where their coming and going
    // shows as events.
    MDIClient->viewport()->installEventFilter(this);

    CreateActions();
    CreateMenus();
    RecentFiles = new TRecentFiles(File1, FileOpen1, [this](const std::string& FileName) {
        OpenFilesFromOutside(*this, {FileName});
    });
    new TFileDropTarget(*this);
    CreateToolBar();
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(19);
    setStatusBar(StatusBar);

    connect(MDIClient, &QMdiArea::subWindowActivated, this, [this] {
        StatusBar->clearMessage(); // a message told of the window that was active
        UpdateActions();
        UpdateWindowMenu();
    });
    // This signal covers the whole application, so focus moving to a dialog arrives here too;
    // UpdateActions sorts out which editors belong to the frame.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* Now) { FocusChanged(Now); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TfrmMain::UpdateActions);

    FormCreate(ExecutableFile);
    UpdateActions();
}

TfrmMain::~TfrmMain() {
    // The windows go first: their archives delete their workspaces inside the session
    // folder, which this copy holds until then.
    const QList<QMdiSubWindow*> Windows = MDIClient->subWindowList();
    // The list is a copy, since each delete takes a window out of the area's own list.
    for (QMdiSubWindow* Window : Windows)
        delete Window;
    // Released explicitly, after the loop: the members would otherwise be destroyed first and the
    // remaining child widgets later, by the base class.
    FSession.reset();
}

// ---- creation ----------------------------------------------------------------------

void TfrmMain::FormCreate(const std::string& ExecutableFile) {
    // "Temp" is appended with no separator, so the path taken from ExtractFilePath has to end in
    // one.
    AppPath = ExtractFilePath(ExecutableFile);
    WorkspaceRoot = AppPath + "Temp";
    if (PrepareWorkspaceRoot(WorkspaceRoot)) {
        TempPath = FSession->Path();
        return;
    }
    // A folder that cannot be written (a system-wide install): the user's cache instead.
    WorkspaceRoot = UserWorkspaceRoot();
    // When the second root fails too, TempPath still names that root, but FSession stays null and
    // no session folder stands behind it.
    TempPath = PrepareWorkspaceRoot(WorkspaceRoot) ? FSession->Path() : WorkspaceRoot + "/";
}

bool TfrmMain::PrepareWorkspaceRoot(const std::string& Root) {
    // The link is tested before the folder because a link to a folder can pass for the folder
    // itself, and the wipe would then reach its target.
    if (IsSymbolicLink(Root))
        DeleteFile(Root); // the link goes, never what it points to
    else if (DirectoryExists(Root))
        WipeWorkspaceRoot(Root); // what earlier runs left, but no live copy's session
    // After a link was deleted, or on a first run, the folder has to be made. A false result here
    // leaves FSession unset, which lets FormCreate try the next root.
    if (!ForceDirectories(Root) || !IsWritableFolder(Root))
        return false;
    FSession = TWorkspaceSession::Create(Root);
    return FSession != nullptr;
}

// Each row describes one command completely, so a new command needs a row here, a field and a
// method in the class, and a place in a menu or the tool bar.
void TfrmMain::CreateActions() {
    static const TCommandRow Commands[] = {
        {&TfrmMain::FileNew1, "FileNew1", "File", "&New", "New|Create a new file", aiNew,
         Qt::CTRL | Qt::Key_N, &TfrmMain::FileNew1Execute},
        {&TfrmMain::FileOpen1, "FileOpen1", "File", "&Open", "Open|Open a file", aiOpen,
         Qt::CTRL | Qt::Key_O, &TfrmMain::FileOpen1Execute},
        {&TfrmMain::FileClose1,
         "FileClose1",
         "File",
         "&Close",
         "Close|Close current file",
         aiNone,
         {},
         &TfrmMain::CloseActiveWindow},
        {&TfrmMain::FileSave1, "FileSave1", "File", "&Save", "Save|Save current file", aiSave,
         Qt::CTRL | Qt::Key_S, &TfrmMain::SaveActiveText},
        {&TfrmMain::FileSaveAs1,
         "FileSaveAs1",
         "File",
         "Save &As...",
         "Save As|Save current file with different name",
         aiNone,
         {},
         &TfrmMain::SaveActiveTextAs},
        {&TfrmMain::FileExit1,
         "FileExit1",
         "File",
         "E&xit",
         "Exit|Exit application",
         aiNone,
         {},
         &TfrmMain::FileExit1Execute},
        {&TfrmMain::EditCut1, "EditCut1", "Edit", "Cu&t",
         "Cut|Cuts the selection and puts it on the Clipboard", aiCut, Qt::CTRL | Qt::Key_X,
         &TfrmMain::EditCut},
        {&TfrmMain::EditCopy1, "EditCopy1", "Edit", "&Copy",
         "Copy|Copies the selection and puts it on the Clipboard", aiCopy, Qt::CTRL | Qt::Key_C,
         &TfrmMain::EditCopy},
        {&TfrmMain::EditPaste1, "EditPaste1", "Edit", "&Paste", "Paste|Inserts Clipboard contents",
         aiPaste, Qt::CTRL | Qt::Key_V, &TfrmMain::EditPaste},
        {&TfrmMain::WindowCascade1,
         "WindowCascade1",
         "Window",
         "&Cascade",
         "Cascade",
         aiCascade,
         {},
         &TfrmMain::CascadeWindows},
        {&TfrmMain::WindowTileHorizontal1,
         "WindowTileHorizontal1",
         "Window",
         "Tile &Horizontally",
         "Tile Horizontally",
         aiTileHorizontally,
         {},
         &TfrmMain::TileHorizontally},
        {&TfrmMain::WindowTileVertical1,
         "WindowTileVertical1",
         "Window",
         "Tile &Vertically",
         "Tile Vertically",
         aiTileVertically,
         {},
         &TfrmMain::TileVertically},
        {&TfrmMain::WindowMinimizeAll1,
         "WindowMinimizeAll1",
         "Window",
         "&Minimize All",
         "Minimize All",
         aiNone,
         {},
         &TfrmMain::MinimizeAll},
        {&TfrmMain::WindowArrangeAll1,
         "WindowArrangeAll1",
         "Window",
         "&Arrange All",
         "Arrange All",
         aiNone,
         {},
         &TfrmMain::ArrangeIcons},
        {&TfrmMain::actAbout, "actAbout", "Help", "&About...",
         "About|Displays program information, version number, and copyright", aiNone,
         Qt::CTRL | Qt::Key_F1, &TfrmMain::actAboutExecute},
    };
    for (const TCommandRow& Row : Commands) {
        QAction* Action = NewAction(this, Row);
        // Stores the action in the frame's own field, which CreateMenus, CreateToolBar and
        // UpdateActions use by name.
        this->*Row.Field = Action;
        ActionList1.append(Action);
        // Run is copied into the lambda; the bool is the checked state that triggered sends, which
        // no command uses.
        connect(Action, &QAction::triggered, this,
                Guarded(this, [this, Run = Row.Run](bool) { (this->*Run)(); }));
    }
    addActions(ActionList1); // the shortcuts work wherever the focus is in the frame
}

void TfrmMain::CreateMenus() {
    const auto NewMenu = [this](const char* Name, const QString& Caption, const QString& Hint) {
        QMenu* Menu = menuBar()->addMenu(Caption);
        Menu->setObjectName(QLatin1String(Name));
        Menu->menuAction()->setObjectName(QLatin1String(Name));
        Menu->menuAction()->setStatusTip(Hint);
        Menu->setToolTipsVisible(false);
        // Availability is refreshed as a menu opens, so items are right even if a change sent no
        // signal.
        connect(Menu, &QMenu::aboutToShow, this, &TfrmMain::UpdateActions);
        return Menu;
    };
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    File1 = NewMenu("File1", QStringLiteral("&File"), QStringLiteral("File related commands"));
    File1->addActions({FileNew1, FileOpen1, FileClose1, FileSave1, FileSaveAs1});
    CreateNewArchiveMenu();
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));
    File1->addAction(FileExit1);

    Edit1 = NewMenu("Edit1", QStringLiteral("&Edit"), QStringLiteral("Edit commands"));
    Edit1->addActions({EditCut1, EditCopy1, EditPaste1});

    Window1 =
        NewMenu("Window1", QStringLiteral("&Window"), QStringLiteral("Window related commands"));
    Window1->addActions({WindowCascade1, WindowTileHorizontal1, WindowTileVertical1,
                         WindowMinimizeAll1, WindowArrangeAll1});
    // Slots run in the order they were connected: for this menu UpdateActions comes first, then
    // the window list is rebuilt.
    connect(Window1, &QMenu::aboutToShow, this, &TfrmMain::UpdateWindowMenu);

    Help1 = NewMenu("Help1", QStringLiteral("&Help"), QStringLiteral("Help topics"));
    Help1->addAction(actAbout);
}

// File > New archive: an empty archive of each kind, after File > New.
void TfrmMain::CreateNewArchiveMenu() {
    auto* Menu = new QMenu(QStringLiteral("New &archive"), File1);
    Menu->setObjectName(QStringLiteral("FileNewArchive1"));
    Menu->menuAction()->setObjectName(QStringLiteral("FileNewArchive1"));
    Menu->menuAction()->setStatusTip(QStringLiteral("Start a new, empty archive"));
    // insertMenu places the submenu before the given action. Open follows New directly, so the
    // submenu lands between them.
    File1->insertMenu(FileOpen1, Menu);
    static constexpr struct {
        const char* Name;
        const char* Caption;
        TFileKind Kind;
    } Items[] = {{"NewLod1", "&LOD", TFileKind::fkData},
                 {"NewSnd1", "&SND", TFileKind::fkSound},
                 {"NewVid1", "&VID", TFileKind::fkVideo}};
    for (const auto& Item : Items) {
        QAction* Action = Menu->addAction(QLatin1String(Item.Caption));
        Action->setObjectName(QLatin1String(Item.Name));
        Action->setStatusTip(QStringLiteral("Start a new, empty %1")
                                 .arg(QLatin1String(FileKindRow(Item.Kind).Name)));
        connect(Action, &QAction::triggered, this, Guarded(this, [this, Kind = Item.Kind](bool) {
                    OpenNewArchive(*this, Kind);
                    UpdateActions();
                }));
    }
}

void TfrmMain::CreateToolBar() {
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setFloatable(false);
    ToolBar2->setFixedHeight(30);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setContentsMargins(5, 0, 0, 0);
    // With the toggle action hidden here and the frame's context menu turned off below, the user
    // is offered no way to hide the tool bar.
    ToolBar2->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBar2);
    setContextMenuPolicy(Qt::NoContextMenu);

    const auto Button = [this](const char* Name, QAction* Action) {
        ToolBar2->addAction(Action);
        // The tool bar makes the button only when the action is added, so asking for it earlier
        // would give null.
        QWidget* Widget = ToolBar2->widgetForAction(Action);
        Widget->setObjectName(QLatin1String(Name));
        Widget->setFixedWidth(23);
    };
    const auto Separator = [this](const char* Name) {
        ToolBar2->addSeparator()->setObjectName(QLatin1String(Name));
    };
    Button("ToolButton9", FileNew1);
    Button("ToolButton1", FileOpen1);
    Button("ToolButton2", FileSave1);
    Separator("ToolButton3");
    Button("ToolButton4", EditCut1);
    Button("ToolButton5", EditCopy1);
    Button("ToolButton6", EditPaste1);
    Separator("ToolButton7");
    Button("ToolButton8", WindowCascade1);
    Button("ToolButton10", WindowTileHorizontal1);
    Button("ToolButton11", WindowTileVertical1);
}

// ---- dispatch ----------------------------------------------------------------------

void TfrmMain::OpenFileByName(const QString& FileName) {
    OpenFileByName(BytesFromText(FileName));
}

void TfrmMain::OpenFileByName(const std::string& FileName) {
    const TFileKind Kind = FileKindOf(FileName);
    const TKindOpener Open = KindWindow(Kind).OpenFile;
    // A kind without a window ends here: nothing is opened and the name does not enter the recent
    // list.
    if (Open == nullptr) {
        Dialogs().ShowMessage(this, QStringLiteral("Not implement"));
        UpdateActions();
        return;
    }
    // A second window on the same file would have edits of its own, which each save would
    // undo in the other: the window that shows it already comes to the front instead.
    if (ActivateWindowOf(FileName))
        return;
    // The caption is the bare file name in lower case. An opener whose load fails raises an error,
    // which skips the steps below, so a file that could not be loaded is not added to the recent
    // files.
    Open(*this, FileName, TextFromBytes(LowerCaseFileName(ExtractFileName(FileName))));
    WatchOpenedFile(FileName);
    KeepActiveWindowInView(MDIClient);
    RecentFiles->Add(FileName);
    UpdateActions();
}

void TfrmMain::NoteRecentFile(const std::string& FileName) {
    RecentFiles->Add(FileName);
}

// A browser and a file window keep their file name in different classes, so both are tried. Any
// other widget is compared with an empty name.
QMdiSubWindow* TfrmMain::WindowOfFile(const std::string& FileName) const {
    for (QMdiSubWindow* Window : MDIClient->subWindowList()) {
        QWidget* Shown = Window->widget();
        std::string Open;
        if (auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Shown))
            Open = Browser->FileName();
        else if (const TFileWindow* File = FileWindowOf(Shown))
            Open = File->FileName();
        if (SameFile(Open, FileName))
            return Window;
    }
    return nullptr;
}

// A true result tells the callers that the request is done and that they must not open a second
// window. A minimised window is restored first, since activating it alone would leave it an icon.
bool TfrmMain::ActivateWindowOf(const std::string& FileName) {
    QMdiSubWindow* Window = WindowOfFile(FileName);
    if (Window == nullptr)
        return false;
    if (Window->isMinimized())
        Window->showNormal();
    MDIClient->setActiveSubWindow(Window);
    return true;
}

TfrmMDIChild* TfrmMain::CreateTextWindow(const QString& Caption) {
    return AddTextWindow(std::make_unique<TfrmMDIChild>(), Caption);
}

TfrmMDIChild* TfrmMain::AddTextWindow(std::unique_ptr<TfrmMDIChild> Window,
                                      const QString& Caption) {
    Window->setWindowTitle(Caption);
    // The area's sub-window takes the widget over as its child, so the unique pointer must let go
    // of it. The returned pointer is only borrowed and is no longer valid once the window is
    // destroyed.
    TfrmMDIChild* Added = Window.release();
    MDIClient->addSubWindow(Added)->show();
    UpdateActions();
    return Added;
}

TfrmMDIChild* TfrmMain::ActiveTextWindow() const {
    // currentSubWindow still names the last active window while another top-level window, such as
    // a dialog, is active; activeSubWindow would give null then.
    QMdiSubWindow* Active = MDIClient->currentSubWindow();
    return Active != nullptr ? qobject_cast<TfrmMDIChild*>(Active->widget()) : nullptr;
}

// FileName is the entry's file in the workspace, not the archive. An entry without an opener is
// passed over silently, and one already open just comes to the front. The caption comes from the
// archive's browser and the entry. Unlike OpenFileByName, this adds nothing to the recent files.
void TfrmMain::OpenArchiveEntry(THMM3CustomArchive& Archive, const std::string& FileName,
                                THMM3ArchiveEntry& Entry) {
    const TKindOpener Open = EntryOpener(EntryKindOf(FileName));
    if (Open == nullptr || ActivateWindowOf(FileName))
        return;
    Open(*this, FileName, EntryWindowCaption(BrowserOfArchive(*this, Archive), Entry));
    WatchOpenedFile(FileName);
    KeepActiveWindowInView(MDIClient);
    UpdateActions();
}

void TfrmMain::WatchOpenedFile(const std::string& FileName) {
    // The opener returns no window, so the new one is found by its file name; if the opener left
    // none open, there is nothing to watch.
    if (QMdiSubWindow* Window = WindowOfFile(FileName))
        WatchOutsideChanges(Window->widget());
}

// What the browser's entry windows hold unsaved goes into the archive too, when their
// users want it: each is asked to save first. A cancel stops the "Make".
void TfrmMain::ArchiveBeforeMake(QObject* Sender) {
    // A sender of another class gives null and passes without any question.
    auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Sender);
    if (Browser != nullptr && !AskEntryWindowsToSave(Browser, *Browser->Archive()))
        throw EAbort();
}

// ---- commands ----------------------------------------------------------------------

void TfrmMain::FileNew1Execute() {
    // Counted before the new window is added, and over windows of every kind: with three open, the
    // next is NONAME4.
    const auto Count = MDIClient->subWindowList().size();
    CreateTextWindow(QStringLiteral("NONAME") + QString::number(Count + 1));
}

void TfrmMain::FileOpen1Execute() {
    TFileDialogOptions Options;
    const QStringList Filters = QtFilters(OpenDialogFilter);
    Options.Filter = Filters.join(QStringLiteral(";;"));
    // The filter index counts from 1 and the list from 0. value() gives an empty string for an
    // index outside the list, where operator[] would not be allowed.
    Options.SelectedFilter = Filters.value(OpenDialogFilterIndex - 1);
    // The dialog may therefore return a name that no file has yet, and it goes on to
    // OpenFileByName like any other.
    Options.FileMustExist = false;
    Options.InitialDir = DialogStartFolder(QString());
    const QString Chosen = Dialogs().GetOpenFileName(this, Options);
    NoteChosenFile(Chosen);
    // Without a window manager the closed dialog leaves no window active, and the
    // commands' shortcuts would not reach the frame.
    if (QApplication::activeWindow() == nullptr)
        activateWindow();
    if (Chosen.isEmpty())
        return;
    OpenFileByName(Chosen);
}

void TfrmMain::actAboutExecute() {
    if (frmAboutBox)
        frmAboutBox->exec();
}

void TfrmMain::FileExit1Execute() {
    close();
}

void TfrmMain::closeEvent(QCloseEvent* Event) {
    // A window's job still uses the window and its file: it is asked to stop, and the
    // frame closes once it has (its archive as it was). While the frame waits for a
    // "Make" the user chose at the close, a further close changes nothing.
    if (const QList<TJobRunner*> Running = RunningJobs(*this); !Running.isEmpty()) {
        // The event is refused now and close() is called again later, which runs this whole method
        // anew; the questions about unsaved changes come on that second pass. FCloseWaits keeps
        // repeated closes from cancelling again or registering a second wait.
        Event->ignore();
        if (!FCloseWaits) {
            for (TJobRunner* Jobs : Running)
                Jobs->Cancel();
            CloseAfterJobs(Running, [] { return true; });
        }
        return;
    }
    const bool MayClose = CloseQueryChildren();
    // A browser answered "Make": the frame closes once the archive is made; a failed Make
    // keeps it, the browser saying why.
    if (const QList<TJobRunner*> Making = RunningJobs(*this); !MayClose && !Making.isEmpty()) {
        // A refusal alone means that the user cancelled. A refusal together with a job that was
        // not running before the questions means that an answer started one.
        Event->ignore();
        // Guarded pointers, because a window may be destroyed before its job reports the end.
        QList<QPointer<QWidget>> Makers;
        for (TJobRunner* Jobs : Making)
            Makers.append(qobject_cast<QWidget*>(Jobs->parent()));
        CloseAfterJobs(Making, [Makers] {
            // A window still marked modified means that its archive was not made, so the frame
            // stays. A window that is gone no longer holds the close up.
            return std::none_of(Makers.begin(), Makers.end(), [](const QPointer<QWidget>& Window) {
                return Window && Window->isWindowModified();
            });
        });
        return;
    }
    // Reached only with no job to wait for: either every window agreed, or one refused and the
    // frame stays open.
    Event->setAccepted(MayClose);
}

void TfrmMain::CloseAfterJobs(const QList<TJobRunner*>& Running, std::function<bool()> Wanted) {
    FCloseWaits = true;
    AfterJobs(Running, this, [this, Wanted = std::move(Wanted)] {
        // Cleared before close(), because closeEvent may find a job running again and must then be
        // able to register a new wait. With the flag still set it would refuse the close and
        // nothing would call it later.
        FCloseWaits = false;
        if (Wanted())
            close();
    });
}

namespace {

// The question of the frame's close: every window with unsaved changes comes to the front and
// asks, the entry windows before the browsers, so that what an entry window saves reaches
// its workspace before the browser's "Make". False when a window must stay; the windows asked
// before it then stay open as they were.
bool AskWindowsBeforeFrameCloses(QMdiArea& Area) {
    QList<QMdiSubWindow*> Windows = Area.subWindowList();
    // The partition is stable, so within each of the two groups the windows are asked in the order
    // of the area's list.
    std::stable_partition(Windows.begin(), Windows.end(), [](const QMdiSubWindow* Window) {
        return qobject_cast<TfrmMDIChildFiles*>(Window->widget()) == nullptr;
    });
    // A window whose changes the user discards closes with the frame: the browser of its
    // entry no longer counts it. Should the close not happen, it is marked again.
    QList<QWidget*> Discarded;
    // If the first window's changes are discarded and the second window is cancelled, the first is
    // marked modified again; otherwise its unsaved edits would pass for saved at the next close.
    const auto Refused = [&] {
        for (QWidget* Window : Discarded)
            MarkModified(Window, true);
        return false;
    };
    for (QMdiSubWindow* Window : Windows) {
        QWidget* Shown = Window->widget();
        // Windows without this interface have nothing to ask and never hold up the close.
        auto* Query = dynamic_cast<TCloseQueryWindow*>(Shown);
        if (Query == nullptr)
            continue;
        // Brings the modified mark up to date before it is read on the next line; a stale mark
        // could skip the question.
        Query->RefreshModified();
        if (!Shown->isWindowModified())
            continue;
        Area.setActiveSubWindow(Window);
        if (!Query->CloseQuery())
            return Refused();
        // A window that agreed to close yet is still modified was not saved, so its changes were
        // given up. Browsers are left out, and their mark stays.
        if (Shown->isWindowModified() && FileWindowOf(Shown) != nullptr) {
            MarkModified(Shown, false);
            Discarded.append(Shown);
        }
    }
    return true;
}

} // namespace

bool TfrmMain::CloseQueryChildren() {
    return AskWindowsBeforeFrameCloses(*MDIClient);
}

void TfrmMain::EditCommand(const char* Slot) {
    // Cut, copy and paste are slots of the same name in all three editor classes, which share no
    // base that declares them, so they are called by name. Without a focused editor nothing is
    // sent.
    if (QWidget* Editor = TextEditor(QApplication::focusWidget()))
        QMetaObject::invokeMethod(Editor, Slot);
    UpdateActions();
}

void TfrmMain::EditCut() {
    EditCommand("cut");
}

void TfrmMain::EditCopy() {
    EditCommand("copy");
}

void TfrmMain::EditPaste() {
    EditCommand("paste");
}

// Save and Save As are the text window's; other windows have their own buttons.
void TfrmMain::SaveActiveText() {
    if (TfrmMDIChild* Text = ActiveTextWindow())
        Text->Save();
}

void TfrmMain::SaveActiveTextAs() {
    if (TfrmMDIChild* Text = ActiveTextWindow())
        Text->SaveAs();
}

// As the window's own close button: its close step runs.
void TfrmMain::CloseActiveWindow() {
    if (QMdiSubWindow* Active = MDIClient->currentSubWindow())
        Active->close();
}

// Steps the windows down and right by a caption's height, the active one last and on top,
// so that every caption shows; a window never gets less than its minimum size, and the
// steps start again at the corner before a window would leave the area.
void TfrmMain::CascadeWindows() {
    QList<QMdiSubWindow*> Windows;
    // Stacking order runs from the bottom window to the top one, so raising the windows in turn
    // keeps their order.
    for (QMdiSubWindow* Window : MDIClient->subWindowList(QMdiArea::StackingOrder))
        if (!Window->isHidden() && !Window->isMinimized())
            Windows.append(Window);
    QMdiSubWindow* Active = MDIClient->activeSubWindow();
    // removeOne is false for a null, hidden or minimised active window, which therefore is not
    // added to the cascade.
    if (Windows.removeOne(Active))
        Windows.append(Active);
    if (Windows.isEmpty())
        return;
    const QSize Area = MDIClient->viewport()->size();
    // At least 1, since the step is a divisor below.
    const int Step = std::max(
        1,
        MDIClient->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Windows.first()) + 4);
    const int Count = static_cast<int>(Windows.size());
    // Steps take up at most half the height. In an area 600 high with a step of 30 that allows 10,
    // so four windows use 4 and twelve use 10, the eleventh starting at the corner again.
    const int Fit = std::max(1, std::min(Count, (Area.height() / 2) / Step));
    for (int i = 0; i < Count; ++i) {
        QMdiSubWindow* Window = Windows[i];
        if (Window->isMaximized())
            Window->showNormal();
        const int Offset = (i % Fit) * Step;
        // Every window gets the size that fits at the furthest step: with four windows, a step of
        // 30 and a height of 600, each is 600 - 90 = 510 high, and the last, at 90, ends exactly
        // at 600. A larger minimum size takes precedence.
        const QSize Size =
            QSize(Area.width() - (Fit - 1) * Step, Area.height() - (Fit - 1) * Step)
                .expandedTo(Window->minimumSizeHint().expandedTo(Window->minimumSize()));
        Window->setGeometry(Offset, Offset, Size.width(), Size.height());
        Window->raise();
    }
    if (Active != nullptr)
        MDIClient->setActiveSubWindow(Active);
}

// ---- availability ------------------------------------------------------------------

void TfrmMain::UpdateActions() {
    // From here on a further child event may queue another update; see eventFilter.
    FUpdatePending = false;
    const bool HasChildren = !MDIClient->subWindowList().isEmpty();
    FileClose1->setEnabled(MDIClient->currentSubWindow() != nullptr);
    FileSave1->setEnabled(ActiveTextWindow() != nullptr);
    FileSaveAs1->setEnabled(ActiveTextWindow() != nullptr);
    for (QAction* Action : {WindowCascade1, WindowTileHorizontal1, WindowTileVertical1,
                            WindowMinimizeAll1, WindowArrangeAll1})
        Action->setEnabled(HasChildren);

    QWidget* Focus = QApplication::focusWidget();
    // An editor in a dialog or another top-level window does not count, so the edit commands are
    // off while the focus is outside the frame.
    QWidget* Editor = Focus != nullptr && isAncestorOf(Focus) ? TextEditor(Focus) : nullptr;
    const bool Selected = Editor != nullptr && HasSelectedText(Editor);
    EditCut1->setEnabled(Selected);
    EditCopy1->setEnabled(Selected);
    // The clipboard may have no data object at all, hence the null test before hasText.
    const QMimeData* Clipboard = QApplication::clipboard()->mimeData();
    EditPaste1->setEnabled(Editor != nullptr && Clipboard != nullptr && Clipboard->hasText());
}

void TfrmMain::FocusChanged(QWidget* Now) {
    // Only the focused editor is followed. Without the disconnect, an editor that gets the focus
    // twice would be connected twice and would run the update twice for each change of selection.
    if (FWatchedEditor)
        FWatchedEditor->disconnect(this);
    FWatchedEditor = TextEditor(Now);
    if (auto* Line = qobject_cast<QLineEdit*>(FWatchedEditor))
        connect(Line, &QLineEdit::selectionChanged, this, &TfrmMain::UpdateActions);
    else if (auto* Plain = qobject_cast<QPlainTextEdit*>(FWatchedEditor))
        connect(Plain, &QPlainTextEdit::selectionChanged, this, &TfrmMain::UpdateActions);
    else if (auto* Rich = qobject_cast<QTextEdit*>(FWatchedEditor))
        connect(Rich, &QTextEdit::selectionChanged, this, &TfrmMain::UpdateActions);
    UpdateActions();
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event) {
    // A child window came or went: update once the area's list has caught up.
    if (Watched == MDIClient->viewport() &&
        (Event->type() == QEvent::ChildAdded || Event->type() == QEvent::ChildRemoved) &&
        !FUpdatePending) {
        // Many windows coming or going in one go lead to a single update. The zero timer runs it
        // from the event loop, after the code that adds or removes the window has finished.
        FUpdatePending = true;
        QTimer::singleShot(0, this, [this] {
            UpdateActions();
            UpdateWindowMenu();
        });
    }
    // The event is only observed and goes on to the area as usual.
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmMain::UpdateWindowMenu() {
    for (QAction* Item : FWindowListItems) {
        Window1->removeAction(Item);
        delete Item;
    }
    FWindowListItems.clear();
    const QList<QMdiSubWindow*> Windows = MDIClient->subWindowList();
    if (Windows.isEmpty())
        return;
    // The separator is kept in the list with the window items, so it goes with them at the next
    // rebuild and does not remain when no window is open.
    FWindowListItems.append(Window1->addSeparator());
    for (qsizetype i = 0; i < Windows.size(); ++i) {
        QMdiSubWindow* Window = Windows[i];
        // A sub-window whose widget is gone is named by its own caption.
        QString Title = ShownCaption(Window->widget() ? Window->widget() : Window);
        Title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* Item = Window1->addAction(
            (i < 9 ? QStringLiteral("&%1 ") : QStringLiteral("%1 ")).arg(i + 1) + Title);
        Item->setCheckable(true);
        Item->setChecked(Window == MDIClient->activeSubWindow());
        // Turns null if the window is destroyed before the item is chosen, and the choice then
        // does nothing.
        QPointer<QMdiSubWindow> Target(Window);
        connect(Item, &QAction::triggered, this, [this, Target] {
            if (!Target)
                return;
            if (Target->isMinimized())
                Target->showNormal(); // a chosen window is one to work in
            MDIClient->setActiveSubWindow(Target);
        });
        FWindowListItems.append(Item);
    }
}

// ---- window arrangements ------------------------------------------------------------

QList<QMdiSubWindow*> TfrmMain::TiledWindows() const {
    QList<QMdiSubWindow*> Windows;
    // Minimised windows stay in the list, unlike in CascadeWindows, because Tile restores them.
    for (QMdiSubWindow* Window : MDIClient->subWindowList())
        if (!Window->isHidden())
            Windows.append(Window);
    return Windows;
}

void TfrmMain::TileHorizontally() {
    // Horizontal bands lie one above the other, so they are stacked along the vertical direction;
    // TileVertically is the reverse.
    Tile(Qt::Vertical);
}

void TfrmMain::TileVertically() {
    Tile(Qt::Horizontal);
}

// Splits the client area into equal bands, one per window, stacked along Direction;
// minimised windows are restored to take their band. A window never gets less than its
// minimum size: the bands then run past the area, which scrolls to them.
void TfrmMain::Tile(Qt::Orientation Direction) {
    const QList<QMdiSubWindow*> Windows = TiledWindows();
    if (Windows.isEmpty())
        return;
    const QSize Area = MDIClient->maximumViewportSize(); // without scroll bars
    const bool Stacked = Direction == Qt::Vertical;
    const int Length = Stacked ? Area.height() : Area.width();
    const int Count = static_cast<int>(Windows.size());
    std::vector<int> Bands;
    std::vector<QSize> Minimums;
    int Total = 0;
    for (int i = 0; i < Count; ++i) {
        QMdiSubWindow* Window = Windows[i];
        // Restored before measuring and placing, so that the geometry set below applies to a
        // normal window.
        if (Window->isMaximized() || Window->isMinimized())
            Window->showNormal();
        const QSize Minimum = Window->minimumSizeHint().expandedTo(Window->minimumSize());
        Minimums.push_back(Minimum);
        // Each band is the difference of two rounded edges, so the rounding leaves no gap: a
        // length of 100 for three windows gives 33, 33 and 34. With a minimum of 50 each, the
        // bands become 50 and the total 150.
        Bands.push_back(std::max(Length * (i + 1) / Count - Length * i / Count,
                                 Stacked ? Minimum.height() : Minimum.width()));
        Total += Bands.back();
    }
    // Bands that run past the area bring a scroll bar, which takes room across them.
    const int ScrollBar =
        Total > Length
            ? MDIClient->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MDIClient)
            : 0;
    // The scroll bar is known only once all bands are added up, which is why the windows are
    // placed in a second loop.
    const int Across = (Stacked ? Area.width() : Area.height()) - ScrollBar;
    int From = 0;
    for (int i = 0; i < Count; ++i) {
        QMdiSubWindow* Window = Windows[i];
        const QSize& Minimum = Minimums[static_cast<size_t>(i)];
        // Across the bands too the minimum size wins, and such a window reaches past the area's
        // edge.
        const int Breadth = std::max(Across, Stacked ? Minimum.width() : Minimum.height());
        const int Band = Bands[static_cast<size_t>(i)];
        if (Stacked)
            Window->setGeometry(0, From, Breadth, Band);
        else
            Window->setGeometry(From, 0, Band, Breadth);
        From += Band;
    }
}

void TfrmMain::MinimizeAll() {
    for (QMdiSubWindow* Window : MDIClient->subWindowList())
        Window->showMinimized();
    // Runs after all windows are minimised, because ArrangeIcons skips the others and uses their
    // minimised size.
    ArrangeIcons();
}

void TfrmMain::ArrangeIcons() {
    const QRect Area = MDIClient->viewport()->rect();
    int Left = 0;
    // One row below the area's last, the lower edge of the bottom row of icons; rows are filled
    // from the left and grow upwards.
    int Bottom = Area.bottom() + 1;
    for (QMdiSubWindow* Window : MDIClient->subWindowList()) {
        if (!Window->isMinimized())
            continue;
        const QSize Size = Window->size();
        // In an area of 500 by 400, icons of 200 by 30 go to (0, 370) and (200, 370); the third
        // would end at 600 and starts a new row at (0, 340). The test on Left keeps an icon wider
        // than the area from leaving an empty row below it.
        if (Left > 0 && Left + Size.width() > Area.width()) {
            Left = 0;
            Bottom -= Size.height();
        }
        Window->move(Left, Bottom - Size.height());
        Left += Size.width();
    }
}

} // namespace varnholt

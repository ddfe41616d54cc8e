// The main window: start-up and the workspace root, the dispatch of a file to the window
// of its kind, New and its numbering, text and sprite entries of archives, the command set
// with its availability and hints, the menus and the tool bar, the Open dialog, the
// arrangements.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "DefWriter.h"
#include "Find.h"
#include "Jobs.h"
#include "PCXTestImages.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "model/archives/VideoFile.h"
#include "model/shared/FileRoutines.h"
#include "platform/FileSystem.h"
#include "platform/WorkspaceLock.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/ufrmChildDefSprite.h"
#include "windows/files/ufrmChildHiScore.h"
#include "windows/files/ufrmChildPCXImage.h"
#include "windows/files/ufrmChildWindow.h"
#include "windows/frame/KindWindows.h"
#include "windows/frame/ufrmAbout.h"
#include "windows/frame/ufrmMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

// Decodes the bytes of a path the way Qt decodes file names, so that paths held as std::string
// compare equal to the ones the dialogs and windows hand back as QString.
QString Q(const std::string& Path) {
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

// A LOD archive of plain (unpacked) entries.
TBytes LodBytes(const std::vector<std::pair<std::string, std::string>>& Items) {
    // Keeps the order of Items, so the first pair is the first entry; an empty list gives an
    // archive without entries, which the dispatch test uses.
    std::vector<TLodEntry> Entries;
    for (const auto& [Name, Data] : Items)
        Entries.push_back({Name, BytesOf(Data)});
    return BuildLod(Entries, TBytes{200, 0, 0, 0});
}

// Lists object names rather than captions, in the order of the actions. Separators are listed too,
// under whatever object name they carry, such as N1 in the File menu.
QStringList Names(const QList<QAction*>& Actions) {
    QStringList List;
    for (QAction* Action : Actions)
        List.append(Action->objectName());
    return List;
}

} // namespace

// The fixture behind all tests of the frame. Qt Test calls init before and cleanup after each test
// function and each of its data rows, so FFolder is fresh every time. The main windows are locals
// of the tests and are gone before cleanup drops the folder they work in.
class TMainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;

    // The trailing slash is part of the value: callers append "varnholt" or "Temp" directly.
    std::string AppFolder() const { return *FFolder / "bin/"; }
    // The frame is given the path of a program inside AppFolder and takes its folders from there.
    // The folder is created first because the workspace goes below it. Two calls in one test give
    // two copies that share one workspace root.
    std::unique_ptr<TfrmMain> NewMain() {
        ForceDirectories(AppFolder());
        return std::make_unique<TfrmMain>(AppFolder() + "varnholt");
    }
    // Returns the full path of the written file, so the call can stand directly as the argument of
    // OpenFileByName.
    std::string WriteFile(const std::string& Name, const TBytes& Bytes) {
        return FFolder->Write(Name, Bytes);
    }
    // Opens the LOD Lod holding the one entry Name, then that entry from its browser (Enter
    // on the first row); returns the browser, or nullptr when none opened.
    TfrmMDIChildFiles* OpenOnlyEntry(TfrmMain& Main, const std::string& Lod,
                                     const std::string& Name, const std::string& Content) {
        // The archive loads as a job, so the entry list can only be relied on after the wait. With
        // no window open, value(0) gives nullptr, the cast passes it on, and the caller's QVERIFY
        // reports it.
        Main.OpenFileByName(WriteFile(Lod, LodBytes({{Name, Content}})));
        WaitForJobs(&Main);
        auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Children(Main).value(0));
        if (Browser != nullptr) {
            // Enter acts on the selected row, so the selection has to come first.
            SelectRow(Browser, 0);
            QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        }
        return Browser;
    }
    // Returns the inner widgets, not the QMdiSubWindow frames around them. The default order of
    // subWindowList is the order of creation, so index 0 is the window opened first, whichever one
    // is active.
    static QList<QWidget*> Children(const TfrmMain& Main) {
        QList<QWidget*> Widgets;
        for (QMdiSubWindow* Window : Child<QMdiArea>(&Main, "MDIClient")->subWindowList())
            Widgets.append(Window->widget());
        return Widgets;
    }
    static QStringList Captions(const TfrmMain& Main) {
        QStringList List;
        for (QWidget* Widget : Children(Main))
            List.append(Widget->windowTitle());
        return List;
    }
    // Carries out pending deletions and then the events they cause. A closed window goes by a
    // deferred delete, which processEvents alone does not deliver here, so without the explicit
    // call it would still be in the window list.
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    // The clipboard belongs to the whole application and outlives a test; text left there would
    // switch Paste on in the next one.
    void cleanup() {
        FFolder.reset();
        QApplication::clipboard()->clear();
    }

    // ---- start-up ----------------------------------------------------------------

    void frame() {
        const auto Main = NewMain();
        QCOMPARE(Main->windowTitle(), QStringLiteral("Varnholt"));
        QCOMPARE(Main->AppPath, AppFolder());
        QCOMPARE(Main->WorkspaceRoot, AppFolder() + "Temp");
        // A search with rfind that may only match at position 0 is a test for a prefix: the
        // session folder has to lie below the workspace root.
        QVERIFY(Main->TempPath.rfind(AppFolder() + "Temp/", 0) == 0);
        QVERIFY(Main->TempPath.back() == '/');
        QVERIFY(DirectoryExists(Main->TempPath));
        QCOMPARE(Main->centralWidget(), Child<QMdiArea>(Main, "MDIClient"));
    }

    // What an earlier run left goes; the session of a copy that still runs stays, and so
    // does everything in it; this copy's own session folder goes when it ends.
    void startUpWipe() {
        // Sets up three things below the root before the frame starts: a left-over folder with
        // contents, a left-over file beside it, and the session of another running copy.
        const std::string Root = AppFolder() + "Temp";
        ForceDirectories(Root + "/old-workspace/deep");
        WriteFileBytes(Root + "/old-workspace/deep/a.txt", BytesOf("left over"));
        WriteFileBytes(Root + "/old-workspace.info", BytesOf("info"));
        // The session object plays the other running copy. It has to live until the end of the
        // test, since its folder is to be kept only while its session runs.
        auto OtherCopy = TWorkspaceSession::Create(Root);
        QVERIFY(OtherCopy);
        ForceDirectories(OtherCopy->Path() + "20240101");
        WriteFileBytes(OtherCopy->Path() + "20240101/sprite.pcx", BytesOf("in use"));

        auto Main = NewMain();
        // A session path is the root, a slash, the folder's name and a slash. Skipping Root.size()
        // + 1 characters and taking the length less Root.size() + 2 leaves the bare name: with a
        // root of 10 characters and a path of 20, that is 8 characters from position 11.
        std::vector<std::string> Expected = {
            OtherCopy->Path().substr(Root.size() + 1, OtherCopy->Path().size() - Root.size() - 2),
            Main->TempPath.substr(Root.size() + 1, Main->TempPath.size() - Root.size() - 2)};
        // Which of the two session names sorts first is not known beforehand, so the expected list
        // is sorted before it is compared with the folder's.
        std::sort(Expected.begin(), Expected.end());
        QCOMPARE(FolderNames(Root), Expected);
        QCOMPARE(ReadFileBytes(OtherCopy->Path() + "20240101/sprite.pcx"), BytesOf("in use"));

        // Copied because the window that holds the path is gone after the reset.
        const std::string Own = Main->TempPath;
        Main.reset();
        QVERIFY(!DirectoryExists(Own));
        QVERIFY(DirectoryExists(OtherCopy->Path()));
    }

    // A second copy that starts while this one runs leaves this one's workspace alone.
    void secondCopyKeepsFirstWorkspace() {
        const auto First = NewMain();
        const std::string Lod = WriteFile("sprites.lod", LodBytes({{"readme.txt", "hello"}}));
        First->OpenFileByName(Lod);
        WaitForJobs(&*First);
        auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Children(*First).value(0));
        QVERIFY(Browser);
        // The entry's file in the first copy's workspace. Checking it before the second copy
        // starts makes sure the later check has something to lose.
        const std::string Entry = Browser->Archive()->WorkPath() + "readme.txt";
        QVERIFY(FileExists(Entry));

        // The second start goes through the same clearing of left-overs in the same root, now with
        // the first copy's session among the folders it finds.
        const auto Second = NewMain();
        QVERIFY(FileExists(Entry));
        QVERIFY(Second->TempPath != First->TempPath);
        QCOMPARE(ReadFileBytes(Entry), BytesOf("hello"));
    }

    // A plain file named Temp keeps the usual workspace folder from being created, and the root
    // then moves to the user's cache folder. Archives have to use that place as well.
    void workspaceRootFallsBackToCache() {
        // The old value is kept because the environment belongs to the whole process and later
        // tests start main windows too.
        const QByteArray Saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(*FFolder / "cache"));
        ForceDirectories(AppFolder());
        WriteFileBytes(AppFolder() + "Temp", BytesOf("a file where the folder should be"));
        const auto Main = NewMain();
        // The variable matters only while the window is constructed. It is restored before the
        // first check, because a failing check leaves the function at once and would otherwise
        // pass the changed value on to the next tests.
        qputenv("XDG_CACHE_HOME", Saved);
        // qgetenv gives an empty array both for an unset and for an empty variable, so an empty
        // saved value is put back as unset.
        if (Saved.isEmpty())
            qunsetenv("XDG_CACHE_HOME");

        QCOMPARE(Main->WorkspaceRoot, *FFolder / "cache/varnholt/Temp");
        QVERIFY(Main->TempPath.rfind(Main->WorkspaceRoot + "/", 0) == 0);
        QVERIFY(DirectoryExists(Main->TempPath));
        // Archives open there.
        Main->OpenFileByName(WriteFile("a.snd", TBytes(4, 0)));
        // Four zero bytes are a valid SND archive of no entries, which is enough to see which
        // workspace it is given.
        WaitForJobs(&*Main);
        QCOMPARE(Children(*Main).size(), 1);
        QCOMPARE(qobject_cast<TfrmMDIChildFiles*>(Children(*Main)[0])->Archive()->TempPath,
                 Main->TempPath);
    }

    // A workspace root that is a link: the link goes, never what it points to.
    void workspaceRootLinkIsNotFollowed() {
        // A second scratch folder, outside the program's, that the start-up clearing must not
        // reach through the link.
        TScratchFolder Elsewhere;
        WriteFileBytes(Elsewhere / "keep.txt", BytesOf("not ours"));
        // Made here and not left to NewMain, because the link needs its parent folder before the
        // window exists.
        ForceDirectories(AppFolder());
        QVERIFY(QFile::link(Q(Elsewhere.Path()), Q(AppFolder() + "Temp")));
        const auto Main = NewMain();
        QCOMPARE(ReadFileBytes(Elsewhere / "keep.txt"), BytesOf("not ours"));
        // It is not enough that the target survives: the link itself has to be replaced by a real
        // folder, or the workspace would be written into the linked place.
        QVERIFY(!IsSymbolicLink(AppFolder() + "Temp"));
        QVERIFY(DirectoryExists(AppFolder() + "Temp"));
    }

    // ---- dispatch ------------------------------------------------------------------

    void dispatch_data() {
        // The rows pin three rules of the dispatch: upper and lower case make no difference, a
        // high-score file is known by its whole name, and other files by what follows the last
        // dot. The caption is the file name in lower case.
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Kind"); // the window's class, or "" for none
        QTest::addColumn<QString>("Caption");
        QTest::newRow("hiscore.dat") << "hiscore.dat"
                                     << "TfrmMDIHiScore"
                                     << "hiscore.dat";
        QTest::newRow("HiScore.DAT") << "HiScore.DAT"
                                     << "TfrmMDIHiScore"
                                     << "hiscore.dat";
        QTest::newRow("HISCORE.DAT") << "HISCORE.DAT"
                                     << "TfrmMDIHiScore"
                                     << "hiscore.dat";
        QTest::newRow("Face.PcX") << "Face.PcX"
                                  << "TfrmChildPCXImage"
                                  << "face.pcx";
        // The last extension decides: although the name begins with that of the high-score file,
        // it opens as an image.
        QTest::newRow("hiscore.dat.pcx") << "hiscore.dat.pcx"
                                         << "TfrmChildPCXImage"
                                         << "hiscore.dat.pcx";
        QTest::newRow("A.B.PCX") << "A.B.PCX"
                                 << "TfrmChildPCXImage"
                                 << "a.b.pcx";
        // The archive rows name the class of the archive in Kind, not that of the window, since
        // all three archive kinds open in the same browser window.
        QTest::newRow("Sprites.LOD") << "Sprites.LOD"
                                     << "THMM3DataFile"
                                     << "sprites.lod";
        QTest::newRow("heroes.snd") << "heroes.snd"
                                    << "THMM3SoundFile"
                                    << "heroes.snd";
        QTest::newRow("video.VID") << "video.VID"
                                   << "THMM3VideoFile"
                                   << "video.vid";
        // Neither something after the high-score name nor something before it, as in the next row,
        // may count as a match.
        QTest::newRow("hiscore.dat.bak") << "hiscore.dat.bak"
                                         << ""
                                         << "";
        QTest::newRow("my_hiscore.dat") << "my_hiscore.dat"
                                        << ""
                                        << "";
        QTest::newRow("no extension") << "README"
                                      << ""
                                      << "";
        QTest::newRow("ends with a dot") << "X."
                                         << ""
                                         << "";
        QTest::newRow("document") << "notes.doc"
                                  << ""
                                  << "";
        // The only dot is in the folder, so an extension searched for in the whole path would
        // wrongly give a LOD archive. The dispatch has to look at the file name alone.
        QTest::newRow("dot in the folder only") << "sub.lod/file"
                                                << ""
                                                << "";
    }

    // Goes the user's way, through the Open command and a prepared dialog answer, and checks
    // either the one window that opens or the one message that is shown instead.
    void dispatch() {
        QFETCH(QString, Name);
        QFETCH(QString, Kind);
        QFETCH(QString, Caption);
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        // Needed by the row whose file lies in sub.lod; for the other rows the folder just stays
        // empty.
        ForceDirectories(*FFolder / "sub.lod");
        // Zeros are a high-score file, an SND or VID of no entries, but no LOD archive.
        const bool Lod = Name.endsWith(QStringLiteral(".lod"), Qt::CaseInsensitive);
        const std::string Path =
            WriteFile(Name.toStdString(), Lod ? LodBytes({}) : TBytes(2200, 0));
        Dialogs.OpenAnswers = {Q(Path)};

        Child<QAction>(Main, "FileOpen1")->trigger();

        // Read directly after the command, without waiting for jobs: an archive's browser is
        // expected to be there as soon as the command returns.
        const QList<QWidget*> Windows = Children(*Main);
        if (Kind.isEmpty()) {
            QCOMPARE(Windows.size(), 0);
            QCOMPARE(Dialogs.Messages.size(), 1);
            QCOMPARE(Dialogs.Messages[0].Text, QStringLiteral("Not implement"));
            QCOMPARE(Dialogs.Messages[0].Parent.data(), Main.get());
            return;
        }
        QCOMPARE(Dialogs.Messages.size(), 0);
        QCOMPARE(Windows.size(), 1);
        QWidget* Window = Windows[0];
        QVERIFY(Window->isVisibleTo(Main.get()));
        QCOMPARE(Window->windowTitle(), Caption);
        // The caption has to be on the MDI frame as well as on the widget inside it.
        QCOMPARE(Child<QMdiArea>(Main, "MDIClient")->subWindowList()[0]->windowTitle(), Caption);
        if (auto* HiScore = qobject_cast<TfrmMDIHiScore*>(Window)) {
            QCOMPARE(Kind, QStringLiteral("TfrmMDIHiScore"));
            QCOMPARE(HiScore->FileName(), Path);
        } else if (auto* Image = qobject_cast<TfrmChildPCXImage*>(Window)) {
            QCOMPARE(Kind, QStringLiteral("TfrmChildPCXImage"));
            QCOMPARE(Image->FileName(), Path);
            // The global pointer to the image window has to refer to the one just opened.
            QCOMPARE(frmChildPCXImage.data(), Image);
        } else {
            auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Window);
            QVERIFY(Browser);
            THMM3CustomArchive* Archive = Browser->Archive();
            // The browser is the same class for every archive, so the kind shows only in the
            // archive it holds. Name and class are tested in pairs; an SND opened as a VID matches
            // none of them.
            const bool RightClass =
                (Kind == "THMM3DataFile" && dynamic_cast<THMM3DataFile*>(Archive)) ||
                (Kind == "THMM3SoundFile" && dynamic_cast<THMM3SoundFile*>(Archive)) ||
                (Kind == "THMM3VideoFile" && dynamic_cast<THMM3VideoFile*>(Archive));
            QVERIFY(RightClass);
            // The archive works in the frame's own session folder, so its files go with that
            // session.
            QCOMPARE(Archive->TempPath, Main->TempPath);
            QCOMPARE(Browser->FileName(), Path);
            // Both events are bound by the dispatch and not by the browser. Opening an entry from
            // the list depends on the first of them.
            QVERIFY(Browser->OnOpenEntry);
            QVERIFY(Browser->OnBeforeMake);
        }
    }

    // A load that fails: the error reaches the error display, and no empty window is left.
    // The browser asks the kinds table whether an entry opens in a window; the frame opens
    // it with the kind's window, which every such kind must have.
    void entryKindsThatOpenInAWindowHaveOne() {
        // Goes through the whole kinds table, so a kind added later is checked without a change
        // here. A failure names the row.
        for (const TFileKindRow& Row : FileKinds()) {
            if (!EntryOpensInWindow(Row.Kind))
                continue;
            // A kind whose entries open in a window must also be marked as one that occurs as an
            // archive entry.
            QVERIFY2((Row.Places & kpEntry) != 0, Row.Name);
            QVERIFY2(KindWindow(Row.Kind).OpenFile != nullptr, Row.Name);
        }
    }

    // One row for a file that loads in a job and one for a kind that is no archive, because a
    // window has to be taken back on either path.
    void loadErrorLeavesNoWindow_data() {
        QTest::addColumn<QString>("Name");
        QTest::newRow("archive") << "missing.lod";
        QTest::newRow("high scores") << "hiscore.dat";
    }

    void loadErrorLeavesNoWindow() {
        QFETCH(QString, Name);
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        // The folder "nowhere" is never created, so the file cannot be read whatever its kind.
        Dialogs.OpenAnswers = {Q(*FFolder / "nowhere/") + Name};
        Child<QAction>(Main, "FileOpen1")->trigger();
        QVERIFY(WaitForJobs(Main.get())); // an archive loads as a job
        QCOMPARE(Dialogs.Errors.size(), 1);
        QVERIFY(Dialogs.Errors[0].Text.contains(Name));
        // The window of a failed load goes by a deferred delete and is still listed until that is
        // delivered, so this has to come after the wait and before the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Children(*Main).size(), 0);
    }

    // No answer is prepared, which the test dialogs treat as a cancelled dialog. The request is
    // still recorded, which shows that the dialog was asked at all.
    void openCancelled() {
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        Child<QAction>(Main, "FileOpen1")->trigger();
        QCOMPARE(Dialogs.OpenRequests.size(), 1);
        QCOMPARE(Children(*Main).size(), 0);
        // Sizes cannot be negative, so a sum of 0 means that both lists are empty.
        QCOMPARE(Dialogs.Messages.size() + Dialogs.Errors.size(), 0);
    }

    void openDialogOptions() {
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        Child<QAction>(Main, "FileOpen1")->trigger();
        QCOMPARE(Dialogs.OpenRequests.size(), 1);
        const TFileDialogOptions& Asked = Dialogs.OpenRequests[0];
        // Qt separates the filters of a file dialog by two semicolons. Index 4 of the split list
        // is the "All supported" filter, which has to be the one selected at first.
        const QStringList Filters = Asked.Filter.split(QStringLiteral(";;"));
        QCOMPARE(Filters,
                 (QStringList{"Data (*.lod *.snd *.vid)", "Graphics (*.pcx *.def *.png *.bmp)",
                              "Text (*.txt)", "HiScore (hiscore.dat)",
                              "All supported (*.lod *.snd *.vid *.pcx *.def *.png *.bmp *.txt "
                              "hiscore.dat)",
                              "All files (*)"}));
        QCOMPARE(Asked.SelectedFilter, Filters[4]);
        QVERIFY(!Asked.FileMustExist); // a typed name that does not exist is accepted
        QVERIFY(Asked.Title.isEmpty());
        // A folder of the user's, never the workspace a dialog saw last.
        QVERIFY(!Asked.InitialDir.isEmpty());
        // The start folder is compared with the workspace root, so neither this session's folder
        // nor any other below the root would pass.
        QVERIFY(!Asked.InitialDir.startsWith(Q(Main->WorkspaceRoot)));
        QVERIFY(Asked.DefaultSuffix.isEmpty());
    }

    // The file dialog built from that filter lists exactly the supported files.
    void allSupportedMatches() {
        // Checks the filter text in two ways: that Qt's dialog accepts it as a filter, and that
        // its patterns pick the right files from a real folder.
        const QStringList Filters = TfrmMain::QtFilters(TfrmMain::OpenDialogFilter);
        QFileDialog Dialog(nullptr, QString(), Q(FFolder->Path()), Filters.join(";;"));
        // With Qt's own dialog the filter handling does not depend on the platform's. The dialog
        // is never shown.
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        Dialog.selectNameFilter(Filters[4]);
        QCOMPARE(Dialog.selectedNameFilter(), Filters[4]);
        // Takes the text after the opening bracket, drops the closing one and splits at spaces, so
        // "Text (*.txt)" would give the single pattern "*.txt".
        const QStringList Patterns =
            Filters[4].mid(Filters[4].indexOf('(') + 1).chopped(1).split(' ');
        QDir Folder(Q(FFolder->Path()));
        // The names mix upper and lower case, and the two spellings of the high-score file need a
        // file system that tells them apart. The last two names match no pattern.
        for (const char* Name : {"a.lod", "B.SND", "c.vid", "d.Pcx", "hiscore.dat", "HISCORE.DAT",
                                 "e.txt", "hiscore.dat.bak", "f"})
            WriteFileBytes(*FFolder / Name, {});
        // Without QDir::CaseSensitive in the filter flags, entryList matches the patterns
        // regardless of case, which is how "B.SND" gets into the list.
        const QStringList Listed =
            Folder.entryList(Patterns, QDir::Files, QDir::Name | QDir::IgnoreCase);
        QCOMPARE(Listed, (QStringList{"a.lod", "B.SND", "c.vid", "d.Pcx", "e.txt", "HISCORE.DAT",
                                      "hiscore.dat"}));
    }

    // ---- New and the text window -------------------------------------------------

    void newNumbering() {
        // The number is the count of open windows plus one, not a running counter. Three windows
        // less one leave two, so the next is NONAME3 although a NONAME3 is still open; with the
        // image window there are four, so the next is NONAME5.
        const auto Main = NewMain();
        Child<QAction>(Main, "FileNew1")->trigger();
        Child<QAction>(Main, "FileNew1")->trigger();
        QCOMPARE(Captions(*Main), (QStringList{"NONAME1", "NONAME2"}));
        Child<QAction>(Main, "FileNew1")->trigger();
        QCOMPARE(Captions(*Main).last(), QStringLiteral("NONAME3"));
        // After one of the three is closed, the next New again gives NONAME3.
        Child<QMdiArea>(Main, "MDIClient")->subWindowList()[0]->close();
        // The closed window has to be really gone before the next New, or it would still be
        // counted.
        Settle();
        QCOMPARE(Children(*Main).size(), 2);
        Child<QAction>(Main, "FileNew1")->trigger();
        QCOMPARE(Captions(*Main), (QStringList{"NONAME2", "NONAME3", "NONAME3"}));
        // Windows of every kind count.
        Main->OpenFileByName(WriteFile("x.pcx", {}));
        WaitForJobs(&*Main);
        Child<QAction>(Main, "FileNew1")->trigger();
        QCOMPARE(Captions(*Main).last(), QStringLiteral("NONAME5"));
    }

    void textWindow() {
        const auto Main = NewMain();
        Main->show();
        // The geometry compared below is laid out only once the window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        TfrmMDIChild* Window = Main->CreateTextWindow(QStringLiteral("caption"));
        QCOMPARE(Window->windowTitle(), QStringLiteral("caption"));
        QVERIFY(Window->isVisibleTo(Main.get()));
        QVERIFY(Child<QPlainTextEdit>(Window, "Memo1")->toPlainText().isEmpty());
        QVERIFY(!Child<QPlainTextEdit>(Window, "Memo1")->isReadOnly());
        QCOMPARE(Child<QPlainTextEdit>(Window, "Memo1")->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(Child<QPlainTextEdit>(Window, "Memo1")->verticalScrollBarPolicy(),
                 Qt::ScrollBarAsNeeded);
        QCOMPARE(Child<QPlainTextEdit>(Window, "Memo1")->horizontalScrollBarPolicy(),
                 Qt::ScrollBarAsNeeded);
        // The editor fills the whole client area of its window, with no margin.
        QCOMPARE(Child<QPlainTextEdit>(Window, "Memo1")->geometry(), Window->rect());
        // Closing after typing asks; discarding writes nothing.
        TTestDialogs Dialogs;
        Dialogs.SaveChoices = {TSaveChoice::scDiscard};
        QTest::keyClicks(Child<QPlainTextEdit>(Window, "Memo1"), "typed");
        const std::vector<std::string> Before = FolderNames(FFolder->Path());
        // Turns null when the window is deleted, so the check below tells a deleted window from
        // one that is merely hidden.
        QPointer<TfrmMDIChild> Watched(Window);
        Child<QAction>(Main, "FileClose1")->trigger();
        Settle();
        QVERIFY(!Watched);
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        // The question about the changes has to be the only dialog: no second confirmation,
        // message or error may follow the discard.
        QCOMPARE(Dialogs.Messages.size() + Dialogs.Errors.size() + Dialogs.ConfirmRequests.size(),
                 0);
        QCOMPARE(FolderNames(FFolder->Path()), Before);
    }

    // A TXT entry opens a text window with the entry's text, titled with its workspace
    // path; entries of no kind with a window open nothing. Through the browser's event, bound by
    // the dispatch.
    void archiveEntries_data() {
        QTest::addColumn<QString>("Entry");
        QTest::addColumn<bool>("Opens");
        QTest::newRow("readme.txt") << "readme.txt" << true;
        QTest::newRow("NOTES.TXT") << "NOTES.TXT" << true;
        // The wav entry can be selected and entered like any other, but its kind has no window, so
        // only the browser stays open.
        QTest::newRow("ogre.wav") << "ogre.wav" << false;
        QTest::newRow("no extension") << "readme" << false;
    }

    void archiveEntries() {
        QFETCH(QString, Entry);
        QFETCH(bool, Opens);
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        // The bytes 93 and 94 hex are the curly quotes of Windows-1252, expected below as U+201C
        // and U+201D; each CR LF pair becomes one line break. The escape \x93 ends before the q,
        // which is no hex digit.
        const std::string Text = "Line one\r\nLine two \x93quoted\x94\r\n";
        auto* Browser = OpenOnlyEntry(*Main, "data.lod", Entry.toStdString(), Text);
        QVERIFY(Browser);

        QCOMPARE(Dialogs.Errors.size(), 0);
        const QList<QWidget*> Windows = Children(*Main);
        // The browser itself is one of the windows, so an opened entry makes two.
        QCOMPARE(Windows.size(), Opens ? 2 : 1);
        if (!Opens)
            return;
        auto* TextWindow = qobject_cast<TfrmMDIChild*>(Windows[1]);
        QVERIFY(TextWindow);
        // The title is the archive's name and the entry's name as stored: NOTES.TXT keeps its
        // capitals, while a file opened from disk has its caption in lower case.
        QCOMPARE(TextWindow->windowTitle(), QStringLiteral("data.lod: ") + Entry);
        QCOMPARE(Child<QPlainTextEdit>(TextWindow, "Memo1")->toPlainText(),
                 QStringLiteral("Line one\nLine two \u201Cquoted\u201D\n"));
    }

    // A PCX or high-score entry opens its kind's window on its workspace file, titled with
    // its path; the image window's Save writes that file, which the next Make takes up.
    void entryWindows_data() {
        QTest::addColumn<QString>("Entry");
        QTest::addColumn<QString>("Window");
        QTest::addColumn<QByteArray>("Content");
        // A picture of two by two pixels with a palette, small but complete, so that the image
        // window can load it, convert it and save it.
        const TBytes Image = PCX8(2, 2, {1, 2, 3, 4}, RampPalette());
        const QByteArray Pcx(reinterpret_cast<const char*>(Image.data()),
                             static_cast<qsizetype>(Image.size()));
        QTest::newRow("logo.pcx") << "logo.pcx"
                                  << "frmChildPCXImage" << Pcx;
        QTest::newRow("LOGO.PCX") << "LOGO.PCX"
                                  << "frmChildPCXImage" << Pcx;
        QTest::newRow("hiscore.dat") << "hiscore.dat"
                                     << "frmMDIHiScore" << QByteArray(2200, 0);
        QTest::newRow("HISCORE.DAT") << "HISCORE.DAT"
                                     << "frmMDIHiScore" << QByteArray(2200, 0);
    }

    void entryWindows() {
        QFETCH(QString, Entry);
        QFETCH(QString, Window);
        QFETCH(QByteArray, Content);
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        // toStdString takes the array by its length, so the zero bytes in the content survive the
        // way into the archive.
        auto* Browser =
            OpenOnlyEntry(*Main, "data.lod", Entry.toStdString(), Content.toStdString());
        QVERIFY(Browser);

        QCOMPARE(Dialogs.Errors.size(), 0);
        const QList<QWidget*> Windows = Children(*Main);
        QCOMPARE(Windows.size(), 2);
        QCOMPARE(Windows[1]->objectName(), Window);
        const QString Path = Q(Browser->Archive()->WorkPath()) + Entry;
        QCOMPARE(Windows[1]->windowTitle(), QStringLiteral("data.lod: ") + Entry);
        // Opening it again brings the same window to the front.
        QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        QCOMPARE(Children(*Main).size(), 2);
        // The rest is about saving from the image window; the high-score rows are done here.
        if (Window != QLatin1String("frmChildPCXImage"))
            return;
        QVERIFY(!Browser->Archive()->HasChanges());
        // The file starts with 8 bits per pixel. Changing the format before the save makes the
        // saved file differ from the unpacked one, so the result can be told from a save that
        // wrote nothing.
        Windows[1]->findChild<QPushButton*>("sbtnChangePixelFormat")->click();
        Windows[1]->findChild<QPushButton*>("sbtnMake")->click();
        // The archive was without changes a moment ago; the write to the entry's workspace file
        // alone has to make it report one.
        QVERIFY(Browser->Archive()->HasChanges());
        THMM3PCXImage Saved;
        // Reads the picture back from the workspace file and not from the window, since that file
        // is what the next Make packs.
        Saved.LoadFromFile(Browser->Archive()->WorkPath() + Entry.toStdString());
        QCOMPARE(Saved.PixelFormat, pcx24bit);
    }

    // A DEF entry opens the sprite window on its workspace file, titled with its path; a
    // damaged one shows the reader's error and opens nothing.
    void spriteEntries_data() {
        QTest::addColumn<QString>("Entry");
        QTest::addColumn<bool>("Readable");
        QTest::newRow("knight.def") << "knight.def" << true;
        QTest::newRow("BOAT.DEF") << "BOAT.DEF" << true;
        QTest::newRow("damaged") << "broken.def" << false;
    }

    void spriteEntries() {
        QFETCH(QString, Entry);
        QFETCH(bool, Readable);
        // Describes a sprite of 6 by 4 pixels with one group that holds a single small frame. The
        // checks at the end rely on these numbers.
        TTestDef Def;
        Def.Width = 6;
        Def.Height = 4;
        Def.Groups.push_back({2, {{"a.pcx", 1, 2, 2, 1, 1, {9, 9, 9, 9}}}});
        TBytes Bytes = DefBytes(Def);
        if (!Readable)
            Bytes.resize(Bytes.size() - 3); // the frame's data runs past the end
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        // Built from the begin and end of the bytes, because a DEF file contains zero bytes at
        // which a plain C string would stop.
        auto* Browser = OpenOnlyEntry(*Main, "sprites.lod", Entry.toStdString(),
                                      std::string(Bytes.begin(), Bytes.end()));
        QVERIFY(Browser);

        const QString Path = Q(Browser->Archive()->WorkPath()) + Entry;
        const QList<QWidget*> Windows = Children(*Main);
        if (!Readable) {
            // Only the browser remains: a damaged sprite must not leave a half-filled window
            // behind.
            QCOMPARE(Windows.size(), 1);
            QCOMPARE(Dialogs.Errors.size(), 1);
            // The message has to begin with the full workspace path in quotation marks. QVERIFY2
            // prints the text actually shown when it differs.
            QVERIFY2(
                Dialogs.Errors[0].Text.startsWith("\"" + Path + "\" is not a readable DEF file"),
                qPrintable(Dialogs.Errors[0].Text));
            return;
        }
        QCOMPARE(Dialogs.Errors.size(), 0);
        QCOMPARE(Windows.size(), 2);
        auto* Sprite = qobject_cast<TfrmChildDefSprite*>(Windows[1]);
        QVERIFY(Sprite);
        QCOMPARE(Sprite->windowTitle(), QStringLiteral("sprites.lod: ") + Entry);
        QCOMPARE(Q(Sprite->FileName()), Path);
        QCOMPARE(Child<QListWidget>(Sprite, "lbGroups")->count(), 1);
        // The frame stores only four pixels, yet the picture has the full 6 by 4 size of the
        // sprite, as frames are shown in their place on the sprite's area.
        QCOMPARE(Sprite->FrameImage().size(), QSize(6, 4));
    }

    // ---- commands ------------------------------------------------------------------

    void commands_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Category");
        QTest::addColumn<QString>("Caption");
        QTest::addColumn<QString>("ToolTip");
        QTest::addColumn<QString>("StatusTip");
        QTest::addColumn<QKeySequence>("Shortcut");
        QTest::addColumn<int>("Image");
        // Row writes one command per line; its name is both the label of the data row and the
        // object name by which the test finds the action. An Image of -1 means no image, and an
        // empty key sequence no shortcut.
        const auto Row = [](const char* Name, const char* Category, const char* Caption,
                            const char* Short, const char* Long, QKeySequence Key, int Image) {
            QTest::newRow(Name) << Name << Category << Caption << Short << Long << Key << Image;
        };
        const auto Ctrl = [](int Key) { return QKeySequence(Qt::CTRL | Key); };
        Row("FileNew1", "File", "&New", "New", "Create a new file", Ctrl(Qt::Key_N), 6);
        Row("FileOpen1", "File", "&Open", "Open", "Open a file", Ctrl(Qt::Key_O), 7);
        Row("FileClose1", "File", "&Close", "Close", "Close current file", {}, -1);
        Row("FileSave1", "File", "&Save", "Save", "Save current file", Ctrl(Qt::Key_S), 8);
        Row("FileSaveAs1", "File", "Save &As...", "Save As",
            "Save current file with different name", {}, -1);
        Row("FileExit1", "File", "E&xit", "Exit", "Exit application", {}, -1);
        Row("EditCut1", "Edit", "Cu&t", "Cut", "Cuts the selection and puts it on the Clipboard",
            Ctrl(Qt::Key_X), 0);
        Row("EditCopy1", "Edit", "&Copy", "Copy",
            "Copies the selection and puts it on the Clipboard", Ctrl(Qt::Key_C), 1);
        Row("EditPaste1", "Edit", "&Paste", "Paste", "Inserts Clipboard contents", Ctrl(Qt::Key_V),
            2);
        Row("WindowCascade1", "Window", "&Cascade", "Cascade", "Cascade", {}, 17);
        Row("WindowTileHorizontal1", "Window", "Tile &Horizontally", "Tile Horizontally",
            "Tile Horizontally", {}, 15);
        Row("WindowTileVertical1", "Window", "Tile &Vertically", "Tile Vertically",
            "Tile Vertically", {}, 16);
        Row("WindowMinimizeAll1", "Window", "&Minimize All", "Minimize All", "Minimize All", {},
            -1);
        Row("WindowArrangeAll1", "Window", "&Arrange All", "Arrange All", "Arrange All", {}, -1);
        Row("actAbout", "Help", "&About...", "About",
            "Displays program information, version number, and copyright", Ctrl(Qt::Key_F1), -1);
    }

    void commands() {
        QFETCH(QString, Name);
        QFETCH(QString, Category);
        QFETCH(QString, Caption);
        QFETCH(QString, ToolTip);
        QFETCH(QString, StatusTip);
        QFETCH(QKeySequence, Shortcut);
        QFETCH(int, Image);
        const auto Main = NewMain();
        QAction* Action = Child<QAction>(Main, qPrintable(Name));
        QVERIFY(Main->actions().contains(Action)); // its shortcut works wherever the focus is
        QCOMPARE(Action->property("Category").toString(), Category);
        QCOMPARE(Action->text(), Caption);
        QCOMPARE(Action->toolTip(), ToolTip);
        QCOMPARE(Action->statusTip(), StatusTip);
        QCOMPARE(Action->shortcut(), Shortcut);
        // Compares with 0 inclusively, because 0 is a real image: it belongs to EditCut1.
        QCOMPARE(!Action->icon().isNull(), Image >= 0);
        // A command without an image has no ImageIndex property. Read as a number, the invalid
        // value would give 0, which is the image of Cut, so it is turned into -1 first.
        QCOMPARE(Action->property("ImageIndex").isValid() ? Action->property("ImageIndex").toInt()
                                                          : -1,
                 Image);
    }

    // Actions come back in the order in which they were added to the window. The full list is
    // compared, so a command added, dropped or moved shows up here as well.
    void commandOrder() {
        const auto Main = NewMain();
        QCOMPARE(Names(Main->actions()),
                 (QStringList{"FileNew1", "FileOpen1", "FileClose1", "FileSave1", "FileSaveAs1",
                              "FileExit1", "EditCut1", "EditCopy1", "EditPaste1", "WindowCascade1",
                              "WindowTileHorizontal1", "WindowTileVertical1", "WindowMinimizeAll1",
                              "WindowArrangeAll1", "actAbout"}));
    }

    void menusAndToolBar() {
        const auto Main = NewMain();
        QStringList Menus;
        // Joins caption and status tip with a bar, so that both are checked in one comparison and
        // a failure shows them side by side.
        for (QAction* Item : Main->menuBar()->actions())
            Menus << Item->text() + "|" + Item->statusTip();
        QCOMPARE(Menus, (QStringList{"&File|File related commands", "&Edit|Edit commands",
                                     "&Window|Window related commands", "&Help|Help topics"}));
        // FileNewArchive1 and FileOpenRecentItem appear in this menu but are not among the
        // window's own actions in commandOrder.
        QCOMPARE(Names(Child<QMenu>(Main, "File1")->actions()),
                 (QStringList{"FileNew1", "FileNewArchive1", "FileOpen1", "FileOpenRecentItem",
                              "FileClose1", "FileSave1", "FileSaveAs1", "N1", "FileExit1"}));
        // Index 7 is N1 in the list above; its name alone would not show that it is a separator.
        QVERIFY(Child<QMenu>(Main, "File1")->actions()[7]->isSeparator());
        QCOMPARE(Names(Child<QMenu>(Main, "Edit1")->actions()),
                 (QStringList{"EditCut1", "EditCopy1", "EditPaste1"}));
        // The menu has not been opened yet, so it holds just its five fixed commands. The list of
        // windows is added when it is about to show, which windowList tests.
        QCOMPARE(Names(Child<QMenu>(Main, "Window1")->actions()),
                 (QStringList{"WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1",
                              "WindowMinimizeAll1", "WindowArrangeAll1"}));
        QCOMPARE(Names(Child<QMenu>(Main, "Help1")->actions()), QStringList{"actAbout"});

        QStringList Buttons;
        // For a button the line joins the widget's name and its command's, such as
        // "ToolButton9:FileNew1"; for a separator it is the action's own name and a dash. The
        // expected list therefore fixes the position of each button, which does not follow the
        // numbers in the names.
        for (QAction* Item : Child<QToolBar>(Main, "ToolBar2")->actions()) {
            QWidget* Widget = Child<QToolBar>(Main, "ToolBar2")->widgetForAction(Item);
            Buttons << (Item->isSeparator() ? Item->objectName() + ":-"
                                            : Widget->objectName() + ":" + Item->objectName());
        }
        QCOMPARE(Buttons,
                 (QStringList{"ToolButton9:FileNew1", "ToolButton1:FileOpen1",
                              "ToolButton2:FileSave1", "ToolButton3:-", "ToolButton4:EditCut1",
                              "ToolButton5:EditCopy1", "ToolButton6:EditPaste1", "ToolButton7:-",
                              "ToolButton8:WindowCascade1", "ToolButton10:WindowTileHorizontal1",
                              "ToolButton11:WindowTileVertical1"}));
        // Save and Save As are shown, and available only while a text window is active.
        Main->show();
        // isVisible is true only when the parents are shown as well, so the button checks need a
        // window that is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        for (QAction* Save :
             {Child<QAction>(Main, "FileSave1"), Child<QAction>(Main, "FileSaveAs1")}) {
            QVERIFY(Save->isVisible());
            QVERIFY(!Save->isEnabled());
        }
        QVERIFY(Child<QWidget>(Child<QToolBar>(Main, "ToolBar2"), "ToolButton2")->isVisible());
        QVERIFY(Child<QWidget>(Child<QToolBar>(Main, "ToolBar2"), "ToolButton1")->isVisible());
        // The spy counts how often Save is triggered. While the command is disabled, its shortcut
        // must not get through either.
        QSignalSpy Saved(Child<QAction>(Main, "FileSave1"), &QAction::triggered);
        QTest::keyClick(Main.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Saved.size(), 0);
    }

    // Holding the mouse over a button shows its short hint as tool tip and its long hint
    // in the status bar; leaving clears the status bar.
    void hints_data() {
        QTest::addColumn<QString>("Button");
        QTest::addColumn<QString>("ToolTip");
        QTest::addColumn<QString>("Status");
        QTest::newRow("Open") << "ToolButton1"
                              << "Open"
                              << "Open a file";
        QTest::newRow("Cascade") << "ToolButton8"
                                 << "Cascade"
                                 << "Cascade";
        QTest::newRow("New") << "ToolButton9"
                             << "New"
                             << "Create a new file";
    }

    void hints() {
        QFETCH(QString, Button);
        QFETCH(QString, ToolTip);
        QFETCH(QString, Status);
        const auto Main = NewMain();
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        // The buttons are looked up by their own names; ToolButton9 carries New, as the list in
        // menusAndToolBar shows.
        auto* Widget = Child<QToolButton>(Child<QToolBar>(Main, "ToolBar2"), qPrintable(Button));
        QCOMPARE(Widget->toolTip(), ToolTip);
        QCOMPARE(Widget->width(), 23);
        QTest::mouseMove(Widget, Widget->rect().center());
        // The hint arrives by way of events after the mouse move, so the check is repeated until
        // the text is there or the time is up.
        QTRY_COMPARE(Child<QStatusBar>(Main, "StatusBar")->currentMessage(), Status);
        // Moves onto the empty client area, which has no hint of its own, to leave the button.
        QTest::mouseMove(Child<QMdiArea>(Main, "MDIClient"),
                         Child<QMdiArea>(Main, "MDIClient")->rect().center());
        QTRY_COMPARE(Child<QStatusBar>(Main, "StatusBar")->currentMessage(), QString());
    }

    // ---- availability ----------------------------------------------------------------

    void availabilityWithoutWindows() {
        const auto Main = NewMain();
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        // Everything that needs an open window or a focused editor is off as long as there is
        // none.
        for (QAction* Off :
             {Child<QAction>(Main, "FileClose1"), Child<QAction>(Main, "EditCut1"),
              Child<QAction>(Main, "EditCopy1"), Child<QAction>(Main, "EditPaste1"),
              Child<QAction>(Main, "WindowCascade1"), Child<QAction>(Main, "WindowTileHorizontal1"),
              Child<QAction>(Main, "WindowTileVertical1"),
              Child<QAction>(Main, "WindowMinimizeAll1"),
              Child<QAction>(Main, "WindowArrangeAll1")})
            QVERIFY2(!Off->isEnabled(), qPrintable(Off->objectName()));
        // These four work without any window; the first two are the way to get one.
        for (QAction* On : {Child<QAction>(Main, "FileNew1"), Child<QAction>(Main, "FileOpen1"),
                            Child<QAction>(Main, "FileExit1"), Child<QAction>(Main, "actAbout")})
            QVERIFY2(On->isEnabled(), qPrintable(On->objectName()));
    }

    void availabilityWithEditor_data() {
        // The two columns are independent conditions: the selection governs Cut and Copy, the
        // clipboard governs Paste. All four combinations are run, so neither can be mistaken for
        // the other.
        QTest::addColumn<bool>("Selected");
        QTest::addColumn<bool>("ClipboardText");
        QTest::newRow("nothing selected, empty clipboard") << false << false;
        QTest::newRow("selection") << true << false;
        QTest::newRow("clipboard text") << false << true;
        QTest::newRow("both") << true << true;
    }

    void availabilityWithEditor() {
        QFETCH(bool, Selected);
        QFETCH(bool, ClipboardText);
        TTestDialogs Dialogs;
        Dialogs.SaveChoices = {TSaveChoice::scDiscard}; // the typed text is not kept
        const auto Main = NewMain();
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        // Start from a known clipboard, as only the rows with clipboard text may find Paste
        // enabled.
        QApplication::clipboard()->clear();
        Child<QAction>(Main, "FileNew1")->trigger();
        auto* Window = qobject_cast<TfrmMDIChild*>(Children(*Main)[0]);
        Child<QPlainTextEdit>(Window, "Memo1")->setPlainText("some text");
        Child<QPlainTextEdit>(Window, "Memo1")->setFocus();
        // The edit commands go by the control that has the focus, and the focus arrives with a
        // delay, so everything below has to wait for it.
        QTRY_COMPARE(QApplication::focusWidget(), Child<QPlainTextEdit>(Window, "Memo1"));
        if (Selected)
            Child<QPlainTextEdit>(Window, "Memo1")->selectAll();
        if (ClipboardText)
            QApplication::clipboard()->setText("pasted");
        // These three need only an open window and are on in every row, whatever is selected or on
        // the clipboard.
        QCOMPARE(Child<QAction>(Main, "FileClose1")->isEnabled(), true);
        QCOMPARE(Child<QAction>(Main, "WindowCascade1")->isEnabled(), true);
        QCOMPARE(Child<QAction>(Main, "WindowArrangeAll1")->isEnabled(), true);
        QCOMPARE(Child<QAction>(Main, "EditCut1")->isEnabled(), Selected);
        QCOMPARE(Child<QAction>(Main, "EditCopy1")->isEnabled(), Selected);
        QCOMPARE(Child<QAction>(Main, "EditPaste1")->isEnabled(), ClipboardText);

        // The commands act on the focused editor.
        if (Selected) {
            Child<QAction>(Main, "EditCut1")->trigger();
            // Cutting changes both conditions at once: the selection is gone, so Cut goes off, and
            // the clipboard has text, so Paste is on even in the row that began with an empty one.
            // In the row "both" the cut text replaces "pasted".
            QCOMPARE(Child<QPlainTextEdit>(Window, "Memo1")->toPlainText(), QString());
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("some text"));
            QVERIFY(!Child<QAction>(Main, "EditCut1")->isEnabled());
            QVERIFY(Child<QAction>(Main, "EditPaste1")->isEnabled());
            Child<QAction>(Main, "EditPaste1")->trigger();
            QCOMPARE(Child<QPlainTextEdit>(Window, "Memo1")->toPlainText(),
                     QStringLiteral("some text"));
        }

        // Without a focused editor, the edit commands go off again; closing the last window
        // turns the window commands off.
        Child<QMdiArea>(Main, "MDIClient")->subWindowList()[0]->close();
        Settle();
        QVERIFY(!Child<QAction>(Main, "EditCut1")->isEnabled());
        // In most rows the clipboard still holds text at this point; Paste is off all the same,
        // because there is no editor to paste into.
        QVERIFY(!Child<QAction>(Main, "EditPaste1")->isEnabled());
        QVERIFY(!Child<QAction>(Main, "FileClose1")->isEnabled());
        QVERIFY(!Child<QAction>(Main, "WindowTileVertical1")->isEnabled());
    }

    // The cell editor of the high-score tables counts as a text-editing control too.
    void lineEditorCounts() {
        const auto Main = NewMain();
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        Child<QAction>(Main, "FileNew1")->trigger();
        // Put into an open window as a bare line edit, which then owns and deletes it. No
        // high-score window is needed, as only the type of the focused control matters.
        auto* Editor = new QLineEdit("cell", Children(*Main)[0]);
        Editor->show();
        Editor->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), Editor);
        // Text alone is not enough: the editor holds "cell", but nothing of it is selected.
        QVERIFY(!Child<QAction>(Main, "EditCopy1")->isEnabled());
        Editor->selectAll();
        QVERIFY(Child<QAction>(Main, "EditCopy1")->isEnabled());
        Editor->deselect();
        QVERIFY(!Child<QAction>(Main, "EditCopy1")->isEnabled());
    }

    // ---- the Window menu and the arrangements ------------------------------------------

    void windowList() {
        const auto Main = NewMain();
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        Child<QAction>(Main, "FileNew1")->trigger();
        Child<QAction>(Main, "FileNew1")->trigger();
        Settle();
        // The window entries are built when the menu is about to show. The signal is emitted by
        // hand, so no menu has to pop up.
        emit Child<QMenu>(Main, "Window1")->aboutToShow();
        QStringList Items;
        // Skips the five fixed commands. Of the full list, index 5 is then the separator, 6 the
        // entry for NONAME1 and 7 the one for NONAME2.
        for (QAction* Item : Child<QMenu>(Main, "Window1")->actions().mid(5))
            Items << (Item->isSeparator() ? QStringLiteral("-") : Item->text());
        QCOMPARE(Items, (QStringList{"-", "&1 NONAME1", "&2 NONAME2"}));
        // The window created last is the active one, and it is also the last entry.
        QVERIFY(Child<QMenu>(Main, "Window1")->actions().last()->isChecked()); // the active one
        // NONAME1 is not active before this, so the check that follows sees a real change.
        Child<QMenu>(Main, "Window1")->actions()[6]->trigger();
        QCOMPARE(Child<QMdiArea>(Main, "MDIClient")->activeSubWindow()->widget()->windowTitle(),
                 QStringLiteral("NONAME1"));
        Child<QMdiArea>(Main, "MDIClient")->closeAllSubWindows();
        Settle();
        emit Child<QMenu>(Main, "Window1")->aboutToShow();
        // With no window left, the separator goes together with the entries.
        QCOMPARE(Child<QMenu>(Main, "Window1")->actions().size(), 5);
    }

    void tiling() {
        const auto Main = NewMain();
        // A fixed size gives both windows room enough to be halved in either direction.
        Main->resize(800, 600);
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        Child<QAction>(Main, "FileNew1")->trigger();
        Child<QAction>(Main, "FileNew1")->trigger();
        // Fetched once, so index 0 means NONAME1 throughout; no window is closed in this test, so
        // the pointers stay valid.
        const QList<QMdiSubWindow*> Windows = Child<QMdiArea>(Main, "MDIClient")->subWindowList();
        // The arrangements fill the viewport of the area, so the expected rectangles are computed
        // from it and not from the main window's size.
        const QRect Area = Child<QMdiArea>(Main, "MDIClient")->viewport()->rect();

        Child<QAction>(Main, "WindowTileHorizontal1")->trigger();
        // Horizontal tiling puts the windows one above the other at full width. In an area 500
        // high, the first covers rows 0 to 249 and the second begins at 250.
        QCOMPARE(Windows[0]->geometry(), QRect(0, 0, Area.width(), Area.height() / 2));
        QCOMPARE(Windows[1]->geometry().top(), Area.height() / 2);
        QCOMPARE(Windows[1]->geometry().width(), Area.width());

        Child<QAction>(Main, "WindowTileVertical1")->trigger();
        // Vertical tiling is the same with the sides exchanged: next to each other, each at full
        // height, split at half the width.
        QCOMPARE(Windows[0]->geometry(), QRect(0, 0, Area.width() / 2, Area.height()));
        QCOMPARE(Windows[1]->geometry().left(), Area.width() / 2);
        QCOMPARE(Windows[1]->geometry().height(), Area.height());

        Child<QAction>(Main, "WindowMinimizeAll1")->trigger();
        // The arranging below places minimized windows, so both have to be minimized first.
        QVERIFY(Windows[0]->isMinimized() && Windows[1]->isMinimized());
        Child<QAction>(Main, "WindowArrangeAll1")->trigger();
        // The right and bottom edges of a QRect are the last pixels inside it. A window 160 wide
        // at the left edge ends at 159 and the next begins at 160, hence the added 1; the bottoms
        // can be compared as they are.
        QCOMPARE(Windows[0]->geometry().bottom(), Area.bottom());
        QCOMPARE(Windows[1]->geometry().left(), Windows[0]->geometry().right() + 1);
    }

    void aboutAndExit() {
        TfrmAboutBox Box(nullptr, std::string());
        // The About command shows the box this global points to, so the test provides its own and
        // can watch it.
        frmAboutBox = &Box;
        const auto Main = NewMain();
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        bool Shown = false;
        // Scheduled before the key press, because the box is modal and the press does not return
        // until it is closed. The timer fires inside the box's own event loop, notes its state and
        // presses OK; without it the test would hang.
        QTimer::singleShot(0, &Box, [&] {
            Shown = Box.isVisible() && Box.isModal();
            Child<QPushButton>(&Box, "OKButton")->click();
        });
        QTest::keyClick(Main.get(), Qt::Key_F1, Qt::ControlModifier);
        QVERIFY(Shown);
        QVERIFY(!Box.isVisible());
        // Box is a local of this test, so the global must not go on pointing to it afterwards.
        frmAboutBox = nullptr;

        Child<QAction>(Main, "FileExit1")->trigger();
        QVERIFY(!Main->isVisible());
    }

    // Exit while "Make" runs asks it to stop; the frame, which the job still uses, closes
    // once it has, the archive as it was.
    void exitDuringAMakeCancelsIt() {
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
        const std::string Path = WriteFile("data.lod", LodBytes({{"a.txt", "alpha"}}));
        // Taken before the start of Make, to compare the archive byte by byte at the end.
        const TBytes Original = ReadFileBytes(Path);
        Main->OpenFileByName(Path);
        WaitForJobs(&*Main);
        auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Children(*Main).value(0));
        QVERIFY(Browser);
        QVERIFY(WaitForJob(Browser));
        // Holds the job at its last psWriteData step, so that Exit reliably meets a Make that is
        // well under way and not one already finished.
        THeldJob Held(Browser->Jobs(), THeldJob::LastOf(psWriteData));
        Child<QPushButton>(Browser, "sbtnMake")->click();
        // Without this wait, Exit could be triggered before the job has reached the point where it
        // is held.
        QVERIFY(Held.WaitUntilHeld());

        Child<QAction>(Main, "FileExit1")->trigger();
        // Exit returns at once while the window and the browser stay, since the job still uses
        // them; so far the job has only been asked to cancel.
        QVERIFY(Main->isVisible());
        QCOMPARE(Children(*Main).size(), 1);
        QVERIFY(Browser->Jobs().Cancelling());
        // Lets the job go on, and with it notice the request.
        Held.Release();

        // The window closes by itself after the job's end. That takes some turns of the event
        // loop, hence the repeated check.
        QTRY_VERIFY(!Main->isVisible());
        // A cancelled Make is no error and leaves nothing to save, so neither dialog may appear.
        QCOMPARE(Dialogs.Errors.size(), 0);
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 0);
        // Even stopped at this late point, Make must leave the archive exactly as it was.
        QCOMPARE(ReadFileBytes(Path), Original);
    }

    // An entry of size 0 has an empty workspace file: its text window opens, empty.
    void emptyTextEntryOpensAnEmptyTextWindow() {
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        auto* Browser = OpenOnlyEntry(*Main, "data.lod", "empty.txt", "");
        QVERIFY(Browser);

        // Compares the texts instead of their number, so that a failure prints the error that came
        // up.
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        auto* TextWindow = qobject_cast<TfrmMDIChild*>(Children(*Main).value(1));
        QVERIFY(TextWindow);
        QCOMPARE(Child<QPlainTextEdit>(TextWindow, "Memo1")->toPlainText(), QString());
    }
};

// Supplies a main function that creates the QApplication and runs the private slots. The moc file
// included after it is needed because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TMainWindowTest)
#include "tst_ufrmMain.moc"

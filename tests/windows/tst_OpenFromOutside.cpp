// Files from outside the Open dialog: named on the command line, dropped on the frame or
// chosen from File > Open Recent, and what the program remembers between runs in the
// user's configuration folder.
#include "ChildProcess.h"
#include "Find.h"
#include "Jobs.h"
#include "PCXTestImages.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "app/CommandLine.h"
#include "platform/FileSystem.h"
#include "windows/files/ufrmChildPCXImage.h"
#include "windows/frame/ExternalOpen.h"
#include "windows/frame/RecentFiles.h"
#include "windows/frame/ufrmMain.h"
#include "windows/shared/Settings.h"

#include <QAction>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace varnholt;
using namespace varnholt::test;

// Lets QTest carry the enum in a data column and QFETCH read it back. It has to stand outside any
// namespace and before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(TCommandAction)

namespace {

using TNames = std::vector<std::string>;

// Keeps the order in which the texts were shown, so a test can compare the whole list at once.
QStringList Texts(const QList<TTestDialogs::TShown>& Shown) {
    QStringList Result;
    for (const TTestDialogs::TShown& One : Shown)
        Result.append(One.Text);
    return Result;
}

// Reads the title of the widget inside each MDI window, in the order the windows were created. No
// windows give an empty list.
QStringList Captions(const TfrmMain& Main) {
    QStringList Result;
    for (QMdiSubWindow* Window : Child<QMdiArea>(&Main, "MDIClient")->subWindowList())
        Result.append(Window->widget()->windowTitle());
    return Result;
}

// Waits until Done holds, at most Seconds; whether it came to hold.
template <class Condition> bool WaitFor(Condition Done, int Seconds = 60) {
    // Twenty checks a second, 50 ms apart: the default of 60 seconds makes 1200 of them. qWait
    // runs the event loop, so work queued in this process goes on meanwhile. Time spent inside
    // Done is not counted and comes on top.
    for (int Tick = 0; Tick < Seconds * 20; ++Tick) {
        if (Done())
            return true;
        QTest::qWait(50);
    }
    // One more check after the last wait; with Seconds 0 it is the only one.
    return Done();
}

} // namespace

// The tests drive a real main frame, or the program itself as a child process, and judge the
// result by window captions, recorded dialogs and the stored settings. init must run first, since
// the scratch folder holds both the opened files and the configuration.
class TOpenFromOutsideTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;

    // The program path given to the frame lies in the scratch folder, so each test has its own;
    // the bin folder is made before the frame is.
    std::unique_ptr<TfrmMain> NewMain() {
        ForceDirectories(*FFolder / "bin/");
        return std::make_unique<TfrmMain>(*FFolder / "bin/varnholt");
    }

    // A small image file Name in the scratch folder; its full name.
    std::string Image(const std::string& Name) {
        // A valid picture of 2 x 1 pixels, so that a failure to open it is never the fault of the
        // file.
        WriteFileBytes(*FFolder / Name, PCX24(2, 1, {{1, 2, 3}, {4, 5, 6}}));
        return *FFolder / Name;
    }

private slots:
    // Every test keeps its settings in a configuration folder of its own.
    void init() {
        FFolder = std::make_unique<TScratchFolder>();
        // Set before any settings are read. The two-run test also relies on it: the program it
        // starts and the test process have to meet in the same configuration folder.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*FFolder / "config"));
    }
    void cleanup() { FFolder.reset(); }

    // The arguments come without the program's own name. Help and version report no files, even
    // when one was named before the option, whereas an unknown option keeps the files seen so far.
    void parsesTheCommandLine_data() {
        QTest::addColumn<QStringList>("Arguments");
        QTest::addColumn<TCommandAction>("Action");
        QTest::addColumn<QStringList>("Files");
        using A = TCommandAction;
        QTest::addRow("nothing") << QStringList{} << A::caOpen << QStringList{};
        QTest::addRow("files in order")
            << QStringList{"b.lod", "a.pcx"} << A::caOpen << QStringList{"b.lod", "a.pcx"};
        QTest::addRow("help") << QStringList{"a.lod", "--help"} << A::caHelp << QStringList{};
        QTest::addRow("-h") << QStringList{"-h"} << A::caHelp << QStringList{};
        QTest::addRow("version") << QStringList{"--version"} << A::caVersion << QStringList{};
        // The bad option comes first here, so the parser cannot settle on an error before it has
        // looked at the rest.
        QTest::addRow("help wins over an unknown option")
            << QStringList{"--bogus", "--help"} << A::caHelp << QStringList{};
        QTest::addRow("unknown option")
            << QStringList{"a.lod", "--bogus"} << A::caError << QStringList{"a.lod"};
        QTest::addRow("after --, options are files")
            << QStringList{"--", "--help", "-x"} << A::caOpen << QStringList{"--help", "-x"};
        QTest::addRow("- alone is a file") << QStringList{"-"} << A::caOpen << QStringList{"-"};
    }

    void parsesTheCommandLine() {
        QFETCH(QStringList, Arguments);
        QFETCH(TCommandAction, Action);
        QFETCH(QStringList, Files);
        TNames Raw;
        for (const QString& Argument : Arguments)
            Raw.push_back(Argument.toStdString());
        const TCommandLine Line = ParseCommandLine(Raw);
        QCOMPARE(Line.Action, Action);
        QStringList Got;
        for (const std::string& File : Line.Files)
            Got.append(QString::fromStdString(File));
        QCOMPARE(Got, Files);
        // Holds in both directions: an error always has a text, and every other action has none.
        QCOMPARE(Line.Error.empty(), Action != TCommandAction::caError);
    }

    // Each file opens as the Open command opens it; a failure shows its error and the
    // next file is still tried.
    void commandLineFilesOpenLikeOpen() {
        TTestDialogs Dialogs;
        const std::string Face = Image("face.PCX");
        WriteFileBytes(*FFolder / "notes.txt", BytesOf("text"));
        // The folder carries an archive's extension, so its refusal must come from what it is and
        // not from its name.
        ForceDirectories(*FFolder / "folder.lod");
        const auto Main = NewMain();
        // The good picture comes last: its window proves that neither the failed load nor the
        // refused folder stopped the list.
        OpenFilesFromOutside(*Main, {*FFolder / "missing.lod", *FFolder / "notes.txt",
                                     *FFolder / "folder.lod", Face});
        QVERIFY(WaitForJobs(Main.get())); // an archive loads as a job
        // As after Open, the file that failed to load leaves no window.
        QCOMPARE(Captions(*Main), (QStringList{"notes.txt", "face.pcx"}));
        // Two separate channels: a load that fails is shown as an error, while the folder is
        // turned away with a plain message.
        QCOMPARE(Dialogs.Errors.size(), 1); // the missing file's load
        QVERIFY2(Dialogs.Errors[0].Text.contains("missing.lod"),
                 qPrintable(Dialogs.Errors[0].Text));
        QCOMPARE(Texts(Dialogs.Messages),
                 (QStringList{QString::fromStdString(*FFolder / "folder.lod") +
                              " is a folder; only files open."}));
    }

    // A name relative to the current folder opens, and the recent files keep it in full.
    void relativeNameIsMadeFull() {
        TTestDialogs Dialogs;
        const std::string Face = Image("face.pcx");
        const QString Before = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(FFolder->Path()));
        const auto Main = NewMain();
        OpenFilesFromOutside(*Main, {"face.pcx"});
        // The current folder belongs to the whole process. It is put back before the first check,
        // because a failing QCOMPARE leaves the function at once and later tests would run in a
        // folder that is gone.
        QDir::setCurrent(Before);
        QCOMPARE(Captions(*Main), QStringList{"face.pcx"});
        QCOMPARE(RecentFileNames(),
                 QStringList{QFileInfo(QString::fromStdString(Face)).absoluteFilePath()});
    }

    void dropOnTheFrameOpensFiles() {
        TTestDialogs Dialogs;
        const std::string Face = Image("face.pcx");
        ForceDirectories(*FFolder / "sub");
        const auto Main = NewMain();
        QMimeData Data;
        // The folder precedes the picture, so the drop must go on after refusing it.
        Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(*FFolder / "sub")),
                      QUrl::fromLocalFile(QString::fromStdString(Face))});
        const QPoint Where = Child<QMdiArea>(Main, "MDIClient")->geometry().center();
        // Sent by hand in the order a real drag has: Qt delivers a drop only to a widget that
        // accepted the drag before.
        QDragEnterEvent Enter(Where, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Main.get(), &Enter);
        QVERIFY(Enter.isAccepted());
        QDropEvent Drop(Where, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Main.get(), &Drop);
        QVERIFY(Drop.isAccepted());
        // The files may open after the drop handler has returned, so the event loop gets up to
        // five seconds to bring the window.
        QVERIFY(WaitFor(
            [&] { return !Child<QMdiArea>(Main, "MDIClient")->subWindowList().isEmpty(); }, 5));
        QCOMPARE(Captions(*Main), QStringList{"face.pcx"});
        QCOMPARE(Texts(Dialogs.Messages), QStringList{QString::fromStdString(*FFolder / "sub") +
                                                      " is a folder; only files open."});
        QVERIFY(Dialogs.Errors.isEmpty());
    }

    // Text or web addresses dragged over the frame are not taken.
    void dropOfNoLocalFileIsRefused() {
        const auto Main = NewMain();
        QMimeData Data;
        Data.setText("face.pcx");
        Data.setUrls({QUrl("https://example.org/face.pcx")});
        QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton,
                              Qt::NoModifier);
        // Starts from refused, so that isAccepted afterwards tells whether the frame took the
        // drag.
        Enter.setAccepted(false);
        QApplication::sendEvent(Main.get(), &Enter);
        QVERIFY(!Enter.isAccepted());
    }

    // The newest first, each file once, at most ten; gone files greyed; Clear empties it.
    void recentMenu() {
        TTestDialogs Dialogs;
        const auto Main = NewMain();
        QStringList Expected;
        // Twelve files for a list of ten, so the limit is exceeded. Each name is put in front,
        // which leaves image12 first and image1 last in Expected.
        for (int i = 1; i <= 12; ++i) {
            const std::string Name = Image("image" + std::to_string(i) + ".pcx");
            Main->OpenFileByName(Name);
            WaitForJobs(&*Main);
            Expected.prepend(QString::fromStdString(Name));
        }
        Main->OpenFileByName(*FFolder / "image5.pcx"); // open already: no new entry
        WaitForJobs(&*Main);
        Child<QMdiArea>(Main, "MDIClient")->closeAllSubWindows();
        // Closed windows are deleted by a deferred event, which no running event loop handles
        // here. Without this call image5 could still count as open, and opening it would only
        // bring its window forward.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main->OpenFileByName(*FFolder / "image5.pcx"); // opened again: newest
        WaitForJobs(&*Main);
        Expected.removeAll(QString::fromStdString(*FFolder / "image5.pcx"));
        Expected.prepend(QString::fromStdString(*FFolder / "image5.pcx"));
        // Leaves 5, 12, 11, 10, 9, 8, 7, 6, 4, 3; images 2 and 1 have dropped off.
        Expected = Expected.mid(0, 10);
        QCOMPARE(RecentFileNames(), Expected);

        // Deleted only after the list is settled: the entry has to stay in the menu, disabled.
        QVERIFY(DeleteFile(*FFolder / "image12.pcx"));
        QMenu* Menu = Main->findChild<QMenu*>("FileOpenRecentItem");
        QVERIFY(Menu != nullptr);
        // Open Recent has to stand directly below Open in the File menu.
        QVERIFY(Child<QMenu>(Main, "File1")->actions().indexOf(Menu->menuAction()) ==
                Child<QMenu>(Main, "File1")->actions().indexOf(Child<QAction>(Main, "FileOpen1")) +
                    1);
        // Stands for the user opening the menu: the signal is sent without showing a popup, which
        // would wait for input.
        emit Menu->aboutToShow();
        QStringList Shown;
        QStringList Greyed;
        for (int i = 1; i <= 10; ++i) {
            // Item names count from 1, and the status tip carries the full file name that Expected
            // holds.
            auto* Item = Menu->findChild<QAction*>(QStringLiteral("RecentFileItem%1").arg(i));
            QVERIFY(Item != nullptr);
            Shown.append(Item->statusTip());
            if (!Item->isEnabled())
                Greyed.append(Item->statusTip());
        }
        QCOMPARE(Shown, Expected);
        QCOMPARE(Greyed, QStringList{QString::fromStdString(*FFolder / "image12.pcx")});

        // An entry opens its file as Open does.
        Child<QMdiArea>(Main, "MDIClient")->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Item 3 is Expected[2], which is image11.pcx, a file that still exists.
        Menu->findChild<QAction*>("RecentFileItem3")->trigger();
        QCOMPARE(Captions(*Main), QStringList{QFileInfo(Expected[2]).fileName()});
        QVERIFY(Dialogs.Errors.isEmpty());

        Menu->findChild<QAction*>("ClearRecentItem")->trigger();
        QCOMPARE(RecentFileNames(), QStringList());
        // Removed items may be waiting for their deferred deletion, and findChild would find them
        // until then.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(Menu->findChild<QAction*>("RecentFileItem1") == nullptr);
    }

    // The recent files and the frame's geometry outlive the program: the second run
    // adds to the list the first one left.
    void recentFilesAcrossTwoRuns() {
        const std::string First = Image("first.pcx");
        const std::string Second = Image("second.pcx");
        // Starts the program on one file, polls the shared settings until the list is as expected,
        // then asks it to end. The program is stopped even when the list never came. Exit 0 with
        // Signal 0 means that it handled SIGTERM and ended normally instead of being killed by it.
        const auto Run = [](const std::string& File, const QStringList& Expected) {
            TRunningProgram Program(VARNHOLT_PROGRAM, {File});
            const bool Listed = WaitFor([&] { return RecentFileNames() == Expected; });
            const TChildEnd End = Program.Stop(SIGTERM);
            return Listed && End.Exit == 0 && End.Signal == 0;
        };
        QVERIFY(Run(First, {QString::fromStdString(First)}));
        QVERIFY(!FrameGeometry().isEmpty()); // kept as the program ended
        QVERIFY(
            QFileInfo::exists(QString::fromStdString(*FFolder / "config/varnholt/varnholt.conf")));
        // The second file stands before the first, so the new run has read the old list and not
        // begun an empty one.
        QVERIFY(Run(Second, {QString::fromStdString(Second), QString::fromStdString(First)}));
    }

    void previewPaneStateIsKept() {
        QVERIFY(PreviewPaneVisible()); // shown by default
        // False is stored first, so the true read at the end is a saved value and not just the
        // default.
        SetPreviewPaneVisible(false);
        QVERIFY(!PreviewPaneVisible());
        SetPreviewPaneVisible(true);
        QVERIFY(PreviewPaneVisible());
    }

    // A damaged or unreadable settings file is ignored: every value has its default, no
    // error shows, and the next change writes a fresh file.
    void damagedSettingsAreIgnored_data() {
        QTest::addColumn<QByteArray>("Content"); // empty: a folder in the file's place
        // Begins with a well-formed list naming /x.pcx before the damage. The list must still come
        // out empty, so the file is dropped as a whole and not read up to the bad line.
        QTest::addRow("lines that are no settings")
            << QByteArray("[RecentFiles]\nsize=1\n1\\File=/x.pcx\n\x01\x02garbage\n[Frame\n");
        // The length is given because the data holds zero bytes; without it the array would end
        // after the first 8 of its 16 bytes.
        QTest::addRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::addRow("a folder instead of the file") << QByteArray();
    }

    void damagedSettingsAreIgnored() {
        QFETCH(QByteArray, Content);
        TTestDialogs Dialogs;
        const QString FileName = SettingsFileName();
        // For the empty case the path of the settings file itself is made as a folder; otherwise
        // only its parent is made and the file is written below.
        QVERIFY(QDir().mkpath(Content.isEmpty() ? FileName : QFileInfo(FileName).path()));
        if (!Content.isEmpty()) {
            QFile File(FileName);
            QVERIFY(File.open(QIODevice::WriteOnly));
            File.write(Content);
        }
        // The frame is made once the damaged file is in place, so its start has to cope with it.
        const auto Main = NewMain();
        QCOMPARE(RecentFileNames(), QStringList());
        QVERIFY(FrameGeometry().isEmpty());
        QVERIFY(PreviewPaneVisible());
        QVERIFY(Dialogs.Errors.isEmpty() && Dialogs.Messages.isEmpty());

        const std::string Face = Image("face.pcx");
        Main->OpenFileByName(Face);
        WaitForJobs(&*Main);
        // A folder in the file's place cannot be overwritten, so there the list stays empty; in
        // the other cases it holds just the picture opened now.
        QCOMPARE(RecentFileNames(),
                 Content.isEmpty() ? QStringList() : QStringList{QString::fromStdString(Face)});
    }
};

QTEST_MAIN(TOpenFromOutsideTest)
#include "tst_OpenFromOutside.moc"

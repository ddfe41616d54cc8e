// The archive browser's state: the filter box and the "shown of total" count, the marks of
// entries changed since the load or the last "Make" (also by other programs) with the
// caption's " *", the question Make / Discard / Cancel before a browser with changes
// closes (by itself, with the frame), and File > New archive with its first "Make".
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "Find.h"
#include "Jobs.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "model/FileKind.h"
#include "model/archives/DataFile.h"
#include "model/archivetools/ArchiveEditing.h"
#include "platform/FileSystem.h"
#include "platform/TerminationRequest.h"
#include "windows/browser/EntryRowPainter.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/CloseQuery.h"
#include "windows/frame/TerminationClose.h"
#include "windows/frame/ufrmMain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <memory>

using namespace varnholt;
using namespace varnholt::test;

Q_DECLARE_METATYPE(varnholt::TSaveChoice)
Q_DECLARE_METATYPE(varnholt::TFileKind)

namespace {

// Archive order; sizes differ so that every sort by size is one order.
const std::vector<TLodEntry> kEntries = {{"Alpha.txt", TBytes(30, 'a')},
                                         {"beta.TXT", TBytes(10, 'b'), true},
                                         {"gamma.pcx", TBytes(50, 'g')},
                                         {"delta.def", TBytes(20, 'd'), true},
                                         {"sub_a.def", TBytes(40, 's')}};

// Every job ended (a "Make" that a close started, then the close) and its windows gone.
void Settle() {
    WaitForAllJobs();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEntryListModel* Rows(const TfrmMDIChildFiles* Browser) {
    return qobject_cast<TEntryListModel*>(EntryList(Browser)->model());
}

// The texts of the shown rows that carry the changed mark.
QStringList MarkedRows(const TfrmMDIChildFiles* Browser) {
    QStringList Marked;
    for (int i = 0; i < RowCount(Browser); ++i)
        if (Rows(Browser)->RowChanged(i))
            Marked.append(RowAt(Browser, i).data().toString());
    return Marked;
}

QString CountText(const TfrmMDIChildFiles* Browser) {
    return Child<QLabel>(Browser, "lbCount")->text();
}

// Rewrites Path with Bytes as another program may: the same size, and the file's times set
// back to what they were, so that only the file system's change time tells.
void RewriteKeepingTimes(const std::string& Path, const TBytes& Bytes) {
    struct stat Before {};
    QCOMPARE(::stat(Path.c_str(), &Before), 0);
    WriteFileBytes(Path, Bytes);
    const timespec Times[2] = {Before.st_atim, Before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0);
}

// The entries of the archive file Path as the model reads them back: "name=content".
QStringList ArchiveContents(const std::string& Path, TFileKind Kind, const std::string& Temp) {
    auto Archive = ArchiveClassOf(Kind)();
    Archive->TempPath = Temp;
    Archive->LoadFromFile(Path);
    QStringList Contents;
    for (int i = 0; i < Archive->Count(); ++i) {
        const std::string Name = Archive->GetEntry(i)->NameText();
        const TBytes Data = ReadFileBytes(Archive->WorkPath() + Name);
        Contents.append(QString::fromStdString(Name + "=" + std::string(Data.begin(), Data.end())));
    }
    return Contents;
}

// Test dialogs under which the system asks the program to end while the first question
// about unsaved changes is open.
class TEndWhileAsking : public TTestDialogs {
public:
    TSaveChoice AskSaveChangesWith(QWidget* Parent, const QString& Text,
                                   const QString& SaveButton) override {
        if (SaveChangesRequests.isEmpty()) {
            std::raise(SIGTERM);
            QCoreApplication::processEvents();
        }
        return TTestDialogs::AskSaveChangesWith(Parent, Text, SaveButton);
    }
};

} // namespace

class TBrowserStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    std::unique_ptr<TfrmMain> FMain;
    std::string FArchive; // the archive file the browser shows

    TfrmMain& Main() {
        if (!FMain) {
            ForceDirectories(*FFolder / "bin/");
            FMain = std::make_unique<TfrmMain>(*FFolder / "bin/varnholt");
            FMain->show();
        }
        return *FMain;
    }

    TfrmMDIChildFiles* ActiveBrowser() {
        QMdiSubWindow* Active = Child<QMdiArea>(&Main(), "MDIClient")->currentSubWindow();
        return Active ? qobject_cast<TfrmMDIChildFiles*>(Active->widget()) : nullptr;
    }

    // Opens data.lod of kEntries in the frame, as the user does.
    TfrmMDIChildFiles* OpenBrowser() {
        FArchive = FFolder->Write("data.lod", BuildLod(kEntries, TBytes{200, 0, 0, 0}));
        Main().OpenFileByName(FArchive);
        WaitForJobs(&Main());
        return ActiveBrowser();
    }

    static std::string WorkspaceFile(TfrmMDIChildFiles* Browser, const std::string& Name) {
        return Browser->Archive()->WorkPath() + Name;
    }

    static void VerifyMarked(TfrmMDIChildFiles* Browser, bool Modified) {
        QCOMPARE(Browser->isWindowModified(), Modified);
        QCOMPARE(ShownCaption(Browser),
                 Modified ? QStringLiteral("data.lod *") : QStringLiteral("data.lod"));
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() {
        FMain.reset();
        FFolder.reset();
    }

    // ---- the filter box ----------------------------------------------------------------

    void filterNarrowsRows_data() {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QStringList>("Shown");
        QTest::addColumn<QString>("Count");
        const QStringList All = {"Alpha.txt", "beta.TXT", "gamma.pcx", "delta.def", "sub_a.def"};
        QTest::newRow("nothing typed") << "" << All << "5 file(s)";
        QTest::newRow("text, any letter case")
            << "TXT" << QStringList{"Alpha.txt", "beta.TXT"} << "2 of 5 file(s)";
        QTest::newRow("text inside names")
            << "a.d" << QStringList{"delta.def", "sub_a.def"} << "2 of 5 file(s)";
        QTest::newRow("pattern with *")
            << "*.DEF" << QStringList{"delta.def", "sub_a.def"} << "2 of 5 file(s)";
        QTest::newRow("pattern with ?") << "?eta.*" << QStringList{"beta.TXT"} << "1 of 5 file(s)";
        QTest::newRow("pattern matches the whole name")
            << "a*" << QStringList{"Alpha.txt"} << "1 of 5 file(s)";
        QTest::newRow("brackets without * or ? are text")
            << "[ab]" << QStringList{} << "0 of 5 file(s)";
        QTest::newRow("no match") << "zzz" << QStringList{} << "0 of 5 file(s)";
    }

    void filterNarrowsRows() {
        QFETCH(QString, Typed);
        QFETCH(QStringList, Shown);
        QFETCH(QString, Count);
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        QVERIFY(Browser);
        auto* Filter = Child<QLineEdit>(Browser, "edFilter");
        QCOMPARE(Filter->parentWidget(), Child<QWidget>(Browser, "pnlList"));
        QVERIFY(Filter->y() < Child<QWidget>(Browser, "Panel1")->y()); // above the header

        QTest::keyClicks(Filter, Typed);
        QCOMPARE(RowTexts(Browser), Shown);
        QCOMPARE(CountText(Browser), Count);

        Filter->clear();
        QCOMPARE(RowCount(Browser), 5);
        QCOMPARE(CountText(Browser), QStringLiteral("5 file(s)"));
        QCOMPARE(Dialogs.Errors.size(), 0);
    }

    // A filter typed before the archive is listed narrows its rows and its count.
    void filterBeforeLoad() {
        TTestDialogs Dialogs;
        const std::string Lod =
            FFolder->Write("data.lod", BuildLod(kEntries, TBytes{200, 0, 0, 0}));
        auto Browser = std::make_unique<TfrmMDIChildFiles>(nullptr, &THMM3DataFile::Create);
        Browser->setAttribute(Qt::WA_DeleteOnClose, false);
        Browser->Archive()->TempPath = *FFolder / "Temp/";
        Child<QLineEdit>(Browser, "edFilter")->setText(QStringLiteral("*.def"));
        QCOMPARE(CountText(Browser.get()), QString());
        LoadAndWait(Browser.get(), Lod);
        QCOMPARE(RowTexts(Browser.get()), (QStringList{"delta.def", "sub_a.def"}));
        QCOMPARE(CountText(Browser.get()), QStringLiteral("2 of 5 file(s)"));
    }

    // Sorting orders the narrowed rows, the filter keeps the sort's order, and clearing the
    // filter shows every row in that order.
    void sortingWithFilter() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        QVERIFY(Browser);
        Child<QAction>(Browser, "byfilenamedescent2")->trigger(); // size, descending
        Child<QLineEdit>(Browser, "edFilter")->setText(QStringLiteral("*a*"));
        QCOMPARE(RowTexts(Browser),
                 (QStringList{"gamma.pcx", "sub_a.def", "Alpha.txt", "delta.def", "beta.TXT"}));
        Child<QLineEdit>(Browser, "edFilter")->setText(QStringLiteral("e"));
        QCOMPARE(RowTexts(Browser), (QStringList{"sub_a.def", "delta.def", "beta.TXT"}));
        Child<QAction>(Browser, "Bynameascent1")->trigger();
        QCOMPARE(RowTexts(Browser), (QStringList{"beta.TXT", "delta.def", "sub_a.def"}));
        QCOMPARE(CountText(Browser), QStringLiteral("3 of 5 file(s)"));
        Child<QLineEdit>(Browser, "edFilter")->clear();
        QCOMPARE(RowTexts(Browser),
                 (QStringList{"Alpha.txt", "beta.TXT", "delta.def", "gamma.pcx", "sub_a.def"}));
        // "Make" writes the archive's order whatever the rows show.
        Child<QLineEdit>(Browser, "edFilter")->setText(QStringLiteral("gamma"));
        MakeAndWait(Browser);
        QCOMPARE(ArchiveContents(FArchive, TFileKind::fkData, *FFolder / "check/").size(), 5);
        QCOMPARE(RowTexts(Browser), QStringList{"gamma.pcx"});
        QCOMPARE(CountText(Browser), QStringLiteral("1 of 5 file(s)"));
    }

    // ---- changed entries ---------------------------------------------------------------

    // Another program rewrites a workspace file with the same size and puts its times
    // back: the mark shows once the browser looks again, on the workspace folder's change
    // or when its window is activated.
    void outsideEditMarks_data() {
        QTest::addColumn<bool>("ByActivation");
        QTest::newRow("folder watch") << false;
        QTest::newRow("activation") << true;
    }

    void outsideEditMarks() {
        QFETCH(bool, ByActivation);
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        QVERIFY(Browser);
        QCOMPARE(MarkedRows(Browser), QStringList());
        VerifyMarked(Browser, false);

        // The user goes to another window, which edits the file, and comes back.
        QWidget Other;
        if (ByActivation) {
            Other.show();
            QApplication::setActiveWindow(&Other);
        }
        RewriteKeepingTimes(WorkspaceFile(Browser, "gamma.pcx"), TBytes(50, 'G'));
        if (ByActivation) {
            QApplication::setActiveWindow(&Main()); // at once: no time for the folder's news
            QCOMPARE(MarkedRows(Browser), QStringList{"gamma.pcx"});
        } else {
            QTRY_COMPARE(MarkedRows(Browser), QStringList{"gamma.pcx"});
        }
        VerifyMarked(Browser, true);

        // "Make" takes the change into the archive and clears the marks.
        MakeAndWait(Browser);
        QCOMPARE(MarkedRows(Browser), QStringList());
        VerifyMarked(Browser, false);
        QVERIFY(ArchiveContents(FArchive, TFileKind::fkData, *FFolder / "check/")
                    .contains(QStringLiteral("gamma.pcx=") + QString(50, u'G')));
    }

    // The program's own edits mark too, and a deleted entry leaves the caption's mark
    // without a row to mark.
    void editsMark() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        QVERIFY(Browser);
        const std::string Source = FFolder->Write("new.txt", BytesOf("new"));
        AddEntryFromFile(*Browser->Archive(), Source, "new.txt");
        AddEntryFromFile(*Browser->Archive(), Source, "ALPHA.TXT"); // replaces Alpha.txt
        Browser->RefreshChangeMarks();
        QCOMPARE(MarkedRows(Browser), (QStringList{"Alpha.txt", "new.txt"}));
        QCOMPARE(CountText(Browser), QStringLiteral("6 file(s)"));
        VerifyMarked(Browser, true);

        MakeAndWait(Browser);
        VerifyMarked(Browser, false);
        DeleteEntries(*Browser->Archive(), {Browser->Archive()->GetEntry(2)});
        Browser->RefreshChangeMarks();
        QCOMPARE(RowTexts(Browser),
                 (QStringList{"Alpha.txt", "beta.TXT", "delta.def", "sub_a.def", "new.txt"}));
        QCOMPARE(MarkedRows(Browser), QStringList());
        VerifyMarked(Browser, true);
    }

    // A marked row draws a dot before its name and moves the name, its "packed" mark
    // following; the size keeps its place.
    void markedRowLayout() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        QVERIFY(Browser);
        const QFontMetrics Metrics(EntryList(Browser)->font());
        const QRect Rect(0, 0, 400, 18);
        const THMM3ArchiveEntry* Entry = Browser->EntryOfRow(1); // beta.TXT, packed
        const auto Layout = [&](bool Changed) {
            return TEntryRowPainter::LayoutRow(Metrics, EntryList(Browser)->palette(), Rect,
                                               QStringLiteral("beta.TXT"), Entry, false, 400,
                                               Changed);
        };
        const TRowLayout Plain = Layout(false);
        const TRowLayout Marked = Layout(true);
        QVERIFY(!Plain.ShowMark);
        QVERIFY(Marked.ShowMark);
        QVERIFY(Rect.contains(Marked.MarkRect));
        QVERIFY(Marked.MarkRect.right() < Marked.NameRect.left());
        QCOMPARE(Marked.NameRect.size(), Plain.NameRect.size()); // the name is not cut
        QCOMPARE(Marked.PackedRect.left() - Marked.NameRect.left(),
                 Plain.PackedRect.left() - Plain.NameRect.left());
        QCOMPARE(Marked.SizeRect, Plain.SizeRect);
        QCOMPARE(Marked.SizeText, Plain.SizeText);

        // Drawn: the dot's colour is in the row.
        RewriteKeepingTimes(WorkspaceFile(Browser, "beta.TXT"), TBytes(10, 'B'));
        Browser->RefreshChangeMarks();
        QImage Image(Rect.size(), QImage::Format_RGB32);
        {
            QPainter Canvas(&Image);
            Browser->ListBox1DrawItem(Canvas, 1, Rect, false);
        }
        const QPoint Centre = Marked.MarkRect.center();
        QCOMPARE(QColor(Image.pixel(Centre)), TEntryRowPainter::ChangedMarkColor());
    }

    // ---- closing ----------------------------------------------------------------------

    void closeAsks_data() {
        QTest::addColumn<TSaveChoice>("Choice");
        QTest::newRow("Make") << TSaveChoice::scSave;
        QTest::newRow("Discard") << TSaveChoice::scDiscard;
        QTest::newRow("Cancel") << TSaveChoice::scCancel;
    }

    void closeAsks() {
        QFETCH(TSaveChoice, Choice);
        TTestDialogs Dialogs;
        QPointer<TfrmMDIChildFiles> Browser = OpenBrowser();
        QVERIFY(Browser);
        const std::string Workspace = Browser->Archive()->WorkPath();
        const TBytes Before = ReadFileBytes(FArchive);
        WriteFileBytes(WorkspaceFile(Browser, "Alpha.txt"), BytesOf("edited"));

        Dialogs.SaveChoices = {Choice};
        Child<QAction>(&Main(), "FileClose1")->trigger();
        Settle();

        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QCOMPARE(Dialogs.SaveChangesRequests[0].Parent.data(), Browser.data());
        QVERIFY(Dialogs.SaveChangesRequests[0].Text.contains(QStringLiteral("\"data.lod\"")));
        QCOMPARE(Dialogs.SaveButtons, QStringList{"Make"});
        QCOMPARE(Dialogs.Errors.size(), 0);
        QCOMPARE(Browser.isNull(), Choice != TSaveChoice::scCancel);
        QCOMPARE(DirectoryExists(Workspace), Choice == TSaveChoice::scCancel);
        if (Choice == TSaveChoice::scDiscard || Choice == TSaveChoice::scCancel)
            QCOMPARE(ReadFileBytes(FArchive), Before);
        if (Choice == TSaveChoice::scSave)
            QCOMPARE(ArchiveContents(FArchive, TFileKind::fkData, *FFolder / "check/").first(),
                     QStringLiteral("Alpha.txt=edited"));
        if (Browser)
            VerifyMarked(Browser, true);
    }

    // Without changes, or once they are made, the window closes without a question.
    void unchangedClosesWithoutQuestion() {
        TTestDialogs Dialogs;
        QPointer<TfrmMDIChildFiles> Browser = OpenBrowser();
        QVERIFY(Browser);
        WriteFileBytes(WorkspaceFile(Browser, "Alpha.txt"), BytesOf("edited"));
        MakeAndWait(Browser);
        Child<QAction>(&Main(), "FileClose1")->trigger();
        Settle();
        QVERIFY(Browser.isNull());
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 0);
    }

    // A "Make" that fails keeps the window, with its changes, and shows why.
    void failedMakeKeepsWindow() {
        TTestDialogs Dialogs;
        QPointer<TfrmMDIChildFiles> Browser = OpenBrowser();
        QVERIFY(Browser);
        WriteFileBytes(WorkspaceFile(Browser, "Alpha.txt"), BytesOf("edited"));
        Browser->OnBeforeMake = [](QObject*) { throw std::runtime_error("not now"); };
        Dialogs.SaveChoices = {TSaveChoice::scSave};
        QVERIFY(!Browser->close());
        QCOMPARE(Dialogs.ErrorTexts(), QStringList{"not now"});
        QVERIFY(Browser);
        VerifyMarked(Browser, true);
    }

    // Exit asks each browser with changes, also those changed from outside that the
    // program has not looked at since; Cancel keeps the program.
    void frameCloseAsks() {
        TTestDialogs Dialogs;
        QPointer<TfrmMDIChildFiles> Browser = OpenBrowser();
        QVERIFY(Browser);
        // No event between the edit and the exit: the frame must look itself.
        RewriteKeepingTimes(WorkspaceFile(Browser, "delta.def"), TBytes(20, 'D'));
        Dialogs.SaveChoices = {TSaveChoice::scCancel};
        Child<QAction>(&Main(), "FileExit1")->trigger();
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QVERIFY(Main().isVisible());
        QVERIFY(Browser);

        Dialogs.SaveChoices = {TSaveChoice::scSave};
        Child<QAction>(&Main(), "FileExit1")->trigger();
        QTRY_VERIFY(!Main().isVisible()); // once the "Make" it asked for has made the archive
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 2);
        QVERIFY(ArchiveContents(FArchive, TFileKind::fkData, *FFolder / "check/")
                    .contains(QStringLiteral("delta.def=") + QString(20, u'D')));
    }

    // The system asks the program to end: a browser with changes asks first, once, also
    // when another request comes while it asks; the answer holds.
    void terminationAsks() {
        TEndWhileAsking Dialogs;
        CloseAtTerminationRequests(Main(), WatchTerminationRequests());
        QPointer<TfrmMDIChildFiles> Browser = OpenBrowser();
        QVERIFY(Browser);
        WriteFileBytes(WorkspaceFile(Browser, "Alpha.txt"), BytesOf("edited"));
        Dialogs.SaveChoices = {TSaveChoice::scSave, TSaveChoice::scSave};
        std::raise(SIGTERM);
        QTRY_VERIFY(!Main().isVisible());
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QCOMPARE(Dialogs.Errors.size(), 0);
        QCOMPARE(ArchiveContents(FArchive, TFileKind::fkData, *FFolder / "check/").first(),
                 QStringLiteral("Alpha.txt=edited"));
    }

    // ---- new archives -------------------------------------------------------------------

    void newArchive_data() {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<TFileKind>("Kind");
        QTest::addColumn<QString>("Extension");
        QTest::newRow("LOD") << "NewLod1" << TFileKind::fkData << "lod";
        QTest::newRow("SND") << "NewSnd1" << TFileKind::fkSound << "snd";
        QTest::newRow("VID") << "NewVid1" << TFileKind::fkVideo << "vid";
    }

    void newArchive() {
        QFETCH(QString, Command);
        QFETCH(TFileKind, Kind);
        QFETCH(QString, Extension);
        TTestDialogs Dialogs;
        auto* Menu = Child<QMenu>(&Main(), "FileNewArchive1");
        QVERIFY(Child<QMenu>(&Main(), "File1")->actions().contains(Menu->menuAction()));
        Child<QAction>(Menu, Command.toLatin1().constData())->trigger();
        QPointer<TfrmMDIChildFiles> Browser = ActiveBrowser();
        QVERIFY(Browser);
        QCOMPARE(Browser->windowTitle(), "Untitled." + Extension);
        QCOMPARE(CountText(Browser), QStringLiteral("0 file(s)"));
        QVERIFY(DirectoryExists(Browser->Archive()->WorkPath()));
        QVERIFY(!Browser->isWindowModified()); // nothing to lose yet

        const std::string Source = FFolder->Write("hello.wav", BytesOf("hello"));
        AddEntryFromFile(*Browser->Archive(), Source, "hello.wav");
        Browser->RefreshChangeMarks();
        QCOMPARE(MarkedRows(Browser), QStringList{"hello.wav"});
        QCOMPARE(ShownCaption(Browser), "Untitled." + Extension + " *");

        // Cancelled: nothing is written anywhere, and the next "Make" asks again.
        const std::vector<std::string> FolderBefore = FolderNames(FFolder->Path());
        MakeAndWait(Browser);
        QCOMPARE(Dialogs.SaveRequests.size(), 1);
        const TFileDialogOptions Options = Dialogs.SaveRequests[0];
        QCOMPARE(Options.FileName, "Untitled." + Extension);
        QVERIFY2(Options.Filter.endsWith(" (*." + Extension + ")"), qPrintable(Options.Filter));
        QCOMPARE(Options.DefaultSuffix, Extension);
        QCOMPARE(FolderNames(FFolder->Path()), FolderBefore);
        QVERIFY(Browser->isWindowModified());

        // A name of another kind is refused: opened again, it would be read as that kind.
        Dialogs.SaveAnswers = {QString::fromStdString(*FFolder / "wrong.pcx")};
        MakeAndWait(Browser);
        QCOMPARE(Dialogs.Errors.size(), 1);
        QCOMPARE(FolderNames(FFolder->Path()), FolderBefore);

        const std::string Target = *FFolder / ("made." + Extension.toStdString());
        Dialogs.SaveAnswers = {QString::fromStdString(Target)};
        MakeAndWait(Browser);
        QCOMPARE(Dialogs.SaveRequests.size(), 3);
        QCOMPARE(ArchiveContents(Target, Kind, *FFolder / "check/"),
                 QStringList{"hello.wav=hello"});
        QCOMPARE(Browser->FileName(), Target);
        QCOMPARE(ShownCaption(Browser), "made." + Extension);

        // From now on the window is the file's: "Make" writes it without asking.
        WriteFileBytes(WorkspaceFile(Browser, "hello.wav"), BytesOf("again"));
        MakeAndWait(Browser);
        QCOMPARE(Dialogs.SaveRequests.size(), 3);
        QCOMPARE(ArchiveContents(Target, Kind, *FFolder / "check/"),
                 QStringList{"hello.wav=again"});
        QCOMPARE(Dialogs.Errors.size(), 1);
    }

    // The name of an archive open in another window is refused: each window's "Make"
    // would undo the other's edits.
    void newArchiveRefusesOpenFile() {
        TTestDialogs Dialogs;
        QVERIFY(OpenBrowser());
        const TBytes Before = ReadFileBytes(FArchive);
        Child<QAction>(&Main(), "NewLod1")->trigger();
        TfrmMDIChildFiles* Browser = ActiveBrowser();
        QVERIFY(Browser);
        Dialogs.SaveAnswers = {QString::fromStdString(FArchive)};
        MakeAndWait(Browser);
        QCOMPARE(Dialogs.Errors.size(), 1);
        QVERIFY2(Dialogs.Errors[0].Text.contains(QStringLiteral("open in another window")),
                 qPrintable(Dialogs.Errors[0].Text));
        QCOMPARE(ReadFileBytes(FArchive), Before);
        QVERIFY(Browser->FileName().empty());
    }

    // Closing a new archive with entries asks too; "Make" there asks for the name, and
    // cancelling that keeps the window.
    void newArchiveCloseAsksForName() {
        TTestDialogs Dialogs;
        Child<QAction>(&Main(), "NewLod1")->trigger();
        QPointer<TfrmMDIChildFiles> Browser = ActiveBrowser();
        QVERIFY(Browser);
        AddEntryFromFile(*Browser->Archive(), FFolder->Write("a.txt", BytesOf("a")), "a.txt");
        Dialogs.SaveChoices = {TSaveChoice::scSave};
        Child<QAction>(&Main(), "FileClose1")->trigger();
        Settle();
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QCOMPARE(Dialogs.SaveRequests.size(), 1);
        QVERIFY(Browser);

        const std::string Target = *FFolder / "closing.lod";
        Dialogs.SaveChoices = {TSaveChoice::scSave};
        Dialogs.SaveAnswers = {QString::fromStdString(Target)};
        Child<QAction>(&Main(), "FileClose1")->trigger();
        Settle();
        QVERIFY(Browser.isNull());
        QCOMPARE(ArchiveContents(Target, TFileKind::fkData, *FFolder / "check/"),
                 QStringList{"a.txt=a"});
    }
};

QTEST_MAIN(TBrowserStateTest)
#include "tst_BrowserState.moc"

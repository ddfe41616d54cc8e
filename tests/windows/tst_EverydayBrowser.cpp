// The archive browser in everyday use: a failed open leaves no window, entry windows are
// captioned with the archive and the entry, the list says "Loading..." while it loads,
// "Make" names the entries whose workspace files are gone, damaged and changed entries
// say so, the column titles sort, and filters and sorts keep the selection.
#include "ArchiveImages.h"
#include "Bands.h"
#include "BmpTestImages.h"
#include "BrowserRows.h"
#include "Find.h"
#include "Jobs.h"
#include "PCXTestImages.h"
#include "PngTestImages.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "model/archives/DataFile.h"
#include "platform/FileSystem.h"
#include "windows/browser/EntryRowPainter.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/browser/preview/PreviewPane.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/ufrmChildWindow.h"
#include "windows/frame/ufrmMain.h"
#include "windows/shared/Settings.h"
#include "windows/shared/ZoomView.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

// Archive order; sizes differ so that every order is one order.
const std::vector<TLodEntry> kEntries = {{"delta.txt", TBytes(30, 'd')},
                                         {"alpha.txt", TBytes(10, 'a'), true},
                                         {"charlie.txt", TBytes(50, 'c')},
                                         {"bravo.txt", TBytes(20, 'b')}};

TEntryListModel* Rows(const TfrmMDIChildFiles* Browser) {
    return qobject_cast<TEntryListModel*>(EntryList(Browser)->model());
}

QStringList SelectedTexts(const TfrmMDIChildFiles* Browser) {
    QStringList Texts;
    for (const QModelIndex& Row : EntryList(Browser)->selectionModel()->selectedRows())
        Texts.append(Row.data().toString());
    Texts.sort();
    return Texts;
}

int RowOf(const TfrmMDIChildFiles* Browser, const QString& Name) {
    return static_cast<int>(RowTexts(Browser).indexOf(Name));
}

// Clicks the column header at the title Name.
void ClickTitle(TfrmMDIChildFiles* Browser, const char* Name) {
    auto* Header = Child<QWidget>(Browser, "Panel1");
    const QLabel* Title = Child<QLabel>(Browser, Name);
    QTest::mouseClick(Header, Qt::LeftButton, {}, Title->geometry().center());
}

} // namespace

class TEverydayBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    std::unique_ptr<TfrmMain> FMain;

    TfrmMain& Main() {
        if (!FMain) {
            ForceDirectories(*FFolder / "bin/");
            FMain = std::make_unique<TfrmMain>(*FFolder / "bin/varnholt");
            FMain->resize(900, 700);
            FMain->show();
        }
        return *FMain;
    }

    QList<QMdiSubWindow*> Windows() {
        return Child<QMdiArea>(&Main(), "MDIClient")->subWindowList();
    }

    TfrmMDIChildFiles* Open(const std::string& Name, const std::vector<TLodEntry>& Entries) {
        const std::string File = FFolder->Write(Name, BuildLod(Entries, TBytes{200, 0, 0, 0}));
        Main().OpenFileByName(File);
        WaitForJobs(&Main());
        QMdiSubWindow* Active = Child<QMdiArea>(&Main(), "MDIClient")->currentSubWindow();
        return Active ? qobject_cast<TfrmMDIChildFiles*>(Active->widget()) : nullptr;
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() {
        FMain.reset();
        FFolder.reset();
    }

    void failedOpenLeavesNoWindow_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QByteArray>("Content"); // "-": no such file
        QTest::newRow("not an archive") << "x.lod" << QByteArray("not an archive at all");
        QTest::newRow("empty archive file") << "e.lod" << QByteArray();
        QTest::newRow("missing archive") << "gone.lod" << QByteArray("-");
        QTest::newRow("missing image") << "gone.pcx" << QByteArray("-");
        QTest::newRow("missing high scores") << "hiscore.dat" << QByteArray("-");
    }

    void failedOpenLeavesNoWindow() {
        QFETCH(QString, Name);
        QFETCH(QByteArray, Content);
        TTestDialogs Dialogs;
        const std::string File = *FFolder / Name.toStdString();
        if (Content != "-")
            WriteFileBytes(File, TBytes(Content.begin(), Content.end()));
        Open("other.lod", kEntries); // a window that stays
        QCOMPARE(Windows().size(), 1);

        QString Raised;
        try {
            Main().OpenFileByName(File);
            WaitForJobs(&Main());
        } catch (const std::exception& Error) {
            Raised = QString::fromLocal8Bit(Error.what());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An archive loads as a job: its failure is shown by the error display.
        if (Raised.isEmpty() && !Dialogs.Errors.isEmpty())
            Raised = Dialogs.Errors.first().Text;

        QVERIFY2(!Raised.isEmpty(), "the failure is told");
        QCOMPARE(Windows().size(), 1);
        QVERIFY(qobject_cast<TfrmMDIChildFiles*>(Windows()[0]->widget()) != nullptr);
        // The failed archive's workspace went with its window; the other one's stays.
        auto* Survivor = qobject_cast<TfrmMDIChildFiles*>(Windows()[0]->widget());
        QVERIFY(DirectoryExists(Survivor->Archive()->WorkPath()));
        int Workspaces = 0;
        for (const std::string& Item : FolderNames(Main().TempPath))
            Workspaces += DirectoryExists(Main().TempPath + Item) ? 1 : 0;
        QCOMPARE(Workspaces, 1);
    }

    // An entry window is captioned "archive: ENTRY", marked "name *" while modified, and
    // its question names it so.
    void entryWindowCaption() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("Bitmap.LOD", kEntries);
        SelectRow(Browser, RowOf(Browser, "charlie.txt"));
        QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        auto* Text = qobject_cast<TfrmMDIChild*>(
            Child<QMdiArea>(&Main(), "MDIClient")->currentSubWindow()->widget());
        QVERIFY(Text != nullptr);
        QCOMPARE(ShownCaption(Text), QStringLiteral("bitmap.lod: charlie.txt"));
        // Opened inside the frame's visible area, caption and bottom edge on screen.
        auto* Area = Child<QMdiArea>(&Main(), "MDIClient");
        QVERIFY(Area->viewport()->rect().contains(Text->parentWidget()->geometry()));

        QTest::keyClicks(Child<QPlainTextEdit>(Text, "Memo1"), "more");
        QCOMPARE(ShownCaption(Text), QStringLiteral("bitmap.lod: charlie.txt *"));
        QVERIFY(!Text->CloseQuery()); // cancelled
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QVERIFY2(Dialogs.SaveChangesRequests[0].Text.contains(
                     QStringLiteral("\"bitmap.lod: charlie.txt\"")),
                 qPrintable(Dialogs.SaveChangesRequests[0].Text));

        // The browser's own mark reads the same.
        WriteFileBytes(Browser->Archive()->WorkPath() + "bravo.txt", BytesOf("new"));
        Browser->RefreshChangeMarks();
        QCOMPARE(ShownCaption(Browser), QStringLiteral("bitmap.lod *"));
    }

    // While an archive loads, the list is empty and says "Loading...", also when it showed
    // another archive before; the count never shows the column's title.
    void loadingState() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("first.lod", kEntries);
        QCOMPARE(RowCount(Browser), 4);
        const std::string Second =
            FFolder->Write("second.lod", BuildLod(kEntries, TBytes{200, 0, 0, 0}));
        int SeenRows = -1;
        bool SeenLoading = false;
        QString SeenCount;
        // The progress window lets events through while the archive is read.
        QTimer::singleShot(0, Browser, [&] {
            SeenRows = RowCount(Browser);
            SeenLoading = Child<QLabel>(Browser, "lbLoading")->isVisible();
            SeenCount = Child<QLabel>(Browser, "lbCount")->text();
        });
        LoadAndWait(Browser, Second);

        QCOMPARE(SeenRows, 0);
        QVERIFY(SeenLoading);
        QCOMPARE(SeenCount, QStringLiteral("Loading..."));
        QVERIFY(!Child<QLabel>(Browser, "lbLoading")->isVisible());
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QStringLiteral("4 file(s)"));
    }

    // A "Make" that misses a workspace file names the entry in plain words and the list
    // marks it missing; the archive file stays as it was.
    void makeWithMissingFile() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("data.lod", kEntries);
        const TBytes Before = ReadFileBytes(Browser->FileName());
        QVERIFY(DeleteFile(Browser->Archive()->WorkPath() + "charlie.txt"));

        MakeAndWait(Browser);

        QCOMPARE(Dialogs.Errors.size(), 1);
        const QString Message = Dialogs.Errors[0].Text;
        QVERIFY2(Message.contains(QStringLiteral("\"charlie.txt\"")), qPrintable(Message));
        QVERIFY2(Message.contains(QStringLiteral("workspace")), qPrintable(Message));
        QVERIFY2(!Message.contains(QString::fromStdString(Browser->Archive()->WorkPath())),
                 qPrintable(Message)); // no temporary path
        QCOMPARE(ReadFileBytes(Browser->FileName()), Before);
        const int Row = RowOf(Browser, "charlie.txt");
        QCOMPARE(Rows(Browser)->RowNote(Row).Word, QStringLiteral("missing"));
        QVERIFY(RowAt(Browser, Row).data(Qt::ToolTipRole).toString().contains("gone"));
        QCOMPARE(Rows(Browser)->RowNote(RowOf(Browser, "delta.txt")).Word, QString());
    }

    // Entries whose data the load found cut off carry the word and the reason; a "Make"
    // makes them whole.
    void damagedEntries() {
        TTestDialogs Dialogs;
        TBytes Lod = BuildLod({{"whole.txt", TBytes(10, 'w')}, {"cut.txt", TBytes(40, 'c')}},
                              TBytes{200, 0, 0, 0});
        Lod.resize(Lod.size() - 15); // the last entry's data runs past the end
        const std::string File = FFolder->Write("cut.lod", Lod);
        Main().OpenFileByName(File);
        WaitForJobs(&Main());
        auto* Browser = qobject_cast<TfrmMDIChildFiles*>(
            Child<QMdiArea>(&Main(), "MDIClient")->currentSubWindow()->widget());
        QVERIFY(Browser != nullptr);
        const int Cut = RowOf(Browser, "cut.txt");
        QCOMPARE(Rows(Browser)->RowNote(Cut).Word, QStringLiteral("damaged"));
        const QString Tip = RowAt(Browser, Cut).data(Qt::ToolTipRole).toString();
        QVERIFY2(Tip.contains(QStringLiteral("15 of its 40 bytes")), qPrintable(Tip));
        QCOMPARE(Rows(Browser)->RowNote(RowOf(Browser, "whole.txt")).Word, QString());

        Dialogs.Confirms = {true}; // replace the damaged archive
        MakeAndWait(Browser);
        QCOMPARE(Rows(Browser)->RowNote(RowOf(Browser, "cut.txt")).Word, QString());
    }

    // Of two entries of one name, the workspace holds the later one's file: the earlier one
    // is marked as kept, cannot be opened, and a Make after another edit keeps both as the
    // archive held them.
    void duplicateNamesKept() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("dup.lod", {{"x.txt", TBytes(7, '1')},
                                                      {"other.txt", TBytes(5, 'o')},
                                                      {"x.txt", TBytes(9, '2'), true}});
        QVERIFY(Browser != nullptr);
        const TfrmMDIChildFiles* Shown = Browser;
        QCOMPARE(Rows(Shown)->RowNote(0).Word, QStringLiteral("kept"));
        QCOMPARE(Rows(Shown)->RowNote(2).Word, QString());
        QVERIFY(RowAt(Browser, 0).data(Qt::ToolTipRole).toString().contains("same name"));
        QCOMPARE(Browser->Archive()->WorkspaceFileOf(*Browser->EntryOfRow(0)), std::string());

        WriteFileBytes(Browser->Archive()->WorkPath() + "other.txt", TBytes(6, 'n'));
        Browser->RefreshChangeMarks();
        MakeAndWait(Browser);
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());

        THMM3DataFile Made;
        Made.ReadDirectoryFromFile(Browser->FileName());
        const std::string Folder = *FFolder / "out/";
        Made.UnpackToFolder(Browser->FileName(), Folder, [](const THMM3ArchiveEntry& Entry) {
            return Entry.NameText() == "x.txt" && Entry.Size == 7;
        });
        QCOMPARE(ReadFileBytes(Folder + "x.txt"), TBytes(7, '1'));
        QCOMPARE(Made.Count(), 3);
        QCOMPARE(Made.GetEntry(2)->Size, 9);
    }

    // A changed entry shows the size of its file now, and its tool tip tells it changed.
    void changedEntryShowsSizeNow() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("data.lod", kEntries);
        WriteFileBytes(Browser->Archive()->WorkPath() + "alpha.txt", TBytes(1234, 'x'));
        Browser->RefreshChangeMarks();
        const int Row = RowOf(Browser, "alpha.txt");
        QCOMPARE(Rows(Browser)->RowNote(Row).CurrentSize, 1234);
        const TRowLayout Layout = TEntryRowPainter::LayoutRow(
            EntryList(Browser)->fontMetrics(), EntryList(Browser)->palette(), QRect(0, 0, 400, 18),
            QStringLiteral("alpha.txt"), Browser->EntryOfRow(Row), false, 400, true,
            &Rows(Browser)->RowNote(Row));
        QCOMPARE(Layout.SizeText, QStringLiteral("1 234"));
        const QString Tip = RowAt(Browser, Row).data(Qt::ToolTipRole).toString();
        QVERIFY2(Tip.startsWith(QStringLiteral("Changed: 1234 bytes")), qPrintable(Tip));
        QVERIFY2(!Tip.contains(QStringLiteral("into")), qPrintable(Tip)); // no old packed size
    }

    // The column titles sort, a second click reverses; the arrow and the menu's check mark
    // follow the order, whichever way it was chosen.
    void headerSorts() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("data.lod", kEntries);
        const struct {
            const char* Title;
            QStringList Rows;
            const char* Checked;
            QString Name;
            QString Size;
        } Steps[] = {
            {"Label1",
             {"alpha.txt", "bravo.txt", "charlie.txt", "delta.txt"},
             "Bynameascent1",
             QStringLiteral("File name \u25B2"),
             QStringLiteral("Size, bytes")},
            {"Label1",
             {"delta.txt", "charlie.txt", "bravo.txt", "alpha.txt"},
             "ByFileNameDescent1",
             QStringLiteral("File name \u25BC"),
             QStringLiteral("Size, bytes")},
            {"lbSize",
             {"alpha.txt", "bravo.txt", "delta.txt", "charlie.txt"},
             "byfilenameascent1",
             QStringLiteral("File name"),
             QStringLiteral("Size, bytes \u25B2")},
            {"lbSize",
             {"charlie.txt", "delta.txt", "bravo.txt", "alpha.txt"},
             "byfilenamedescent2",
             QStringLiteral("File name"),
             QStringLiteral("Size, bytes \u25BC")},
        };
        for (const auto& Step : Steps) {
            ClickTitle(Browser, Step.Title);
            QCOMPARE(RowTexts(Browser), Step.Rows);
            QCOMPARE(Child<QLabel>(Browser, "Label1")->text(), Step.Name);
            QCOMPARE(Child<QLabel>(Browser, "lbSize")->text(), Step.Size);
            for (const char* Item :
                 {"Bynameascent1", "ByFileNameDescent1", "byfilenameascent1", "byfilenamedescent2"})
                QCOMPARE(Child<QAction>(Browser, Item)->isChecked(),
                         qstrcmp(Item, Step.Checked) == 0);
        }
        // The menu sorts too and moves the arrow.
        Child<QAction>(Browser, "Bynameascent1")->trigger();
        QCOMPARE(RowTexts(Browser).first(), QStringLiteral("alpha.txt"));
        QVERIFY(Child<QAction>(Browser, "Bynameascent1")->isChecked());
        QVERIFY(!Child<QAction>(Browser, "byfilenamedescent2")->isChecked());
        QCOMPARE(Child<QLabel>(Browser, "lbSize")->text(), QStringLiteral("Size, bytes"));
    }

    // Added entries take their places in the order the rows are sorted in.
    void addedEntriesInOrder() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("data.lod", kEntries);
        ClickTitle(Browser, "Label1");
        const std::string Added = FFolder->Write("bob.txt", BytesOf("bob"));
        Dialogs.OpenFilesAnswers = {{QString::fromStdString(Added)}};
        Child<QAction>(Browser, "AddFiles1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(RowTexts(Browser),
                 (QStringList{"alpha.txt", "bob.txt", "bravo.txt", "charlie.txt", "delta.txt"}));
        QCOMPARE(SelectedTexts(Browser), QStringList{"bob.txt"});
    }

    // A filter, typed or cleared, keeps the selected entries that it shows and the current
    // row in view.
    void filterKeepsSelection() {
        TTestDialogs Dialogs;
        std::vector<TLodEntry> Many;
        for (int i = 0; i < 300; ++i)
            Many.push_back({QStringLiteral("e%1.txt").arg(i, 3, 10, QLatin1Char('0')).toStdString(),
                            BytesOf("x")});
        TfrmMDIChildFiles* Browser = Open("many.lod", Many);
        QListView* List = EntryList(Browser);
        SelectRow(Browser, 250);
        auto* Filter = Child<QLineEdit>(Browser, "edFilter");

        Filter->setText(QStringLiteral("e2"));
        QCOMPARE(SelectedTexts(Browser), QStringList{"e250.txt"});
        QCOMPARE(List->currentIndex().data().toString(), QStringLiteral("e250.txt"));
        Filter->clear();
        QCOMPARE(RowCount(Browser), 300);
        QCOMPARE(SelectedTexts(Browser), QStringList{"e250.txt"});
        QCOMPARE(List->currentIndex().row(), 250);
        QVERIFY(List->viewport()->rect().intersects(List->visualRect(List->currentIndex())));
    }

    // The question names the entry, or the count of several.
    void deleteQuestion() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("data.lod", kEntries);
        SelectRow(Browser, RowOf(Browser, "bravo.txt"));
        Child<QAction>(Browser, "Delete1")->trigger();
        WaitForJob(Browser);
        EntryList(Browser)->selectAll();
        Child<QAction>(Browser, "Delete1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Dialogs.ConfirmRequests.size(), 2);
        QCOMPARE(Dialogs.ConfirmRequests[0].Text,
                 QStringLiteral("Delete the entry \"bravo.txt\" from the archive?"));
        QCOMPARE(Dialogs.ConfirmRequests[1].Text,
                 QStringLiteral("Delete the 4 selected entries from the archive?"));
        QCOMPARE(RowCount(Browser), 4); // both answered No
    }

    // The preview pane shows the selected entry's file anew once it changed on disk.
    void previewFollowsFile() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("data.lod", kEntries);
        auto* Preview = Child<QPushButton>(Browser, "sbtnPreview");
        if (!Preview->isChecked())
            Preview->click();
        SelectRow(Browser, RowOf(Browser, "bravo.txt"));
        auto* Text = Child<QPlainTextEdit>(Browser, "memPreviewText");
        QVERIFY(Text->toPlainText().startsWith(QStringLiteral("bbbb")));
        WriteFileBytes(Browser->Archive()->WorkPath() + "bravo.txt", BytesOf("written anew"));
        Browser->RefreshChangeMarks(); // as the workspace watch does
        QCOMPARE(Text->toPlainText(), QStringLiteral("written anew"));
    }
    // Every command that ends says so in the status bar; a message of another window goes
    // once that one is no longer active.
    void statusMessages() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = Open("data.lod", kEntries);
        auto* Status = Child<QStatusBar>(&Main(), "StatusBar");
        const std::string Added = FFolder->Write("bob.txt", BytesOf("bob"));
        Dialogs.OpenFilesAnswers = {{QString::fromStdString(Added)}};
        Child<QAction>(Browser, "AddFiles1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Status->currentMessage(), QStringLiteral("Added 1 of 1 files"));
        SelectRow(Browser, RowOf(Browser, "bob.txt"));
        Dialogs.Confirms = {true};
        Child<QAction>(Browser, "Delete1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Status->currentMessage(), QStringLiteral("Deleted the entry \"bob.txt\""));

        Open("other.lod", kEntries);
        QCOMPARE(Status->currentMessage(), QString());
    }

    // Extract and Extract as images say in the frame's status bar that they are done.
    void extractSaysItIsDone() {
        TTestDialogs Dialogs;
        const TBytes Face = PCX8(2, 2, {0, 1, 2, 3}, RampPalette());
        TfrmMDIChildFiles* Browser =
            Open("images.lod", {{"face.pcx", Face}, {"notes.txt", BytesOf("notes")}});
        auto* Status = Child<QStatusBar>(&Main(), "StatusBar");
        const QString Plain = QString::fromStdString(*FFolder / "plain");
        const QString Images = QString::fromStdString(*FFolder / "images");
        QVERIFY(QDir().mkpath(Plain) && QDir().mkpath(Images));
        SelectRow(Browser, RowOf(Browser, "notes.txt"));
        Dialogs.FolderAnswers = {Plain};
        Child<QAction>(Browser, "ExtractSelected1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Status->currentMessage(),
                 QStringLiteral("Extracted 1 of 1 entries to %1").arg(Plain));
        QVERIFY(QFileInfo::exists(Plain + QStringLiteral("/notes.txt")));

        SelectRow(Browser, RowOf(Browser, "face.pcx"));
        Dialogs.FolderAnswers = {Images};
        Child<QAction>(Browser, "ExtractAsImages1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Status->currentMessage(),
                 QStringLiteral("Extracted 1 of 1 entries as images to %1").arg(Images));
        QVERIFY(QFileInfo::exists(Images + QStringLiteral("/face.png")));
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
    }

    // Cascade: the active window comes last, on top, and every caption stays in view.
    void cascade() {
        TTestDialogs Dialogs;
        Open("a.lod", kEntries);
        TfrmMDIChildFiles* Second = Open("b.lod", kEntries);
        Open("c.lod", kEntries);
        auto* Area = Child<QMdiArea>(&Main(), "MDIClient");
        Area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Second->parentWidget()));
        Child<QAction>(&Main(), "WindowCascade1")->trigger();
        const QList<QMdiSubWindow*> Stack = Area->subWindowList(QMdiArea::StackingOrder);
        QCOMPARE(Stack.last()->widget(), Second);
        QCOMPARE(Area->activeSubWindow()->widget(), Second);
        int Top = -1;
        for (QMdiSubWindow* Window : Stack) {
            QVERIFY(Window->y() > Top); // each caption below the one before
            Top = Window->y();
            QVERIFY(Area->viewport()->rect().contains(Window->geometry().topLeft()));
        }
    }

    // A new archive joins Open Recent once its first "Make" saved it.
    void newArchiveInRecent() {
        TTestDialogs Dialogs;
        Child<QAction>(&Main(), "NewLod1")->trigger();
        const QString Saved = QString::fromStdString(*FFolder / "fresh.lod");
        Dialogs.SaveAnswers = {Saved};
        auto* Browser = qobject_cast<TfrmMDIChildFiles*>(
            Child<QMdiArea>(&Main(), "MDIClient")->currentSubWindow()->widget());
        MakeAndWait(Browser);
        QVERIFY(PathExists(Saved.toStdString()));
        const QList<QAction*> Items = Child<QMenu>(&Main(), "FileOpenRecentItem")->actions();
        QVERIFY(!Items.isEmpty());
        QVERIFY2(Items.first()->text().contains(QStringLiteral("fresh.lod")),
                 qPrintable(Items.first()->text()));
    }
    // PNG and BMP files open from disk in the image window; even a picture of 4 x 3 pixels
    // gets a window whose tool bar and status line are whole and on screen.
    void pictureFilesOpen_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<QString>("Status");
        QTest::addColumn<int>("Zoom"); // the zoom chosen last in an image window
        TPngSpec Tiny;
        Tiny.Width = 4;
        Tiny.Height = 3;
        Tiny.Palette = {0x000000, 0xFFFFFF};
        Tiny.Samples.assign(12, 1);
        const TBytes Png = PngBytes(Tiny);
        const TBytes Pcx = PCX8(4, 3, TBytes(12, 7), RampPalette());
        const TBytes Bitmap = Bmp(24, 1200, 900, {}, [](int x, int y) { return uint32_t(x ^ y); });
        QTest::newRow("4 x 3 PNG")
            << "tiny.png"
            << QByteArray(reinterpret_cast<const char*>(Png.data()), qsizetype(Png.size()))
            << "4x3 8 bits" << 1;
        QTest::newRow("4 x 3 PCX")
            << "tiny.pcx"
            << QByteArray(reinterpret_cast<const char*>(Pcx.data()), qsizetype(Pcx.size()))
            << "4x3 8 bits" << 4;
        QTest::newRow("BMP") << "Shot.BMP"
                             << QByteArray(reinterpret_cast<const char*>(Bitmap.data()),
                                           qsizetype(Bitmap.size()))
                             << "1200x900 24 bits" << 4;
    }
    void pictureFilesOpen() {
        QFETCH(QString, Name);
        QFETCH(QByteArray, Content);
        QFETCH(QString, Status);
        QFETCH(int, Zoom);
        TTestDialogs Dialogs;
        SetImageZoom(Zoom);
        const auto ZoomBack = qScopeGuard([] { SetImageZoom(1); });
        const std::string Path =
            FFolder->Write(Name.toStdString(), TBytes(Content.begin(), Content.end()));
        Main().OpenFileByName(Path);
        WaitForJobs(&Main());
        QCOMPARE(Dialogs.Messages.size(), 0); // no "Not implement"
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        auto* Area = Child<QMdiArea>(&Main(), "MDIClient");
        QMdiSubWindow* Sub = Area->currentSubWindow();
        QVERIFY(Sub != nullptr);
        QWidget* Window = Sub->widget();
        QCOMPARE(Window->objectName(), QStringLiteral("frmChildPCXImage"));
        QCOMPARE(ShownCaption(Window), Name.toLower());
        QVERIFY(Area->viewport()->rect().contains(Sub->geometry()));
        auto* StatusBar = Child<QStatusBar>(Window, "StatusBar1");
        QCOMPARE(StatusBar->currentMessage(), Status);
        // Tool bar, picture and status line one below the other, each whole.
        QCOMPARE(BandsProblem(Window, {Child<QWidget>(Window, "pnlTools"),
                                       Child<QWidget>(Window, "ScrollBox1"), StatusBar}),
                 QString());
        QVERIFY(StatusBar->fontMetrics().height() <= StatusBar->contentsRect().height());
        QVERIFY(StatusBar->fontMetrics().horizontalAdvance(Status) < StatusBar->width());
        QVERIFY(Sub->contentsRect().contains(Window->geometry()));
        // The remembered zoom, in a window no larger than the frame shows.
        QCOMPARE(ChosenZoom(Child<QComboBox>(Window, "cbZoom")), Zoom);
    }

    // Text and DEF files open from disk in their windows; one that fails leaves none.
    void textAndSpriteFilesOpen() {
        TTestDialogs Dialogs;
        const std::string Notes = FFolder->Write("Notes.TXT", BytesOf("line one\r\nline two"));
        Main().OpenFileByName(Notes);
        WaitForJobs(&Main());
        auto* Text = qobject_cast<TfrmMDIChild*>(
            Child<QMdiArea>(&Main(), "MDIClient")->currentSubWindow()->widget());
        QVERIFY(Text != nullptr);
        QCOMPARE(ShownCaption(Text), QStringLiteral("notes.txt"));
        QCOMPARE(Child<QPlainTextEdit>(Text, "Memo1")->toPlainText(),
                 QStringLiteral("line one\nline two"));

        const std::string Sprite = FFolder->Write("broken.def", BytesOf("no sprite"));
        QString Raised;
        try {
            Main().OpenFileByName(Sprite);
            WaitForJobs(&Main());
        } catch (const std::exception& Error) {
            Raised = QString::fromLocal8Bit(Error.what());
        }
        QVERIFY2(Raised.contains(QStringLiteral("DEF")), qPrintable(Raised));
        QCOMPARE(Windows().size(), 1);
        QCOMPARE(Dialogs.Messages.size(), 0); // no "Not implement"
    }
};

QTEST_MAIN(TEverydayBrowserTest)
#include "tst_EverydayBrowser.moc"

// The windows of an archive's entries stay in step with the browser that shows the archive:
// they are asked before it at the program's end, its close and its "Make" ask about them, they
// follow a rename and go with a deleted entry or a discarded workspace, their file dialogs
// start in the user's folders, and they notice when another program changes their file; the
// browser notices files written in place.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "Find.h"
#include "Jobs.h"
#include "PCXTestImages.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "model/archives/DataFile.h"
#include "platform/FileSystem.h"
#include "platform/TerminationRequest.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/ufrmChildPCXImage.h"
#include "windows/files/ufrmChildWindow.h"
#include "windows/frame/TerminationClose.h"
#include "windows/frame/ufrmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <fstream>
#include <memory>

using namespace varnholt;
using namespace varnholt::test;

Q_DECLARE_METATYPE(varnholt::TSaveChoice)

namespace {

const TBytes kFace = PCX24(2, 1, {{1, 2, 3}, {4, 5, 6}});

void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Appends Text to the file Path in place, as ">>" does: no new file, no new times set.
void AppendInPlace(const std::string& Path, const std::string& Text) {
    std::ofstream File(Path, std::ios::binary | std::ios::app);
    File << Text;
}

// Types Text at the end of the memo, after a new line.
void TypeLine(TfrmMDIChild* Window, const QString& Text) {
    auto* Memo = Child<QPlainTextEdit>(Window, "Memo1");
    Memo->moveCursor(QTextCursor::End);
    Memo->insertPlainText(QStringLiteral("\n") + Text);
}

QString MemoText(TfrmMDIChild* Window) {
    return Child<QPlainTextEdit>(Window, "Memo1")->toPlainText();
}

// Tells Window it was activated, as coming back to it from another program does.
void Activate(QWidget* Window) {
    QEvent Event(QEvent::WindowActivate);
    QApplication::sendEvent(Window, &Event);
}

} // namespace

class TEntryWindowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    std::unique_ptr<TfrmMain> FMain;
    std::string FArchive;

    TfrmMain& Main() {
        if (!FMain) {
            ForceDirectories(*FFolder / "bin/");
            FMain = std::make_unique<TfrmMain>(*FFolder / "bin/varnholt");
            FMain->resize(1000, 800);
            FMain->show();
        }
        return *FMain;
    }
    QMdiArea* Area() { return Child<QMdiArea>(&Main(), "MDIClient"); }
    QWidget* Active() { return Area()->currentSubWindow()->widget(); }

    // Opens data.lod (readme.txt, face.pcx, other.txt) in a browser, as the user does.
    TfrmMDIChildFiles* OpenBrowser() {
        FArchive = FFolder->Write("data.lod", BuildLod({{"readme.txt", BytesOf("Hello\r\n")},
                                                        {"face.pcx", kFace},
                                                        {"other.txt", BytesOf("other\r\n")}},
                                                       TBytes{200, 0, 0, 0}));
        Main().OpenFileByName(FArchive);
        WaitForJobs(&Main());
        return qobject_cast<TfrmMDIChildFiles*>(Active());
    }

    // Opens the browser's entry of row Row (Enter on it); returns its window.
    QWidget* OpenEntry(TfrmMDIChildFiles* Browser, int Row) {
        Area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Browser->parentWidget()));
        SelectRow(Browser, Row);
        QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        return Active();
    }

    // The entries of the archive file as "name=content".
    QStringList ArchiveContents() {
        auto Archive = THMM3DataFile::Create();
        Archive->TempPath = *FFolder / "check/";
        Archive->LoadFromFile(FArchive);
        QStringList Contents;
        for (int i = 0; i < Archive->Count(); ++i) {
            const std::string Name = Archive->GetEntry(i)->NameText();
            const TBytes Data = ReadFileBytes(Archive->WorkPath() + Name);
            Contents.append(
                QString::fromLatin1(Name + "=" + std::string(Data.begin(), Data.end())));
        }
        return Contents;
    }

    static void CloseBrowser(TfrmMDIChildFiles* Browser) {
        qobject_cast<QMdiSubWindow*>(Browser->parentWidget())->close();
        WaitForAllJobs(); // a "Make" the close asked for, then the close
        Settle();
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() {
        FMain.reset();
        FFolder.reset();
    }

    // ---- the program's end -------------------------------------------------------------

    // The entry window is asked before its browser, so that its Save reaches the workspace
    // before the browser's "Make"; without that the edit was lost.
    void exitAsksEntryWindowsFirst_data() {
        QTest::addColumn<bool>("Termination"); // the system asks the program to end
        QTest::newRow("File > Exit") << false;
        QTest::newRow("termination") << true;
    }

    void exitAsksEntryWindowsFirst() {
        QFETCH(bool, Termination);
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        auto* Image = qobject_cast<TfrmChildPCXImage*>(OpenEntry(Browser, 1));
        QVERIFY(Image);
        Child<QPushButton>(Image, "sbtnChangePixelFormat")->click();
        QVERIFY(Image->isWindowModified());
        // The browser was opened first, and is the first of the frame's windows.
        Area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Browser->parentWidget()));
        Dialogs.SaveChoices = {TSaveChoice::scSave, TSaveChoice::scSave};

        if (Termination) {
            CloseAtTerminationRequests(Main(), WatchTerminationRequests());
            std::raise(SIGTERM);
            QTRY_VERIFY(!Main().isVisible());
        } else {
            Child<QAction>(&Main(), "FileExit1")->trigger();
            QTRY_VERIFY(!Main().isVisible()); // once the "Make" it asked for is done
        }

        QCOMPARE(Dialogs.SaveChangesRequests.size(), 2);
        QCOMPARE(Dialogs.SaveChangesRequests[0].Parent.data(), Image);
        QCOMPARE(Dialogs.SaveChangesRequests[1].Parent.data(), Browser);
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        const TBytes Saved = ReadFileBytes(Image->FileName());
        QVERIFY(Saved != kFace);
        QVERIFY(ArchiveContents().contains(
            QStringLiteral("face.pcx=") +
            QString::fromLatin1(std::string(Saved.begin(), Saved.end()))));
    }

    // An entry window whose changes the user discards at the end is not counted again by
    // its browser, and is asked only once.
    void exitAsksOnceWhenDiscarded() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        auto* Text = qobject_cast<TfrmMDIChild*>(OpenEntry(Browser, 0));
        QVERIFY(Text);
        TypeLine(Text, QStringLiteral("more"));
        Dialogs.SaveChoices = {TSaveChoice::scDiscard};
        QVERIFY(Main().close());
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QCOMPARE(Dialogs.SaveChangesRequests[0].Parent.data(), Text);
    }

    // ---- the browser's close and "Make" ---------------------------------------------

    void browserCloseCountsEntryWindows_data() {
        QTest::addColumn<TSaveChoice>("Choice");
        QTest::newRow("Make") << TSaveChoice::scSave;
        QTest::newRow("Discard") << TSaveChoice::scDiscard;
        QTest::newRow("Cancel") << TSaveChoice::scCancel;
    }

    void browserCloseCountsEntryWindows() {
        QFETCH(TSaveChoice, Choice);
        TTestDialogs Dialogs;
        QPointer<TfrmMDIChildFiles> Browser = OpenBrowser();
        QPointer<TfrmMDIChild> Text = qobject_cast<TfrmMDIChild*>(OpenEntry(Browser, 0));
        QVERIFY(Text);
        TypeLine(Text, QStringLiteral("more"));
        const std::string Workspace = Browser->Archive()->WorkPath();
        // Make: the browser asks, then "Make" asks the text window to save.
        Dialogs.SaveChoices = {Choice, TSaveChoice::scSave};

        CloseBrowser(Browser);

        QVERIFY(!Dialogs.SaveChangesRequests.isEmpty());
        QCOMPARE(Dialogs.SaveChangesRequests[0].Parent.data(), Browser.data());
        QVERIFY2(Dialogs.SaveChangesRequests[0].Text.contains(
                     QStringLiteral("1 window of an entry holds unsaved changes")),
                 qPrintable(Dialogs.SaveChangesRequests[0].Text));
        QCOMPARE(Dialogs.SaveChangesRequests.size(), Choice == TSaveChoice::scSave ? 2 : 1);
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        // The entry window goes with its browser, never stays on a deleted workspace.
        QCOMPARE(Browser.isNull(), Choice != TSaveChoice::scCancel);
        QCOMPARE(Text.isNull(), Choice != TSaveChoice::scCancel);
        QCOMPARE(DirectoryExists(Workspace), Choice == TSaveChoice::scCancel);
        QCOMPARE(ArchiveContents().first(), Choice == TSaveChoice::scSave
                                                ? QStringLiteral("readme.txt=Hello\r\n\r\nmore")
                                                : QStringLiteral("readme.txt=Hello\r\n"));
        if (Text)
            QVERIFY(Text->isWindowModified());
    }

    // "Make" asks each entry window with unsaved changes; Cancel stops it without a word.
    void makeAsksEntryWindows_data() {
        QTest::addColumn<TSaveChoice>("Choice");
        QTest::addColumn<QString>("Made"); // what the archive holds after
        QTest::newRow("Save") << TSaveChoice::scSave << "readme.txt=Hello\r\n\r\nmore";
        QTest::newRow("Discard") << TSaveChoice::scDiscard << "readme.txt=Hello\r\n";
        QTest::newRow("Cancel") << TSaveChoice::scCancel << "readme.txt=Hello\r\n";
    }

    void makeAsksEntryWindows() {
        QFETCH(TSaveChoice, Choice);
        QFETCH(QString, Made);
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        auto* Text = qobject_cast<TfrmMDIChild*>(OpenEntry(Browser, 0));
        QVERIFY(Text);
        TypeLine(Text, QStringLiteral("more"));
        const TBytes Before = ReadFileBytes(FArchive);
        Dialogs.SaveChoices = {Choice};

        MakeAndWait(Browser);

        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QCOMPARE(Dialogs.SaveChangesRequests[0].Parent.data(), Text);
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        QVERIFY(!Browser->Busy());
        if (Choice == TSaveChoice::scCancel)
            QCOMPARE(ReadFileBytes(FArchive), Before);
        QCOMPARE(ArchiveContents().first(), Made);
    }

    // ---- rename and delete -----------------------------------------------------------

    // The window of a renamed entry saves to the entry's new file, so "Make" takes its edit.
    void windowFollowsRename() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        auto* Text = qobject_cast<TfrmMDIChild*>(OpenEntry(Browser, 0));
        QVERIFY(Text);
        TypeLine(Text, QStringLiteral("more"));
        auto* Rows = qobject_cast<TEntryListModel*>(EntryList(Browser)->model());
        QVERIFY(Rows->setData(RowAt(Browser, 0), QStringLiteral("notes.txt")));

        QCOMPARE(Text->FileName(), Browser->Archive()->WorkPath() + "notes.txt");
        QCOMPARE(ShownCaption(Text), QStringLiteral("data.lod: notes.txt *"));
        QVERIFY(Text->isWindowModified());
        QVERIFY(Text->Save());
        MakeAndWait(Browser);
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        QCOMPARE(ArchiveContents().first(), QStringLiteral("notes.txt=Hello\r\n\r\nmore"));
    }

    // Deleting an entry asks its window with unsaved changes; Cancel keeps the entry.
    void deleteAsksAndClosesTheWindow_data() {
        QTest::addColumn<TSaveChoice>("Choice");
        QTest::newRow("Discard") << TSaveChoice::scDiscard;
        QTest::newRow("Cancel") << TSaveChoice::scCancel;
    }

    void deleteAsksAndClosesTheWindow() {
        QFETCH(TSaveChoice, Choice);
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        QPointer<TfrmMDIChild> Text = qobject_cast<TfrmMDIChild*>(OpenEntry(Browser, 0));
        QVERIFY(Text);
        TypeLine(Text, QStringLiteral("more"));
        QPointer<QWidget> Image = OpenEntry(Browser, 1); // unchanged: closes unasked
        QVERIFY(qobject_cast<TfrmChildPCXImage*>(Image));
        Dialogs.Confirms = {true};
        Dialogs.SaveChoices = {Choice};
        SelectRow(Browser, 0);
        EntryList(Browser)->selectionModel()->select(RowAt(Browser, 1),
                                                     QItemSelectionModel::Select);

        Child<QAction>(Browser, "Delete1")->trigger();
        WaitForJob(Browser);
        Settle();

        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QCOMPARE(Dialogs.SaveChangesRequests[0].Parent.data(), Text.data());
        const bool Deleted = Choice == TSaveChoice::scDiscard;
        QCOMPARE(Text.isNull(), Deleted);
        QCOMPARE(Browser->Archive()->Count(), Deleted ? 1 : 3);
        if (Deleted)
            QVERIFY(Image.isNull());
    }

    // ---- file dialogs --------------------------------------------------------------

    // The dialogs of an entry window and the frame's Open start outside every workspace;
    // a file is never saved into one.
    void dialogsStartInTheUsersFolders() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        const QString Workspace =
            QFile::decodeName(QByteArray::fromStdString(Browser->Archive()->WorkPath()));
        auto* Image = qobject_cast<TfrmChildPCXImage*>(OpenEntry(Browser, 1));
        QVERIFY(Image);
        const auto Outside = [&](const QString& Folder) {
            return !Folder.isEmpty() &&
                   !QDir::cleanPath(Folder).startsWith(QDir::cleanPath(Workspace));
        };

        Dialogs.SaveAnswers = {Workspace + QStringLiteral("face.bmp")};
        Child<QPushButton>(Image, "sbtnSaveAsBitmap")->click();
        QCOMPARE(Dialogs.SaveRequests.size(), 1);
        QVERIFY2(Outside(Dialogs.SaveRequests[0].InitialDir),
                 qPrintable(Dialogs.SaveRequests[0].InitialDir));
        QCOMPARE(Dialogs.Errors.size(), 1); // refused: the workspace goes with the browser
        QVERIFY(!QFileInfo::exists(Workspace + QStringLiteral("face.bmp")));

        // A folder the user chose is where the next dialogs start.
        const QString Mine = QFile::decodeName(QByteArray::fromStdString(*FFolder / "mine"));
        QDir().mkpath(Mine);
        Dialogs.SaveAnswers = {Mine + QStringLiteral("/face.bmp")};
        Child<QPushButton>(Image, "sbtnSaveAsBitmap")->click();
        QVERIFY(QFileInfo::exists(Mine + QStringLiteral("/face.bmp")));
        Child<QPushButton>(Image, "sbtnAssignBitmap")->click();
        Child<QAction>(&Main(), "FileOpen1")->trigger();
        Child<QAction>(Browser, "AddFiles1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Dialogs.OpenRequests.size(), 2);
        QCOMPARE(QDir::cleanPath(Dialogs.OpenRequests[0].InitialDir), Mine);
        QCOMPARE(QDir::cleanPath(Dialogs.OpenRequests[1].InitialDir), Mine);
        QCOMPARE(Dialogs.OpenFilesRequests.size(), 1);
        QCOMPARE(QDir::cleanPath(Dialogs.OpenFilesRequests[0].InitialDir), Mine);
        // The picture commands of the browser as well (the dialogs are cancelled).
        EntryList(Browser)->setCurrentIndex(RowAt(Browser, 1));
        Child<QAction>(Browser, "ImportImage1")->trigger();
        WaitForJob(Browser);
        Child<QAction>(Browser, "ExtractAsImages1")->trigger();
        WaitForJob(Browser);
        Child<QAction>(Browser, "ExtractSelected1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Dialogs.OpenFilesRequests.size(), 2);
        QCOMPARE(QDir::cleanPath(Dialogs.OpenFilesRequests[1].InitialDir), Mine);
        QCOMPARE(Dialogs.FolderRequests.size(), 2);
        for (const TFileDialogOptions& Request : Dialogs.FolderRequests)
            QCOMPARE(QDir::cleanPath(Request.InitialDir), Mine);
    }

    // ---- changes from outside -----------------------------------------------------------

    void entryWindowNoticesOutsideChange_data() {
        QTest::addColumn<bool>("Edited");
        QTest::addColumn<bool>("Reload"); // the answer to the question, when asked
        QTest::newRow("unedited: read again") << false << false;
        QTest::newRow("edited, read again") << true << true;
        QTest::newRow("edited, kept") << true << false;
    }

    void entryWindowNoticesOutsideChange() {
        QFETCH(bool, Edited);
        QFETCH(bool, Reload);
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        auto* Text = qobject_cast<TfrmMDIChild*>(OpenEntry(Browser, 0));
        QVERIFY(Text);
        if (Edited)
            TypeLine(Text, QStringLiteral("mine"));
        Dialogs.Confirms = {Reload};

        AppendInPlace(Text->FileName(), "theirs\r\n");
        Activate(Text);

        QCOMPARE(Dialogs.ConfirmRequests.size(), Edited ? 1 : 0);
        const bool ReadAgain = !Edited || Reload;
        QCOMPARE(MemoText(Text),
                 ReadAgain ? QStringLiteral("Hello\ntheirs\n") : QStringLiteral("Hello\n\nmine"));
        QCOMPARE(Text->isWindowModified(), !ReadAgain);
        // Asked once for one change.
        Activate(Text);
        QCOMPARE(Dialogs.ConfirmRequests.size(), Edited ? 1 : 0);
    }

    // Without an activation, the file system's report brings the change.
    void entryWindowWatchesItsFile() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        auto* Image = qobject_cast<TfrmChildPCXImage*>(OpenEntry(Browser, 1));
        QVERIFY(Image);
        WriteFileBytes(Image->FileName(), PCX24(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
        QTRY_COMPARE(Image->PCXImage().Width, 3);
    }

    // Its own save is no change from outside.
    void ownSaveIsNoOutsideChange() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = OpenBrowser();
        auto* Text = qobject_cast<TfrmMDIChild*>(OpenEntry(Browser, 0));
        QVERIFY(Text);
        TypeLine(Text, QStringLiteral("mine"));
        QVERIFY(Text->Save());
        TypeLine(Text, QStringLiteral("more"));
        QTest::qWait(400);
        Activate(Text);
        QCOMPARE(Dialogs.ConfirmRequests.size(), 0);
        QCOMPARE(MemoText(Text), QStringLiteral("Hello\n\nmine\nmore"));
    }

    // A workspace file written in place marks the browser without any activation, and its
    // close then asks.
    void browserNoticesWritesInPlace() {
        TTestDialogs Dialogs;
        QPointer<TfrmMDIChildFiles> Browser = OpenBrowser();
        QVERIFY(!Browser->isWindowModified());
        // The window's activation, which looks at the files too, is over before the write.
        QTest::qWait(300);
        AppendInPlace(Browser->Archive()->WorkPath() + "other.txt", "appended\r\n");
        QTRY_VERIFY(Browser->isWindowModified());
        QCOMPARE(ShownCaption(Browser), QStringLiteral("data.lod *"));
        Dialogs.SaveChoices = {TSaveChoice::scCancel};
        CloseBrowser(Browser);
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QVERIFY(Browser);
    }
};

QTEST_MAIN(TEntryWindowsTest)
#include "tst_EntryWindows.moc"

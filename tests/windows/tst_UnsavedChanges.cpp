// Unsaved edits: the text window saves its text in the file's own form, every window with
// unsaved changes shows "*" in its caption, and closing such a window, or the program,
// asks Save / Discard / Cancel first.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "Find.h"
#include "Jobs.h"
#include "PCXTestImages.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "platform/FileSystem.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/ufrmChildHiScore.h"
#include "windows/files/ufrmChildPCXImage.h"
#include "windows/files/ufrmChildWindow.h"
#include "windows/frame/ufrmMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace varnholt;
using namespace varnholt::test;

// QTest keeps the columns of a data table in QVariants, so TSaveChoice has to be a declared
// metatype for closeAsks. The macro specialises a Qt template and therefore stands outside every
// namespace, before the first use.
Q_DECLARE_METATYPE(varnholt::TSaveChoice)

namespace {

QString Q(const std::string& Path) {
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

void Settle() {
    // A widget dropped with deleteLater waits for a DeferredDelete event, which processEvents
    // alone does not deliver here, as no event loop runs around a test. Sent first, it lets a
    // QPointer to a closed window turn null before the test looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Key presses that type Text, any characters (QTest's key clicks know ASCII only).
void TypeText(QWidget* Widget, const QString& Text) {
    // Each UTF-16 unit goes out as one key press with key code 0; the character travels in the
    // event's text. sendEvent returns after the widget has handled the press, so no wait is
    // needed.
    for (QChar C : Text) {
        QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
        QApplication::sendEvent(Widget, &Press);
    }
}

// Types Text at the end of the memo, after a new line.
void TypeNewLine(TfrmMDIChild* Window, const QString& Text) {
    Child<QPlainTextEdit>(Window, "Memo1")->setFocus();
    Child<QPlainTextEdit>(Window, "Memo1")->moveCursor(QTextCursor::End);
    // Return is pressed at the very end, so a text that already ends in a line break gets an empty
    // line first: "Hello\r\n" and "more" are saved as "Hello\r\n\r\nmore".
    QTest::keyClick(Child<QPlainTextEdit>(Window, "Memo1"), Qt::Key_Return);
    TypeText(Child<QPlainTextEdit>(Window, "Memo1"), Text);
}

} // namespace

// Every test row gets a fresh scratch folder from init() and a main window at its first call of
// Main(). The tests work through actions, keys and buttons, then compare the requests noted in a
// local TTestDialogs, the caption marks and the bytes on disk. Each test sets up its TTestDialogs
// before it opens a window and queues answers before the action that will ask.
class TUnsavedChangesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    std::unique_ptr<TfrmMain> FMain;

    TfrmMain& Main() {
        // The window is told that its program lies in the scratch folder's bin, of which just the
        // folder is made. Later calls return the same window, so several files can be opened in
        // it.
        if (!FMain) {
            ForceDirectories(*FFolder / "bin/");
            FMain = std::make_unique<TfrmMain>(*FFolder / "bin/varnholt");
            FMain->show();
        }
        return *FMain;
    }
    QWidget* Active() {
        // currentSubWindow, unlike activeSubWindow, still names a window while the application is
        // not the active one. The result is used unchecked, so a child window must be open.
        return Child<QMdiArea>(&Main(), "MDIClient")->currentSubWindow()->widget();
    }

    // Opens the text entry readme.txt of a LOD archive holding Text, as the user does.
    TfrmMDIChild* OpenTextEntry(const std::string& Text) {
        const std::string Lod = *FFolder / "data.lod";
        WriteFileBytes(Lod, BuildLod({{"readme.txt", BytesOf(Text)}}, TBytes{200, 0, 0, 0}));
        Main().OpenFileByName(Lod);
        WaitForJobs(&Main());
        auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Active());
        if (Browser == nullptr)
            return nullptr;
        SelectRow(Browser, 0);
        // Return opens the entry during the key press, so the new window is already the active one
        // on the next line. A window of another class makes the cast give null.
        QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        return qobject_cast<TfrmMDIChild*>(Active());
    }

    // A window of Kind ("text", "image", "high scores") with an unsaved edit, and its file.
    QWidget* OpenEdited(const QString& Kind, std::string& File) {
        if (Kind == "text") {
            TfrmMDIChild* Text = OpenTextEntry("Hello\r\n");
            // This is the file that the text window itself saves to, not data.lod, so the callers
            // compare the right bytes.
            File = Text->FileName();
            TypeNewLine(Text, QStringLiteral("more"));
            return Text;
        }
        if (Kind == "image") {
            File = *FFolder / "face.pcx";
            WriteFileBytes(File, PCX24(2, 1, {{1, 2, 3}, {4, 5, 6}}));
            Main().OpenFileByName(File);
            WaitForJobs(&Main());
            auto* Image = qobject_cast<TfrmChildPCXImage*>(Active());
            Child<QPushButton>(Image, "sbtnChangePixelFormat")->click();
            return Image;
        }
        // Any other Kind ends here as high scores. The file holds 2200 zero bytes, so one changed
        // cell is enough to make the saved file differ.
        File = *FFolder / "hiscore.dat";
        WriteFileBytes(File, TBytes(2200, 0));
        Main().OpenFileByName(File);
        WaitForJobs(&Main());
        auto* HiScore = qobject_cast<TfrmMDIHiScore*>(Active());
        // SetCells takes the column first and the row second, and row 0 holds the titles: this is
        // column 3 of row 1.
        Child<TStringGrid>(HiScore, "sgCompany")
            ->SetCells(3, 1, QStringLiteral("12")); // Days of the first record
        return HiScore;
    }

    static void VerifyMarked(QWidget* Window, bool Modified) {
        // Qt shows the placeholder "[*]" as "*" while the window is modified and drops it
        // otherwise, so the flag, the raw title and the shown caption are checked apart. The title
        // carries the placeholder just while there are edits. A failed QCOMPARE leaves this
        // helper, not the test that called it.
        QCOMPARE(Window->isWindowModified(), Modified);
        QCOMPARE(Window->windowTitle().endsWith(QStringLiteral("[*]")), Modified);
        QCOMPARE(ShownCaption(Window).endsWith(QLatin1Char('*')), Modified);
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() {
        // The window goes first, while the files it opened still exist.
        FMain.reset();
        FFolder.reset();
    }

    // ---- the text window's Save --------------------------------------------------------

    // An unedited text saves byte for byte; an edit adds its line with the file's own
    // line break and its characters in Windows-1252.
    void textSavesInTheFilesForm_data() {
        QTest::addColumn<QByteArray>("Original");
        QTest::addColumn<QByteArray>("LineBreak");
        // The literal is split after \xA0 because a hex escape takes every hex digit that follows,
        // and the b of "break" is one. 0x81 has no character in Windows-1252 yet must come back as
        // the same byte, and the no-break space must not become a plain space, as QTextDocument's
        // toPlainText would make it.
        QTest::newRow("CRLF, Windows-1252 characters")
            << QByteArray("Quoted \x93text\x94, \x80 5, no\xA0"
                          "break, \x81 undefined\r\nsecond\tline\r\n")
            << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("one\ntwo\n") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("one\rtwo\r") << QByteArray("\r");
        QTest::newRow("no last line break") << QByteArray("one\r\ntwo") << QByteArray("\r\n");
        QTest::newRow("one line") << QByteArray("single") << QByteArray("\r\n");
        // Mixed breaks: every line keeps its own, an added line gets the most used one.
        QTest::newRow("CRLF and LF") << QByteArray("a\r\nb\nc\r\n") << QByteArray("\r\n");
        // One CR against two CRLF: the count decides, not the first break found.
        QTest::newRow("CR and CRLF") << QByteArray("a\rb\r\nc\r\n") << QByteArray("\r\n");
        QTest::newRow("LF and CRLF, no last break")
            << QByteArray("a\nb\r\nc\nd") << QByteArray("\n");
    }

    void textSavesInTheFilesForm() {
        QFETCH(QByteArray, Original);
        QFETCH(QByteArray, LineBreak);
        TTestDialogs Dialogs;
        TfrmMDIChild* Window = OpenTextEntry(Original.toStdString());
        QVERIFY(Window);
        const std::string File = Window->FileName();
        QCOMPARE(Window->windowTitle(), QStringLiteral("data.lod: readme.txt"));
        VerifyMarked(Window, false);
        QVERIFY(Child<QAction>(&Main(), "FileSave1")->isEnabled());

        Child<QAction>(&Main(), "FileSave1")->trigger();
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        QCOMPARE(ReadFileBytes(File), BytesOf(Original.toStdString()));

        // Both special characters take one byte in Windows-1252, E9 and 80. In the row "LF" the
        // file must then hold "one\ntwo\n", the added "\n" and six bytes for the typed text.
        TypeNewLine(Window, QString::fromUtf8("caf\u00e9 \u20ac"));
        VerifyMarked(Window, true);
        Child<QAction>(&Main(), "FileSave1")->trigger();
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        QCOMPARE(ReadFileBytes(File),
                 BytesOf((Original + LineBreak + "caf\xE9 \x80").toStdString()));
        VerifyMarked(Window, false);
        QCOMPARE(Window->windowTitle(), QStringLiteral("data.lod: readme.txt"));
        QCOMPARE(Dialogs.SaveRequests.size(), 0); // its own file: no dialog
    }

    // A character that Windows-1252 cannot hold is refused, never replaced: the file stays.
    void characterWithoutByteIsRefused() {
        TTestDialogs Dialogs;
        TfrmMDIChild* Window = OpenTextEntry("first\r\n");
        QVERIFY(Window);
        // U+0100 has no place in Windows-1252. The x and y around it could be written, but the
        // save is refused as a whole, so not even they reach the file.
        TypeNewLine(Window, QString::fromUtf8("x\u0100y"));
        Child<QAction>(&Main(), "FileSave1")->trigger();
        QCOMPARE(Dialogs.Errors.size(), 1);
        QVERIFY2(Dialogs.Errors[0].Text.contains(QStringLiteral("U+0100")) &&
                     Dialogs.Errors[0].Text.contains(QStringLiteral("Windows-1252")),
                 qPrintable(Dialogs.Errors[0].Text));
        QCOMPARE(ReadFileBytes(Window->FileName()), BytesOf("first\r\n"));
        VerifyMarked(Window, true);
    }

    // A new text has no file: Save asks for one, with CRLF line breaks; cancelling writes
    // nothing and keeps the edits marked.
    void newTextSavesAs() {
        TTestDialogs Dialogs;
        Child<QAction>(&Main(), "FileNew1")->trigger();
        auto* Window = qobject_cast<TfrmMDIChild*>(Active());
        QVERIFY(Window);
        TypeText(Child<QPlainTextEdit>(Window, "Memo1"), QStringLiteral("abc"));
        TypeNewLine(Window, QStringLiteral("d"));
        VerifyMarked(Window, true);

        // SaveAnswers is still empty, which counts as cancelling the dialog.
        Child<QAction>(&Main(), "FileSave1")->trigger(); // cancelled
        QCOMPARE(Dialogs.SaveRequests.size(), 1);
        VerifyMarked(Window, true);

        const std::string Chosen = *FFolder / "notes.txt";
        Dialogs.SaveAnswers = {Q(Chosen)};
        Child<QAction>(&Main(), "FileSave1")->trigger();
        QCOMPARE(Dialogs.SaveRequests.size(), 2);
        QCOMPARE(Dialogs.SaveRequests[1].DefaultSuffix, QStringLiteral("txt"));
        QCOMPARE(ReadFileBytes(Chosen), BytesOf("abc\r\nd"));
        // From now on the window belongs to the chosen file, and its title is the full path
        // instead of an entry's "archive: name".
        QCOMPARE(Window->FileName(), Chosen);
        QCOMPARE(Window->windowTitle(), Q(Chosen));
        VerifyMarked(Window, false);
    }

    // ---- marks and the question on closing ---------------------------------------------

    void closeAsks_data() {
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<TSaveChoice>("Choice");
        for (const char* Kind : {"text", "image", "high scores"}) {
            QTest::addRow("%s, Save", Kind) << Kind << TSaveChoice::scSave;
            QTest::addRow("%s, Discard", Kind) << Kind << TSaveChoice::scDiscard;
            QTest::addRow("%s, Cancel", Kind) << Kind << TSaveChoice::scCancel;
        }
    }

    void closeAsks() {
        QFETCH(QString, Kind);
        QFETCH(TSaveChoice, Choice);
        TTestDialogs Dialogs;
        std::string File;
        QPointer<QWidget> Window = OpenEdited(Kind, File);
        QVERIFY(Window);
        // Read after the edit and before the close: so far the edit is in the window alone, so a
        // later difference comes from Save.
        const TBytes Before = ReadFileBytes(File);
        VerifyMarked(Window, true);

        Dialogs.SaveChoices = {Choice};
        Child<QAction>(&Main(), "FileClose1")->trigger();
        Settle();

        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QCOMPARE(Dialogs.SaveChangesRequests[0].Parent.data(), Window.data());
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        QCOMPARE(Window.isNull(), Choice != TSaveChoice::scCancel);
        QCOMPARE(ReadFileBytes(File) != Before, Choice == TSaveChoice::scSave);
        if (Window)
            VerifyMarked(Window, true);
    }

    // A window without unsaved changes closes without a question; so does one whose
    // edits were saved.
    void unmodifiedClosesWithoutQuestion_data() {
        QTest::addColumn<QString>("Kind");
        QTest::newRow("text") << "text";
        QTest::newRow("image") << "image";
        QTest::newRow("high scores") << "high scores";
    }

    void unmodifiedClosesWithoutQuestion() {
        QFETCH(QString, Kind);
        TTestDialogs Dialogs;
        std::string File;
        QPointer<QWidget> Window = OpenEdited(Kind, File);
        if (auto* Text = qobject_cast<TfrmMDIChild*>(Window.data()))
            QVERIFY(Text->Save());
        else if (auto* Image = qobject_cast<TfrmChildPCXImage*>(Window.data()))
            Child<QPushButton>(Image, "sbtnMake")->click();
        else
            Child<QPushButton>(Window, "sbtnMake")->click();
        VerifyMarked(Window, false);
        Child<QAction>(&Main(), "FileClose1")->trigger();
        Settle();
        QVERIFY(Window.isNull());
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 0);
    }

    // Typing into a cell's editor counts before the text goes into the cell.
    void cellEditorTypingMarks() {
        TTestDialogs Dialogs;
        const std::string File = *FFolder / "hiscore.dat";
        WriteFileBytes(File, TBytes(2200, 0));
        Main().OpenFileByName(File);
        WaitForJobs(&Main());
        auto* HiScore = qobject_cast<TfrmMDIHiScore*>(Active());
        QVERIFY(HiScore);
        VerifyMarked(HiScore, false);
        Child<TStringGrid>(HiScore, "sgCompany")->setFocus();
        // The model takes the row first, so this is the cell that SetCells(3, 1, ...) names.
        const QModelIndex Cell = Child<TStringGrid>(HiScore, "sgCompany")->model()->index(1, 3);
        Child<TStringGrid>(HiScore, "sgCompany")->setCurrentIndex(Cell);
        Child<TStringGrid>(HiScore, "sgCompany")->edit(Cell);
        // indexWidget returns the editor that edit() has just opened. It stays open through the
        // check, so the typed text has not been put into the cell yet.
        QWidget* Editor = Child<TStringGrid>(HiScore, "sgCompany")->indexWidget(Cell);
        QVERIFY(Editor);
        TypeText(Editor, QStringLiteral("7"));
        VerifyMarked(HiScore, true);
    }

    // Exit asks every window with unsaved changes; Cancel keeps the program and every
    // window as it is, with what was saved before it saved.
    void exitAsks() {
        TTestDialogs Dialogs;
        std::string ImageFile, HiScoreFile;
        QPointer<QWidget> Image = OpenEdited("image", ImageFile);
        QPointer<QWidget> HiScore = OpenEdited("high scores", HiScoreFile);
        Child<QAction>(&Main(), "FileNew1")->trigger(); // unmodified: not asked
        const TBytes ImageBefore = ReadFileBytes(ImageFile);

        // Save answers for the image and Cancel for the high scores. Cancel stops the exit but
        // does not undo the save before it, so the image's file has changed and its mark is gone.
        Dialogs.SaveChoices = {TSaveChoice::scSave, TSaveChoice::scCancel};
        Child<QAction>(&Main(), "FileExit1")->trigger();
        QVERIFY(Main().isVisible());
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 2);
        QCOMPARE(Dialogs.SaveChangesRequests[0].Parent.data(), Image.data());
        QCOMPARE(Dialogs.SaveChangesRequests[1].Parent.data(), HiScore.data());
        QVERIFY(ReadFileBytes(ImageFile) != ImageBefore);
        QCOMPARE(ReadFileBytes(HiScoreFile), TBytes(2200, 0));
        QCOMPARE(Child<QMdiArea>(&Main(), "MDIClient")->subWindowList().size(), 3);
        VerifyMarked(Image, false);
        VerifyMarked(HiScore, true);

        // The image is saved by now, so the second exit asks about the high scores alone: the
        // total rises from 2 to 3.
        Dialogs.SaveChoices = {TSaveChoice::scDiscard};
        Child<QAction>(&Main(), "FileExit1")->trigger();
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 3);
        QVERIFY(!Main().isVisible());
        QCOMPARE(ReadFileBytes(HiScoreFile), TBytes(2200, 0));
    }
};

// QTEST_MAIN supplies main() and the application object. The class with Q_OBJECT is declared in
// this source file, so moc's output has to be included after it, or the program would not link.
QTEST_MAIN(TUnsavedChangesTest)
#include "tst_UnsavedChanges.moc"

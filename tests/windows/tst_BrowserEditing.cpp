// Editing an archive in its browser: the Command menu and the list's context menu, their
// keys, adding files (with the question about a name that is taken), extracting, deleting,
// renaming in place, dragging files in and entries out, and "Make" after the edits.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "Jobs.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "model/archives/DataFile.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/CloseQuery.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace varnholt;
using namespace varnholt::test;

// Test data columns are stored as QVariant cells, so the types given to addColumn and QFETCH must
// be known to Qt's meta-type system. The macro specialises a template of Qt's own and therefore
// has to stand at global scope, outside the namespaces, and before the first use of the type.
Q_DECLARE_METATYPE(TClashChoice)
Q_DECLARE_METATYPE(QList<TClashChoice>)

namespace {

// The archive's entries as "name=content", in the archive's order.
using TContents = QStringList;

// Stored entries start with "old" and files to add start with "new", so the text of an entry tells
// afterwards whether it was replaced, skipped or merely renamed. beta.pcx holds "old beta.pcx".
TBytes OldContent(const std::string& Name) {
    return BytesOf("old " + Name);
}

// alpha.txt and gamma.txt are stored packed; each holds "old <name>".
TBytes ThreeEntries() {
    // The tests address these entries by number: 0 is alpha.txt, 1 is beta.pcx, 2 is gamma.txt.
    // Changing the order or adding an entry breaks row numbers, counts such as "3 of 5 file(s)"
    // and the loop in addFiles that takes index 3 as the first added entry.
    return BuildLod({{"alpha.txt", OldContent("alpha.txt"), true},
                     {"beta.pcx", OldContent("beta.pcx")},
                     {"gamma.txt", OldContent("gamma.txt"), true}});
}

// Latin-1 turns each byte into one character, so different bytes never compare equal as text. The
// length is passed along because the bytes carry no terminating zero and may contain zeros of
// their own.
QString TextOf(const TBytes& Bytes) {
    return QString::fromLatin1(reinterpret_cast<const char*>(Bytes.data()),
                               static_cast<qsizetype>(Bytes.size()));
}

// What the archive file holds, read by the model into a workspace of its own.
TContents ArchiveContents(const std::string& FileName, const std::string& TempPath) {
    // A fresh model with its own temp folder reads what is really in the archive file. Looking at
    // the browser's model or workspace instead would show edits that were never written.
    auto Archive = THMM3DataFile::Create();
    Archive->TempPath = TempPath;
    Archive->LoadFromFile(FileName);
    TContents Contents;
    for (int i = 0; i < Archive->Count(); ++i) {
        const std::string Name = Archive->GetEntry(i)->NameText();
        Contents.append(QString::fromStdString(Name) + "=" +
                        TextOf(ReadFileBytes(Archive->WorkPath() + Name)));
    }
    return Contents;
}

// The files really present in the workspace. Callers compare this with names in sorted order, not
// in the archive's order, and any leftover file shows up as an extra name.
QStringList WorkspaceNames(const THMM3CustomArchive& Archive) {
    QStringList Names;
    for (const std::string& Name : FolderNames(Archive.WorkPath()))
        Names.append(QString::fromStdString(Name));
    return Names;
}

// Reads the names from the model and not from the list, so a filter or a stale row cannot hide a
// difference. NameText() gives the stored bytes, which fromStdString takes as UTF-8, so this suits
// the plain names used here.
QStringList EntryNames(const THMM3CustomArchive& Archive) {
    QStringList Names;
    for (int i = 0; i < Archive.Count(); ++i)
        Names.append(QString::fromStdString(Archive.GetEntry(i)->NameText()));
    return Names;
}

QAction* ActionOf(const QObject* Browser, const char* Name) {
    return Child<QAction>(Browser, Name);
}

// Selects the rows Rows as Ctrl+clicks would.
void SelectRows(const QObject* Browser, const QList<int>& Rows) {
    // Changes the selection but not the current index, which QItemSelectionModel::select leaves
    // alone. Rows are numbers in the list as it is shown, so they differ from the archive's entry
    // numbers while a filter is set.
    QItemSelectionModel* Selection = EntryList(Browser)->selectionModel();
    Selection->clearSelection();
    for (const int Row : Rows)
        Selection->select(RowAt(Browser, Row), QItemSelectionModel::Select);
}

// The line editor of a rename in place, or nullptr when none is open.
// The open editor; one that closed may wait for its deletion, hidden.
QLineEdit* RenameEditor(const QObject* Browser) {
    // The view parents its editors to the viewport. isHidden() asks whether the editor itself was
    // hidden, whereas isVisible() would also depend on its parents being on screen.
    for (QLineEdit* Editor : EntryList(Browser)->viewport()->findChildren<QLineEdit*>())
        if (!Editor->isHidden())
            return Editor;
    return nullptr;
}

} // namespace

// Each test builds an archive in a scratch folder, opens it in a real browser window and works it
// through its actions, keys or Qt events. The answers to dialogs are queued in a TTestDialogs
// before the command is triggered, and the requests it recorded are checked afterwards. Commands
// run as jobs, so a test waits for the job before it looks at rows, model and workspace. Where the
// written file matters, the test runs "Make" and reads the archive back with a second model.
class TBrowserEditingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    // QPointer turns null when its widget is destroyed, so a window that goes away during a test
    // is not deleted a second time in cleanup().
    std::vector<QPointer<QWidget>> FWindows;

    std::string TempPath() const { return *FFolder / "Temp/"; }

    // An empty browser with no archive loaded. The temp path is set before anything is loaded, so
    // that the workspace ends up in the scratch folder and goes away with it.
    TfrmMDIChildFiles* NewBrowser() {
        auto* Browser = new TfrmMDIChildFiles(nullptr, &THMM3DataFile::Create);
        Browser->Archive()->TempPath = TempPath();
        // A fixed place and size keep the points used for menus and drops, such as (10, 10),
        // inside the list's viewport.
        Browser->move(0, 0);
        Browser->resize(400, 400);
        Browser->show();
        FWindows.emplace_back(Browser);
        return Browser;
    }

    // Writes Bytes to disk and returns once they are loaded. FileName is for tests that read the
    // file again after "Make". The archive's name is fixed, so a second call within one test would
    // overwrite the first archive.
    TfrmMDIChildFiles* LoadedBrowser(const TBytes& Bytes, std::string* FileName = nullptr) {
        const std::string Path = FFolder->Write("sprites.lod", Bytes);
        if (FileName != nullptr)
            *FileName = Path;
        TfrmMDIChildFiles* Browser = NewBrowser();
        LoadAndWait(Browser, Path);
        return Browser;
    }

    // A file to add, in a folder of its own (several may share a name).
    std::string SourceFile(const std::string& Name, const std::string& Folder = "in/") {
        // The result is ignored on purpose: from the second file on, the folder is already there
        // and mkdir fails without harm. Folder must end in a slash, as the name is appended
        // directly. The content repeats the name as spelled, so ALPHA.TXT holds "new ALPHA.TXT".
        mkdir((*FFolder / Folder).c_str(), 0777);
        return FFolder->Write(Folder + Name, BytesOf("new " + Name));
    }

    // Makes the window active and its list the focus, as the keys need.
    static bool FocusList(TfrmMDIChildFiles* Browser) {
        // Key events and the shortcuts of the actions reach the list only in an active window. The
        // result tells whether that worked, so a desktop that refuses activation fails the test
        // here and not later at some puzzling check.
        Browser->activateWindow();
        if (!QTest::qWaitForWindowActive(Browser))
            return false;
        EntryList(Browser)->setFocus();
        return EntryList(Browser)->hasFocus();
    }

    static void Make(TfrmMDIChildFiles* Browser) { MakeAndWait(Browser); }

private slots:
    // Qt Test calls init() and cleanup() around each data row as well as each test function, so no
    // row sees files left by another.
    void init() { FFolder = std::make_unique<TScratchFolder>(); }

    void cleanup() {
        // The windows go first, while the scratch folder still exists, because their archives have
        // their workspaces in it. Deleting a null pointer is harmless, which covers windows that
        // are already gone.
        for (const QPointer<QWidget>& Window : FWindows)
            delete Window.data();
        FWindows.clear();
        FFolder.reset();
    }

    // ---- where the commands are --------------------------------------------

    void commandMenu() {
        // No archive is loaded: the menu's entries, their order and their shortcuts do not depend
        // on one. Object names are compared along with the texts, since the other tests find the
        // actions by those names.
        TfrmMDIChildFiles* Browser = NewBrowser();
        auto* Menu = Child<QMenu>(Browser, "pmCommand");
        QStringList Items;
        for (const QAction* Action : Menu->actions())
            if (!Action->isSeparator())
                Items.append(Action->objectName() + ":" + Action->text());
        QCOMPARE(Items, (QStringList{
                            "AddFiles1:Add files...", "ExtractSelected1:Extract selected...",
                            "ImportImage1:Import image...", "ExtractAsImages1:Extract as images...",
                            "Delete1:Delete", "Rename1:Rename", "SelectAll1:Select all",
                            "CompareWith1:Compare with...", "MergeArchive1:Merge archive...",
                            "TestArchive1:Test archive"}));
        QCOMPARE(ActionOf(Browser, "Delete1")->shortcut(), QKeySequence(Qt::Key_Delete));
        QCOMPARE(ActionOf(Browser, "Rename1")->shortcut(), QKeySequence(Qt::Key_F2));
        QCOMPARE(ActionOf(Browser, "SelectAll1")->shortcut(),
                 QKeySequence(QKeySequence::SelectAll));
        QCOMPARE(EntryList(Browser)->selectionMode(), QAbstractItemView::ExtendedSelection);

        // The button pops the menu up below itself; the list's context menu is the same menu.
        auto* Button = Child<QPushButton>(Browser, "SpeedButton2");
        // The menu's top left corner must meet the button's bottom left corner: for a button 25
        // pixels high that is the point (0, 25) in the button, mapped to the screen. The check
        // waits, as the menu may come up in a later turn of the event loop.
        Button->click();
        QTRY_VERIFY(Menu->isVisible());
        QCOMPARE(Menu->pos(), Button->mapToGlobal(QPoint(0, Button->height())));
        Menu->hide();
        QListView* List = EntryList(Browser);
        // The event is sent straight to the viewport with both its local and its screen position.
        // The menu was hidden just before, so seeing it again proves that this request opened it
        // and that it is the same QMenu object.
        QContextMenuEvent Request(QContextMenuEvent::Mouse, QPoint(20, 5),
                                  List->viewport()->mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(List->viewport(), &Request);
        QTRY_VERIFY(Menu->isVisible());
        QCOMPARE(Menu->pos(), List->viewport()->mapToGlobal(QPoint(20, 5)));
        Menu->hide();
    }

    // Offered follows the order of the Names array in commandsOffered(). Adding and selecting all
    // need just a loaded archive with entries, extracting and deleting need at least one selected
    // row, and renaming needs exactly one, which is why the row with two selected differs in the
    // fourth value.
    void commandsOffered_data() {
        QTest::addColumn<bool>("Loaded");
        QTest::addColumn<QList<int>>("Selected");
        // Add, Extract, Delete, Rename, Select all
        QTest::addColumn<QList<bool>>("Offered");
        QTest::newRow("nothing loaded")
            << false << QList<int>{} << QList<bool>{false, false, false, false, false};
        QTest::newRow("nothing selected")
            << true << QList<int>{} << QList<bool>{true, false, false, false, true};
        QTest::newRow("one selected")
            << true << QList<int>{1} << QList<bool>{true, true, true, true, true};
        QTest::newRow("two selected")
            << true << QList<int>{0, 2} << QList<bool>{true, true, true, false, true};
    }

    void commandsOffered() {
        QFETCH(bool, Loaded);
        QFETCH(QList<int>, Selected);
        QFETCH(QList<bool>, Offered);
        TfrmMDIChildFiles* Browser = Loaded ? LoadedBrowser(ThreeEntries()) : NewBrowser();
        // With an empty list this only clears the selection, so "nothing selected" holds whatever
        // the load left selected.
        SelectRows(Browser, Selected);
        const char* Names[] = {"AddFiles1", "ExtractSelected1", "Delete1", "Rename1", "SelectAll1"};
        for (int i = 0; i < 5; ++i)
            QVERIFY2(ActionOf(Browser, Names[i])->isEnabled() == Offered[i], Names[i]);
    }

    void commandsOffOnlyWhileMaking() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        SelectRows(Browser, {0});
        QList<bool> Offered;
        // The hold has to be in place before the click, or the job could be over before the
        // actions are looked at.
        THeldJob Held(Browser->Jobs(), THeldJob::First());
        Child<QPushButton>(Browser, "sbtnMake")->click();
        QVERIFY(Held.WaitUntilHeld());
        for (const char* Name :
             {"AddFiles1", "ExtractSelected1", "Delete1", "Rename1", "SelectAll1"})
            Offered.append(ActionOf(Browser, Name)->isEnabled());
        // While the job is held the states are only collected. They are compared after the
        // release, because a failing QCOMPARE returns at once and would otherwise leave the test
        // with the job unfinished.
        Held.Release();
        QVERIFY(WaitForJob(Browser));
        QCOMPARE(Offered, (QList<bool>{false, false, false, false, false}));
        // Rename needs exactly one selected row, so this also shows that the selection made before
        // "Make" is still there after it.
        QVERIFY(ActionOf(Browser, "Rename1")->isEnabled());
    }

    // ---- adding files -------------------------------------------------------

    void addFiles_data() {
        QTest::addColumn<QStringList>("Files");
        QTest::addColumn<QList<TClashChoice>>("Choices");
        QTest::addColumn<int>("Questions");
        QTest::addColumn<TContents>("Expected");
        QTest::addColumn<QStringList>("Selected");
        const QString Alpha = "alpha.txt=old alpha.txt";
        const QString Beta = "beta.pcx=old beta.pcx";
        const QString Gamma = "gamma.txt=old gamma.txt";
        QTest::newRow("new, at the end")
            << QStringList{"new.txt", "z.pcx"} << QList<TClashChoice>{} << 0
            << TContents{Alpha, Beta, Gamma, "new.txt=new new.txt", "z.pcx=new z.pcx"}
            << QStringList{"new.txt", "z.pcx"};
        // Names are matched without regard to case. The entry keeps its place and its own
        // spelling, alpha.txt, and takes just the content of the file, hence "new ALPHA.TXT" under
        // the lower-case name.
        QTest::newRow("replace the first, in another case")
            << QStringList{"ALPHA.TXT"} << QList<TClashChoice>{TClashChoice::ccReplace} << 1
            << TContents{"alpha.txt=new ALPHA.TXT", Beta, Gamma} << QStringList{"alpha.txt"};
        QTest::newRow("replace the last")
            << QStringList{"gamma.txt"} << QList<TClashChoice>{TClashChoice::ccReplace} << 1
            << TContents{Alpha, Beta, "gamma.txt=new gamma.txt"} << QStringList{"gamma.txt"};
        // Skipping applies to the one file asked about: beta.pcx stays as it was and is not
        // selected, while new.txt is still added.
        QTest::newRow("skip") << QStringList{"beta.pcx", "new.txt"}
                              << QList<TClashChoice>{TClashChoice::ccSkip} << 1
                              << TContents{Alpha, Beta, Gamma, "new.txt=new new.txt"}
                              << QStringList{"new.txt"};
        // Beta.pcx raises the question and the answer covers what follows: new.txt clashes with
        // nothing and goes to the end, then alpha.txt is replaced without a second question.
        // Expected and Selected list alpha.txt first although it was added last, since a replaced
        // entry stays where it was.
        QTest::newRow("replace all asks once")
            << QStringList{"Beta.pcx", "new.txt", "alpha.txt"}
            << QList<TClashChoice>{TClashChoice::ccReplaceAll} << 1
            << TContents{"alpha.txt=new alpha.txt", "beta.pcx=new Beta.pcx", Gamma,
                         "new.txt=new new.txt"}
            << QStringList{"alpha.txt", "beta.pcx", "new.txt"};
        // new.txt is added before gamma.txt raises the question. Cancelling leaves gamma.txt alone
        // and never reaches later.txt, but does not take new.txt back.
        QTest::newRow("cancel keeps what came before")
            << QStringList{"new.txt", "gamma.txt", "later.txt"}
            << QList<TClashChoice>{TClashChoice::ccCancel} << 1
            << TContents{Alpha, Beta, Gamma, "new.txt=new new.txt"} << QStringList{"new.txt"};
    }

    void addFiles() {
        QFETCH(QStringList, Files);
        QFETCH(QList<TClashChoice>, Choices);
        QFETCH(int, Questions);
        QFETCH(TContents, Expected);
        QFETCH(QStringList, Selected);
        TTestDialogs Answers;
        std::string FileName;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries(), &FileName);
        QStringList Paths;
        for (const QString& File : Files)
            Paths.append(QString::fromStdString(SourceFile(File.toStdString())));
        // One element of the list answers one file dialog, so all paths go in together as a single
        // answer. It must be queued before the action is triggered.
        Answers.OpenFilesAnswers.append(Paths);
        Answers.ClashChoices = Choices;

        ActionOf(Browser, "AddFiles1")->trigger();
        WaitForJob(Browser);

        QCOMPARE(Answers.OpenFilesRequests.size(), 1);
        QCOMPARE(Answers.ClashRequests.size(), Questions);
        QVERIFY(Answers.ErrorTexts().isEmpty());
        // The question names the file that would replace an entry.
        for (int i = 0; i < Files.size() && Questions > 0; ++i)
            if (QStringList{"alpha.txt", "beta.pcx", "gamma.txt"}.contains(Files[i].toLower())) {
                // Only the first file that clashes can be behind request 0, so the loop stops
                // there. The loop's condition on Questions keeps this line from reading an empty
                // list of requests.
                QVERIFY(Answers.ClashRequests[0].Text.contains(Paths[i]));
                break;
            }
        // The rows, the count and the selection follow at once.
        QStringList Names;
        // Takes the part in front of the first '=', so "new.txt=new new.txt" gives "new.txt". That
        // works because no name used here contains that character.
        for (const QString& Entry : Expected)
            Names.append(Entry.section('=', 0, 0));
        QCOMPARE(RowTexts(Browser), Names);
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(),
                 QStringLiteral("%1 file(s)").arg(Names.size()));
        QStringList SelectedNames;
        for (const QModelIndex& Row : EntryList(Browser)->selectionModel()->selectedRows())
            SelectedNames.append(Row.data().toString());
        // selectedRows() promises no order, so the names are sorted before they are compared.
        SelectedNames.sort();
        QCOMPARE(SelectedNames, Selected);

        // "Make" writes what was done; a new LOD entry is stored packed.
        Make(Browser);
        QVERIFY(Answers.ErrorTexts().isEmpty());
        // Up to here only the window and its model were checked. This reads the file itself,
        // through a separate workspace, so an edit that was shown but not written fails here.
        QCOMPARE(ArchiveContents(FileName, *FFolder / "check/"), Expected);
        // The archive started with entries 0 to 2, so index 3 is the first added one. In the rows
        // that merely replace, the count stays 3 and the loop does nothing.
        for (int i = 3; i < Browser->Archive()->Count(); ++i)
            QVERIFY(Browser->Archive()->GetEntry(i)->PackedSize > 0);
    }

    void addRefusesNamesTheArchiveCannotHold() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        // The place "..\evil.txt" would lead to if its backslash were taken as a separator. On
        // this platform a backslash is an ordinary character in a file name, so the source file
        // itself lies in "in/" and cannot be what the check finds.
        const std::string Outside = *FFolder / "evil.txt";
        // The names break different rules: the first has 19 bytes where a LOD name may have 15,
        // and the second looks like a path. x.text has just 6 bytes, so it is not refused for its
        // length. ok.txt comes last to show that refusals do not stop the files after them.
        Answers.OpenFilesAnswers.append({QString::fromStdString(SourceFile("a-name-too-long.txt")),
                                         QString::fromStdString(SourceFile("..\\evil.txt")),
                                         QString::fromStdString(SourceFile("x.text")),
                                         QString::fromStdString(SourceFile("ok.txt"))});

        ActionOf(Browser, "AddFiles1")->trigger();
        WaitForJob(Browser);

        // One box names every refused file with the rule; the good one is added.
        QCOMPARE(Answers.Errors.size(), 1);
        const QString Message = Answers.Errors[0].Text;
        for (const char* Name : {"a-name-too-long.txt", "..\\evil.txt", "x.text"})
            QVERIFY2(Message.contains(QLatin1String(Name)), qPrintable(Message));
        QCOMPARE(RowTexts(Browser), (QStringList{"alpha.txt", "beta.pcx", "gamma.txt", "ok.txt"}));
        QVERIFY(!PathExists(Outside));
        // The refused files must leave nothing in the workspace either, where a copy made before
        // the name was checked would remain.
        QCOMPARE(WorkspaceNames(*Browser->Archive()),
                 (QStringList{"alpha.txt", "beta.pcx", "gamma.txt", "ok.txt"}));
    }

    // ---- deleting -------------------------------------------------------------

    void deleteAskedWithTheCount() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        SelectRows(Browser, {0, 2});
        // The first answer is No. The rows are not selected again before the second attempt, so
        // that one also relies on the selection surviving a refused question.
        Answers.Confirms = {false};
        ActionOf(Browser, "Delete1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Answers.ConfirmRequests.size(), 1);
        QVERIFY(Answers.ConfirmRequests[0].Text.contains(QLatin1String("2 selected entries")));
        QCOMPARE(RowCount(Browser), 3); // No keeps them

        Answers.Confirms = {true};
        ActionOf(Browser, "Delete1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(RowTexts(Browser), QStringList{"beta.pcx"});
        QCOMPARE(EntryNames(*Browser->Archive()), QStringList{"beta.pcx"});
        // List, model and workspace are checked separately: deleting has to remove the entry from
        // all three, or a stray file would remain behind an entry that is gone.
        QCOMPARE(WorkspaceNames(*Browser->Archive()), QStringList{"beta.pcx"});
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QStringLiteral("1 file(s)"));
        // The current row must land on the entry that is left, so that keys pressed next have a
        // row to act on.
        QCOMPARE(EntryList(Browser)->currentIndex().row(), 0);
    }

    void deleteEveryEntryByKeysThenMake() {
        TTestDialogs Answers;
        std::string FileName;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries(), &FileName);
        QVERIFY(FocusList(Browser));
        // The keys are sent to the list and reach the commands through their shortcuts, which is
        // why the focus was set and checked first.
        QTest::keyClick(EntryList(Browser), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(EntryList(Browser)->selectionModel()->selectedRows().size(), 3);
        Answers.Confirms = {true};
        QTest::keyClick(EntryList(Browser), Qt::Key_Delete);
        WaitForJob(Browser);
        QCOMPARE(Answers.ConfirmRequests.size(), 1);
        QVERIFY(Answers.ConfirmRequests[0].Text.contains(QLatin1String("3 selected entries")));
        QCOMPARE(RowCount(Browser), 0);
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QStringLiteral("0 file(s)"));
        // Select all goes off once there is nothing to select, even though an archive is still
        // loaded.
        QVERIFY(!ActionOf(Browser, "SelectAll1")->isEnabled());

        Make(Browser);
        QVERIFY(Answers.ErrorTexts().isEmpty());
        // An archive without entries must still be a file that can be written and read. The model
        // checks it here and a second browser window does the same below.
        QCOMPARE(ArchiveContents(FileName, *FFolder / "check/"), TContents{});
        TfrmMDIChildFiles* Reloaded = NewBrowser();
        LoadAndWait(Reloaded, FileName);
        QCOMPARE(RowCount(Reloaded), 0);
    }

    // ---- renaming in place -------------------------------------------------

    void renameInPlace_data() {
        // A name is compared with the other entries without regard to case. "BETA.PCX" matches
        // only the entry being renamed and is allowed, while "Gamma.TXT" matches gamma.txt and is
        // refused. "../evil.txt" has just 11 bytes, so its refusal cannot come from the length
        // limit.
        QTest::addColumn<QString>("NewName");
        QTest::addColumn<QString>("Refusal"); // empty: the rename is done
        QTest::newRow("new name") << "omega.txt"
                                  << "";
        QTest::newRow("letter case only") << "BETA.PCX"
                                          << "";
        QTest::newRow("another entry's name") << "Gamma.TXT"
                                              << "another entry has that name";
        QTest::newRow("too long for a LOD") << "a-name-too-long.txt"
                                            << "at most 15 bytes";
        QTest::newRow("out of the workspace") << "../evil.txt"
                                              << "one plain file name";
        QTest::newRow("empty") << ""
                               << "cannot be empty";
    }

    void renameInPlace() {
        QFETCH(QString, NewName);
        QFETCH(QString, Refusal);
        TTestDialogs Answers;
        std::string FileName;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries(), &FileName);
        QVERIFY(FocusList(Browser));
        SelectRow(Browser, 1);
        QTest::keyClick(EntryList(Browser), Qt::Key_F2);
        QLineEdit* Editor = RenameEditor(Browser);
        QVERIFY(Editor != nullptr);
        QCOMPARE(Editor->text(), QStringLiteral("beta.pcx"));
        // Keys that edit the text stay with the editor: Delete deletes no entry.
        Editor->selectAll();
        // Delete is also the shortcut of the command that deletes entries. Here it has to empty
        // the editor without any confirmation being asked for. The new name is then typed into an
        // empty field, and in the row named "empty" nothing is typed, so the field stays empty.
        QTest::keyClick(Editor, Qt::Key_Delete);
        QCOMPARE(Answers.ConfirmRequests.size(), 0);
        QTest::keyClicks(Editor, NewName);
        // The Enter that ends the edit opens no entry.
        int Opened = 0;
        Browser->OnOpenEntry = [&](THMM3CustomArchive&, const std::string&, THMM3ArchiveEntry&) {
            ++Opened;
        };
        // Return also opens the selected entry when the list has the focus. The counter set up
        // above catches an Enter that passes from the closing editor to the list.
        QTest::keyClick(Editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // a refusal is shown once the editor has closed
        QCOMPARE(Opened, 0);
        if (!Refusal.isEmpty()) {
            // The refused name is back in the editor, to be corrected; Escape gives up.
            QTRY_VERIFY(RenameEditor(Browser) != nullptr);
            QCOMPARE(RenameEditor(Browser)->text(), NewName);
            QTest::keyClick(RenameEditor(Browser), Qt::Key_Escape);
        }
        QTRY_VERIFY(RenameEditor(Browser) == nullptr);

        const QString Shown = Refusal.isEmpty() ? NewName : QStringLiteral("beta.pcx");
        QCOMPARE(RowTexts(Browser), (QStringList{"alpha.txt", Shown, "gamma.txt"}));
        QCOMPARE(EntryNames(*Browser->Archive()), (QStringList{"alpha.txt", Shown, "gamma.txt"}));
        QStringList Files = {Shown, "alpha.txt", "gamma.txt"};
        // QString sorts by character code, capitals before small letters: for "BETA.PCX" the order
        // becomes BETA.PCX, alpha.txt, gamma.txt. The names of the workspace files are expected in
        // that same order.
        Files.sort();
        QCOMPARE(WorkspaceNames(*Browser->Archive()), Files);
        // "../evil.txt" could end up in different places depending on which folder it is resolved
        // against, so both the temp folder and the scratch folder are checked.
        QVERIFY(!PathExists(*FFolder / "Temp/evil.txt"));
        QVERIFY(!PathExists(*FFolder / "evil.txt"));
        if (Refusal.isEmpty()) {
            QVERIFY(Answers.ErrorTexts().isEmpty());
            Make(Browser);
            // The content still reads "old beta.pcx" under the new name: a rename changes the name
            // and leaves the bytes and the entry's place alone.
            QCOMPARE(ArchiveContents(FileName, *FFolder / "check/"),
                     (TContents{"alpha.txt=old alpha.txt", Shown + "=old beta.pcx",
                                "gamma.txt=old gamma.txt"}));
        } else {
            QCOMPARE(Answers.Errors.size(), 1);
            QVERIFY2(Answers.Errors[0].Text.contains(Refusal), qPrintable(Answers.Errors[0].Text));
        }
    }

    void renameOffersOneRow() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        SelectRows(Browser, {0, 1});
        // With two rows selected the action is disabled, and trigger() does nothing on a disabled
        // action, so no editor may open.
        ActionOf(Browser, "Rename1")->trigger();
        QVERIFY(RenameEditor(Browser) == nullptr);
        SelectRows(Browser, {2});
        ActionOf(Browser, "Rename1")->trigger();
        QVERIFY(RenameEditor(Browser) != nullptr);
        // SelectRows() does not move the current index, so gamma.txt in the editor shows that the
        // command follows the selected row.
        QCOMPARE(RenameEditor(Browser)->text(), QStringLiteral("gamma.txt"));
    }

    // ---- extracting -------------------------------------------------------------

    void extract_data() {
        // The answers concern alpha.txt, the one file already in the folder. Skipping leaves it as
        // "mine" and goes on to gamma.txt, while cancelling also leaves gamma.txt unwritten,
        // although that name is free.
        QTest::addColumn<QList<TClashChoice>>("Choices");
        QTest::addColumn<QString>("Alpha"); // what the folder's alpha.txt holds after
        QTest::addColumn<bool>("GammaWritten");
        QTest::newRow("replace") << QList<TClashChoice>{TClashChoice::ccReplace} << "old alpha.txt"
                                 << true;
        QTest::newRow("skip") << QList<TClashChoice>{TClashChoice::ccSkip} << "mine" << true;
        QTest::newRow("cancel") << QList<TClashChoice>{TClashChoice::ccCancel} << "mine" << false;
    }

    void extract() {
        QFETCH(QList<TClashChoice>, Choices);
        QFETCH(QString, Alpha);
        QFETCH(bool, GammaWritten);
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        const std::string Folder = *FFolder / "out/";
        mkdir(Folder.c_str(), 0777);
        WriteFileBytes(Folder + "alpha.txt", BytesOf("mine"));
        // An edit in the workspace is what is extracted.
        WriteFileBytes(Browser->Archive()->WorkPath() + "gamma.txt", BytesOf("edited"));
        // The rows are selected in reverse on purpose, so the outcome must not depend on the order
        // in which they were picked.
        SelectRows(Browser, {2, 0});
        Answers.FolderAnswers.append(QString::fromStdString(Folder));
        Answers.ClashChoices = Choices;

        ActionOf(Browser, "ExtractSelected1")->trigger();
        WaitForJob(Browser);

        QCOMPARE(Answers.FolderRequests.size(), 1);
        // gamma.txt does not exist in the folder, so just one question may come up.
        QCOMPARE(Answers.ClashRequests.size(), 1);
        QVERIFY(Answers.ClashRequests[0].Text.contains(QLatin1String("alpha.txt")));
        QVERIFY(Answers.ErrorTexts().isEmpty());
        QCOMPARE(TextOf(ReadFileBytes(Folder + "alpha.txt")), Alpha);
        QCOMPARE(PathExists(Folder + "gamma.txt"), GammaWritten);
        if (GammaWritten)
            QCOMPARE(TextOf(ReadFileBytes(Folder + "gamma.txt")), QStringLiteral("edited"));
        // Nothing else: no unselected entry, no part of a copy.
        QStringList Written;
        // Listing the whole folder also catches what the checks by name would miss, such as
        // beta.pcx, which was not selected, or a temporary file left after a cancel.
        for (const std::string& Name : FolderNames(Folder))
            Written.append(QString::fromStdString(Name));
        const QStringList Expected =
            GammaWritten ? QStringList{"alpha.txt", "gamma.txt"} : QStringList{"alpha.txt"};
        QCOMPARE(Written, Expected);
    }

    void extractReplacesALinkNotItsTarget() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        const std::string Folder = *FFolder / "out/";
        mkdir(Folder.c_str(), 0777);
        const std::string Elsewhere = FFolder->Write("elsewhere.txt", BytesOf("keep me"));
        // Opening beta.pcx for writing would follow the link and overwrite elsewhere.txt.
        // Replacing therefore has to remove the link itself and put a new file in its place. The
        // check on symlink() makes sure the link exists, as the test would mean nothing without
        // it.
        QCOMPARE(symlink(Elsewhere.c_str(), (Folder + "beta.pcx").c_str()), 0);
        SelectRows(Browser, {1});
        Answers.FolderAnswers.append(QString::fromStdString(Folder));
        Answers.ClashChoices = {TClashChoice::ccReplace};

        ActionOf(Browser, "ExtractSelected1")->trigger();
        WaitForJob(Browser);

        QCOMPARE(Answers.ClashRequests.size(), 1);
        QCOMPARE(TextOf(ReadFileBytes(Elsewhere)), QStringLiteral("keep me"));
        struct stat St {};
        // lstat() looks at the name itself and does not follow a link. With stat() a link that was
        // still there would pass as a regular file, because its target is one.
        QCOMPARE(lstat((Folder + "beta.pcx").c_str(), &St), 0);
        QVERIFY(S_ISREG(St.st_mode));
        QCOMPARE(TextOf(ReadFileBytes(Folder + "beta.pcx")), QStringLiteral("old beta.pcx"));
    }

    // ---- dragging in and out ---------------------------------------------------

    void dropFiles() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        const std::string Folder = *FFolder / "a-folder";
        mkdir(Folder.c_str(), 0777);
        QMimeData Data;
        // Good and bad items alternate, so the last file shows that neither the folder nor the web
        // address stops the ones after it.
        Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(SourceFile("one.txt"))),
                      QUrl::fromLocalFile(QString::fromStdString(Folder)),
                      QUrl(QStringLiteral("https://example.org/two.txt")),
                      QUrl::fromLocalFile(QString::fromStdString(SourceFile("two.txt")))});
        QWidget* Viewport = EntryList(Browser)->viewport();
        const QPoint Where(10, 10);
        QDragEnterEvent Enter(Where, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(Viewport, &Enter);
        QVERIFY(Enter.isAccepted());
        // The drag offers both copy and move. Copy must be the one chosen, since after a move the
        // program the files came from may delete its originals.
        QCOMPARE(Enter.dropAction(), Qt::CopyAction);
        QDropEvent Drop(Where, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(Viewport, &Drop);
        QVERIFY(Drop.isAccepted());

        // The files are added once the drop has ended; the folder and the URL of another
        // computer are refused by name, in one box, and the files beside them are added.
        QTRY_COMPARE(RowCount(Browser), 5);
        QCOMPARE(RowTexts(Browser),
                 (QStringList{"alpha.txt", "beta.pcx", "gamma.txt", "one.txt", "two.txt"}));
        QCOMPARE(Answers.Errors.size(), 1);
        const QString Message = Answers.Errors[0].Text;
        QVERIFY2(Message.contains(QString::fromStdString(Folder)), qPrintable(Message));
        QVERIFY2(Message.contains(QLatin1String("folder")), qPrintable(Message));
        QVERIFY2(Message.contains(QLatin1String("https://example.org/two.txt")),
                 qPrintable(Message));
        QCOMPARE(WorkspaceNames(*Browser->Archive()),
                 (QStringList{"alpha.txt", "beta.pcx", "gamma.txt", "one.txt", "two.txt"}));
    }

    void dropFileOverAnEntryAsks() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        QMimeData Data;
        // The file's name differs from the entry beta.pcx by one capital, so this also covers
        // matching without regard to case on the way in by dragging.
        Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(SourceFile("Beta.pcx")))});
        Answers.ClashChoices = {TClashChoice::ccReplace};
        QWidget* Viewport = EntryList(Browser)->viewport();
        QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Viewport, &Enter);
        QDropEvent Drop(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Viewport, &Drop);
        QTRY_COMPARE(Answers.ClashRequests.size(), 1);
        QVERIFY(WaitForJob(Browser)); // the question comes first, then the add's job
        QCOMPARE(RowTexts(Browser), (QStringList{"alpha.txt", "beta.pcx", "gamma.txt"}));
        // The workspace file keeps the entry's spelling and takes the dropped file's content.
        QCOMPARE(TextOf(ReadFileBytes(Browser->Archive()->WorkPath() + "beta.pcx")),
                 QStringLiteral("new Beta.pcx"));
    }

    void dropRefusedWithoutAnArchive() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = NewBrowser();
        QMimeData Data;
        Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(SourceFile("one.txt")))});
        QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(EntryList(Browser)->viewport(), &Enter);
        // The drag is already turned down when it enters. A drop is delivered only after an
        // accepted enter, so none is sent here.
        QVERIFY(!Enter.isAccepted());
    }

    void dragOutOffersWorkspaceFiles() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        QListView* List = EntryList(Browser);
        QVERIFY(List->dragEnabled());
        SelectRows(Browser, {0, 2});
        const QModelIndexList Rows = List->selectionModel()->selectedRows();
        for (const QModelIndex& Row : Rows)
            QVERIFY(List->model()->flags(Row).testFlag(Qt::ItemIsDragEnabled));
        QVERIFY(List->model()->supportedDragActions().testFlag(Qt::CopyAction));
        // mimeData() hands a new object to its caller, who must delete it; in a real drag QDrag
        // takes that part.
        std::unique_ptr<QMimeData> Data(List->model()->mimeData(Rows));
        QVERIFY(Data != nullptr);
        const QString Work = QString::fromStdString(Browser->Archive()->WorkPath());
        // Both entries are stored packed, yet the URLs name their workspace files, whose content
        // other programs can read directly. The order must match the selected rows, because the
        // lists are compared item by item.
        QList<QUrl> Expected = {QUrl::fromLocalFile(Work + "alpha.txt"),
                                QUrl::fromLocalFile(Work + "gamma.txt")};
        QCOMPARE(Data->urls(), Expected);
        for (const QUrl& Url : Data->urls()) {
            // The program that receives the drop knows nothing of this one's current folder, so
            // the paths must be absolute and the files must already exist when the drag starts.
            QVERIFY(QFileInfo(Url.toLocalFile()).isAbsolute());
            QVERIFY(QFileInfo::exists(Url.toLocalFile()));
        }
    }

    // ---- names that are no plain text ---------------------------------------------

    // A name shows as its UTF-8 text, other bytes and control characters as "\xNN", a
    // backslash doubled; renaming it to what it shows changes nothing, and dragging it out
    // or extracting it reaches the file of its very bytes.
    void namesKeepTheirBytes_data() {
        QTest::addColumn<QByteArray>("Name");
        QTest::addColumn<QString>("Shown");
        QTest::addColumn<bool>("Plain"); // a plain file name: it has a workspace file
        // 0xe9 begins a three-byte sequence in UTF-8, but a "t" or "." follows, so the byte is
        // shown as "\xe9". The next row holds the same letter as valid UTF-8 and is shown as the
        // letter itself.
        QTest::newRow("Latin-1 bytes") << QByteArray("\xe9t\xe9.txt") << "\\xe9t\\xe9.txt" << true;
        QTest::newRow("UTF-8") << QByteArray("\xc3\xa9t\xc3\xa9.txt")
                               << QString::fromUtf8("\xc3\xa9t\xc3\xa9.txt") << true;
        // 0xc3 announces a second byte, but a "." follows. The byte must appear as "\xc3" and not
        // as a replacement character, which could not be turned back into the name.
        QTest::newRow("cut UTF-8") << QByteArray("\xc3.txt") << "\\xc3.txt" << true;
        // The "z" after the escape matters: C++ reads as many hex digits as follow, so a letter
        // from a to f there would become part of the byte.
        QTest::newRow("control") << QByteArray("a\x01z.txt") << "a\\x01z.txt" << true;
        QTest::newRow("delete") << QByteArray("a\x7fz.txt") << "a\\x7fz.txt" << true;
        // Four bytes of UTF-8 make one character that takes two units in a QString, so code that
        // goes through the name unit by unit must not split it.
        QTest::newRow("past U+FFFF") << QByteArray("\xf0\x9f\x98\x80.txt")
                                     << QString::fromUtf8("\xf0\x9f\x98\x80.txt") << true;
        // The name holds a real backslash followed by "x41". Shown without doubling it would read
        // as the byte 0x41, and confirming the rename unchanged would turn the name into "aA.txt".
        QTest::newRow("backslash") << QByteArray("a\\x41.txt") << "a\\\\x41.txt" << false;
    }

    void namesKeepTheirBytes() {
        QFETCH(QByteArray, Name);
        QFETCH(QString, Shown);
        QFETCH(bool, Plain);
        TTestDialogs Answers;
        const std::string Bytes = Name.toStdString();
        // The name under test sits in row 1 between two ordinary ones. z.txt in row 2 is there to
        // be renamed later on.
        TfrmMDIChildFiles* Browser = LoadedBrowser(BuildLod(
            {{"alpha.txt", BytesOf("a")}, {Bytes, BytesOf("content"), true}, {"z.txt", {}}}));
        QCOMPARE(RowTexts(Browser).value(1), Shown);

        // F2, then Enter with the name as shown: nothing renamed, nothing marked.
        QVERIFY(FocusList(Browser));
        SelectRow(Browser, 1);
        QTest::keyClick(EntryList(Browser), Qt::Key_F2);
        QLineEdit* Editor = RenameEditor(Browser);
        QVERIFY(Editor != nullptr);
        QCOMPARE(Editor->text(), Shown);
        QTest::keyClick(Editor, Qt::Key_Return);
        QTRY_VERIFY(RenameEditor(Browser) == nullptr);
        QCoreApplication::processEvents();
        // The shown text has to decode to exactly the bytes it came from. Comparing the stored
        // bytes catches a name that looks the same but was encoded anew, such as 0xe9 turned into
        // two bytes of UTF-8.
        QCOMPARE(Browser->Archive()->GetEntry(1)->NameText(), Bytes);
        Browser->RefreshChangeMarks();
        QVERIFY(!Browser->isWindowModified());
        QVERIFY(Answers.ErrorTexts().isEmpty());

        // The filter finds the name as it is shown.
        Child<QLineEdit>(Browser, "edFilter")->setText(Shown);
        QCOMPARE(RowTexts(Browser), QStringList{Shown});
        // The list is unfiltered again, so rows 1 and 2 below are once more entries 1 and 2.
        Child<QLineEdit>(Browser, "edFilter")->clear();

        // Typing a byte as "\xNN" names it.
        SelectRow(Browser, 2);
        QTest::keyClick(EntryList(Browser), Qt::Key_F2);
        // The eight characters typed here stand for five bytes: 0xe8 and then ".txt".
        RenameEditor(Browser)->setText(QStringLiteral("\\xe8.txt"));
        QTest::keyClick(RenameEditor(Browser), Qt::Key_Return);
        QTRY_VERIFY(RenameEditor(Browser) == nullptr);
        QCOMPARE(Browser->Archive()->GetEntry(2)->NameText(), std::string("\xe8.txt"));

        SelectRow(Browser, 1);
        QListView* List = EntryList(Browser);
        QCOMPARE(List->model()->flags(RowAt(Browser, 1)).testFlag(Qt::ItemIsDragEnabled), Plain);
        // A name with a backslash has no workspace file of its own, so there is no URL and no
        // extracted file left to check.
        if (!Plain)
            return;
        // The URL dragged out names the workspace file of the entry's bytes.
        std::unique_ptr<QMimeData> Data(List->model()->mimeData({RowAt(Browser, 1)}));
        QCOMPARE(Data->urls().size(), 1);
        // The encoded form is read because toLocalFile() returns a QString, in which a byte such
        // as 0xe9 that is not valid UTF-8 could be lost.
        const QByteArray Encoded = Data->urls()[0].toEncoded();
        QVERIFY2(Encoded.startsWith("file:///"), Encoded.constData());
        const std::string File = QByteArray::fromPercentEncoding(Encoded.mid(7)).toStdString();
        QCOMPARE(File.substr(File.size() - Bytes.size()), Bytes);
        struct stat Info {};
        // stat() gets the raw bytes and so bypasses Qt's own conversion of file names: the file
        // must exist under exactly this name.
        QCOMPARE(::stat(File.c_str(), &Info), 0);

        // Extracting writes the file of its bytes.
        const std::string Folder = *FFolder / "out/";
        mkdir(Folder.c_str(), 0777);
        Answers.FolderAnswers.append(QString::fromStdString(Folder));
        // Row 1 is still selected from the drag check above, so this extracts the entry under
        // test.
        ActionOf(Browser, "ExtractSelected1")->trigger();
        WaitForJob(Browser);
        QVERIFY(Answers.ErrorTexts().isEmpty());
        QCOMPARE(TextOf(ReadFileBytes(Folder + Bytes)), QStringLiteral("content"));
    }

    // An entry whose name is no plain file name is listed, but nothing opens, shows, drags
    // or extracts a file by it: a path built from it would lie outside the workspace.
    void unplainNamesAreNotOpened() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser =
            LoadedBrowser(BuildLod({{"alpha.txt", BytesOf("a")}, {"../x.txt", BytesOf("inside")}}));
        // Where the name leads from the workspace: a file that must stay untouched.
        const std::string Name = Browser->Archive()->GetEntry(1)->NameText();
        // The load must have kept the name with its "../". Were it altered on the way in, the
        // checks below would pass without testing anything.
        QVERIFY2(Name.rfind("../", 0) == 0, Name.c_str());
        const std::string Outside = Browser->Archive()->WorkPath() + Name;
        // The entry holds "inside" and this file "outside", so any write that goes through the
        // name shows up in the final comparison.
        WriteFileBytes(Outside, BytesOf("outside"));
        int Opened = 0;
        Browser->OnOpenEntry = [&](THMM3CustomArchive&, const std::string&, THMM3ArchiveEntry&) {
            ++Opened;
        };
        // The preview is switched on before the row is selected, so that the selection makes it
        // try this entry and show its message.
        Child<QPushButton>(Browser, "sbtnPreview")->setChecked(true);
        QCOMPARE(RowTexts(Browser).value(1), QString::fromStdString(Name));

        SelectRow(Browser, 1);
        QVERIFY2(Child<QLabel>(Browser, "lbPreviewMessage")
                     ->text()
                     .contains(QStringLiteral("not a plain file name")),
                 qPrintable(Child<QLabel>(Browser, "lbPreviewMessage")->text()));
        QVERIFY(FocusList(Browser));
        QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        QCOMPARE(Opened, 0);
        // Errors add up over the test: the first is from Enter, and the second, checked further
        // down, is from extracting.
        QCOMPARE(Answers.Errors.size(), 1);
        QVERIFY(Answers.Errors[0].Text.contains(QStringLiteral("not a plain file name")));
        QVERIFY(
            !EntryList(Browser)->model()->flags(RowAt(Browser, 1)).testFlag(Qt::ItemIsDragEnabled));
        std::unique_ptr<QMimeData> Data(EntryList(Browser)->model()->mimeData({RowAt(Browser, 1)}));
        // Either no drag data at all or data without a URL will do. What must not happen is a URL
        // that points outside the workspace.
        QVERIFY(Data == nullptr || Data->urls().isEmpty());

        const std::string Folder = *FFolder / "out/";
        mkdir(Folder.c_str(), 0777);
        Answers.FolderAnswers.append(QString::fromStdString(Folder));
        ActionOf(Browser, "ExtractSelected1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Answers.Errors.size(), 2);
        QVERIFY(Answers.Errors[1].Text.contains(QStringLiteral("not a plain file name")));
        QCOMPARE(TextOf(ReadFileBytes(Outside)), QStringLiteral("outside"));

        // A plain name still opens.
        SelectRow(Browser, 0);
        QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        // This proves the counter is really connected, so the 0 further up meant a refusal and not
        // a callback that is never called.
        QCOMPARE(Opened, 1);
    }

    // Edits made while a filter narrows the rows: the filter keeps narrowing what the edit
    // leaves, the count follows, and what changed is marked at once.
    void editsUnderAFilter() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        Child<QLineEdit>(Browser, "edFilter")->setText(QStringLiteral("*.txt"));
        QCOMPARE(RowTexts(Browser), (QStringList{"alpha.txt", "gamma.txt"}));

        // One added file matches the filter and the other does not: omega.pcx must enter the
        // archive without appearing in the list.
        Answers.OpenFilesAnswers.append({QString::fromStdString(SourceFile("delta.txt")),
                                         QString::fromStdString(SourceFile("omega.pcx"))});
        ActionOf(Browser, "AddFiles1")->trigger();
        WaitForJob(Browser);
        QVERIFY(Answers.ErrorTexts().isEmpty());
        // The archive now holds alpha.txt, beta.pcx, gamma.txt, delta.txt and omega.pcx. Three of
        // the five end in .txt, which gives "3 of 5 file(s)", and delta.txt comes after gamma.txt
        // because added entries go to the end.
        QCOMPARE(RowTexts(Browser), (QStringList{"alpha.txt", "gamma.txt", "delta.txt"}));
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QStringLiteral("3 of 5 file(s)"));
        const auto* Rows = qobject_cast<TEntryListModel*>(EntryList(Browser)->model());
        // RowChanged() is asked for rows as shown, so 2 is delta.txt here although it is entry 3
        // of the archive. alpha.txt in row 0 must stay unmarked.
        QVERIFY(!Rows->RowChanged(0));
        QVERIFY(Rows->RowChanged(2));
        QVERIFY(ShownCaption(Browser).endsWith(QLatin1String(" *")));

        // A rename out of the filter's reach takes the row away; back into it, brings it back.
        SelectRow(Browser, 0);
        // Setting the data on the model renames the entry without opening an editor. The index is
        // fetched again for the call, as one kept from earlier could be out of date once the rows
        // have changed.
        QVERIFY(
            EntryList(Browser)->model()->setData(RowAt(Browser, 0), QStringLiteral("alpha.pcx")));
        QCOMPARE(RowTexts(Browser), (QStringList{"gamma.txt", "delta.txt"}));
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QStringLiteral("2 of 5 file(s)"));
        Child<QLineEdit>(Browser, "edFilter")->clear();
        // Without the filter alpha.pcx is still first, so the rename kept its place, and omega.pcx
        // appears although it was hidden from the moment it was added.
        QCOMPARE(RowTexts(Browser),
                 (QStringList{"alpha.pcx", "beta.pcx", "gamma.txt", "delta.txt", "omega.pcx"}));
    }
};

// Creates the QApplication the widgets need and runs the private slots as tests. The moc output is
// included below because a class with Q_OBJECT that is defined in a .cpp file must have its
// generated code compiled together with it.
QTEST_MAIN(TBrowserEditingTest)
#include "tst_BrowserEditing.moc"

// The browser's long commands as jobs: adding, deleting, extracting, merging, importing
// pictures and extracting them, each cancelled at its first, middle and last step, leave
// the rows, the change marks and every file (workspace, target folder) as they were; the
// questions come before the job; a job's error shows in the window that started it.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "DefWriter.h"
#include "Jobs.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "../PCXTestImages.h"
#include "imaging/PngFile.h"
#include "model/archives/DataFile.h"
#include "model/sprites/DefExport.h"
#include "model/sprites/DefFile.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/jobs/CommandJob.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

QAction* ActionOf(const QObject* Browser, const char* Name) {
    return Child<QAction>(Browser, Name);
}

TTestDef Sprite() {
    TTestDef Def;
    Def.Width = 6;
    Def.Height = 4;
    Def.Palette = RampPalette();
    Def.Groups = {{2,
                   {{"a", 1, 3, 2, 1, 1, {9, 9, 255, 7, 0, 8}},
                    {"b", 3, 6, 4, 0, 0, SamplePixels(6, 4, 1)}}}};
    return Def;
}

// hero01.pcx (8-bit), icon.PCX (24-bit), walk.def and notes.txt.
TBytes Archive() {
    return BuildLod({{"hero01.pcx", PCX8(3, 2, {0, 1, 2, 3, 250, 255}, RampPalette())},
                     {"icon.PCX", PCX24(2, 1, {{1, 2, 3}, {200, 100, 50}})},
                     {"walk.def", DefBytes(Sprite()), true},
                     {"notes.txt", BytesOf("hello")}});
}

// What a user and the disk show of a browser's state.
struct TState {
    QStringList Rows;
    QList<int> ChangedRows;
    bool Modified;
    std::map<std::string, TBytes> Files; // everything under the test's folder

    bool operator==(const TState&) const = default;
};

} // namespace

class TCommandJobsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    std::vector<QPointer<QWidget>> FWindows;

    TfrmMDIChildFiles* LoadedBrowser() { return LoadedLodBrowser(*FFolder, FWindows, Archive()); }

    TState StateOf(const TfrmMDIChildFiles* Browser) const {
        TState State{
            RowTexts(Browser), {}, Browser->isWindowModified(), FolderContents(FFolder->Path())};
        const auto* Rows = qobject_cast<const TEntryListModel*>(EntryList(Browser)->model());
        for (int Row = 0; Row < RowCount(Browser); ++Row)
            if (Rows->RowChanged(Row))
                State.ChangedRows.append(Row);
        return State;
    }

    std::string Out() const { return *FFolder / "out"; }

    // The input files of the commands, made before the state is taken: three files to add,
    // a second archive to merge, three pictures to import, a target folder holding a file
    // of an entry's name and a picture of another's.
    void MakeInputs() {
        mkdir((*FFolder / "in").c_str(), 0777);
        for (const char* Name : {"a.txt", "b.txt", "c.txt"})
            FFolder->Write(std::string("in/") + Name, BytesOf(std::string("new ") + Name));
        FFolder->Write("other.lod", BuildLod({{"x.txt", BytesOf("x")},
                                              {"hero01.pcx", BytesOf("not a picture")},
                                              {"y.txt", BytesOf("y")}}));
        SaveIndexedPngFile(*FFolder / "in/HERO01.png", 3, 2, TBytes{5, 6, 7, 8, 9, 10}.data(),
                           RampPalette());
        THMM3PCXImage True;
        LoadImage(True, PCX24(1, 1, {{9, 8, 7}}));
        WriteFileBytes(*FFolder / "in/new.bmp", BitmapBytes(True));
        THMM3DefFile Def;
        Def.LoadFromBytes(DefBytes(Sprite()));
        ExportDefFrames(Def, *FFolder / "in/walk2", PngFrameFormat());
        mkdir(Out().c_str(), 0777);
        WriteFileBytes(Out() + "/hero01.pcx", BytesOf("mine"));
        WriteFileBytes(Out() + "/icon.png", BytesOf("my icon"));
    }

    // Starts the command Command on the browser, with the dialogs' answers it needs; every
    // command works on three items.
    void Start(TfrmMDIChildFiles* Browser, TTestDialogs& Answers, const QString& Command) {
        const auto In = [this](const char* Name) {
            return QString::fromStdString(*FFolder / Name);
        };
        const auto SelectFirstThree = [Browser] {
            auto* Selection = EntryList(Browser)->selectionModel();
            Selection->clearSelection();
            for (int Row = 0; Row < 3; ++Row)
                Selection->select(RowAt(Browser, Row), QItemSelectionModel::Select);
        };
        if (Command == "add") {
            Answers.OpenFilesAnswers.append({In("in/a.txt"), In("in/b.txt"), In("in/c.txt")});
            ActionOf(Browser, "AddFiles1")->trigger();
        } else if (Command == "delete") {
            SelectFirstThree();
            Answers.Confirms.append(true);
            ActionOf(Browser, "Delete1")->trigger();
        } else if (Command == "extract") {
            SelectFirstThree();
            Answers.FolderAnswers.append(QString::fromStdString(Out()));
            Answers.ClashChoices = {TClashChoice::ccReplace};
            ActionOf(Browser, "ExtractSelected1")->trigger();
        } else if (Command == "extractAsImages") {
            SelectFirstThree();
            Answers.FolderAnswers.append(QString::fromStdString(Out()));
            Answers.ClashChoices = {TClashChoice::ccReplace};
            ActionOf(Browser, "ExtractAsImages1")->trigger();
        } else if (Command == "merge") {
            Answers.OpenAnswers.append(In("other.lod"));
            Answers.ClashChoices = {TClashChoice::ccReplace};
            ActionOf(Browser, "MergeArchive1")->trigger();
        } else if (Command == "importImage") {
            Answers.OpenFilesAnswers.append(
                {In("in/HERO01.png"), In("in/new.bmp"), In("in/walk2/def.txt")});
            Answers.ClashChoices = {TClashChoice::ccReplace};
            ActionOf(Browser, "ImportImage1")->trigger();
        } else {
            QFAIL("unknown command");
        }
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() {
        for (const QPointer<QWidget>& Window : FWindows)
            delete Window.data();
        FWindows.clear();
        FFolder.reset();
    }

    void cancelLeavesEverythingAsItWas_data() {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<int>("Step");
        QTest::addColumn<int>("Questions"); // asked before the job, none after
        const std::pair<const char*, int> Commands[] = {{"add", 0},         {"delete", 0},
                                                        {"extract", 1},     {"merge", 1},
                                                        {"importImage", 1}, {"extractAsImages", 1}};
        for (const auto& [Command, Questions] : Commands)
            for (const auto& [Where, Step] : {std::pair{"start", 1}, std::pair{"middle", 2},
                                              std::pair{"end", 3}, std::pair{"not", 0}})
                QTest::addRow("%s, cancelled at the %s", Command, Where)
                    << QString::fromLatin1(Command) << Step << Questions;
    }
    void cancelLeavesEverythingAsItWas() {
        QFETCH(QString, Command);
        QFETCH(int, Step);
        QFETCH(int, Questions);
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser();
        MakeInputs();
        const TState Before = StateOf(Browser);
        int AskedAtFirstStep = -1;
        bool ListPaintedMeanwhile = false; // the list may paint while the work changes it
        bool RowsReadEntriesMeanwhile = false; // the rows show copies while it changes them
        const QWidget* List = EntryList(Browser);
        const auto* Rows = qobject_cast<const TEntryListModel*>(EntryList(Browser)->model());
        Browser->Jobs().OnStep = [&, Step](TJob& Job, const TJobProgress& Now) {
            if (AskedAtFirstStep < 0)
                AskedAtFirstStep = static_cast<int>(Answers.ClashRequests.size());
            ListPaintedMeanwhile = ListPaintedMeanwhile || List->updatesEnabled();
            RowsReadEntriesMeanwhile = RowsReadEntriesMeanwhile || !Rows->Frozen();
            if (Step > 0 && Now.Index == Step)
                Job.Cancel();
        };

        Start(Browser, Answers, Command);
        QVERIFY(WaitForJob(Browser));

        QCOMPARE(Answers.ClashRequests.size(), Questions);
        QCOMPARE(AskedAtFirstStep, Questions); // every question came before the work
        QVERIFY2(Answers.ErrorTexts().isEmpty(), qPrintable(Answers.ErrorTexts().join('\n')));
        // A job that changes the entry list has the list frozen until it has ended.
        const bool ChangesList = !Command.startsWith(QStringLiteral("extract"));
        QCOMPARE(ListPaintedMeanwhile, !ChangesList);
        QCOMPARE(RowsReadEntriesMeanwhile, !ChangesList);
        QVERIFY(List->updatesEnabled());
        const TState After = StateOf(Browser);
        if (Step == 0) {
            // Run to its end, the command changes what the others leave alone.
            QVERIFY(!(After == Before));
            return;
        }
        QCOMPARE(After.Rows, Before.Rows);
        QCOMPARE(After.ChangedRows, Before.ChangedRows);
        QCOMPARE(After.Modified, Before.Modified);
        for (const auto& [Path, Content] : After.Files)
            QVERIFY2(Before.Files.count(Path) != 0 && Before.Files.at(Path) == Content,
                     Path.c_str());
        QCOMPARE(After.Files.size(), Before.Files.size());
        QVERIFY(ActionOf(Browser, "AddFiles1")->isEnabled()); // the window edits again
    }

    // The questions name what they are about: the user's picture and the entry, never the
    // converted copy (HERO01.pcx); the entry and the folder of an extract.
    void questionsNameTheirFiles_data() {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<QStringList>("Named");
        QTest::addColumn<QString>("Unnamed");
        QTest::newRow("importImage")
            << "importImage" << QStringList{"in/HERO01.png", "hero01.pcx"} << "HERO01.pcx";
        QTest::newRow("extract") << "extract" << QStringList{"out", "hero01.pcx"} << "in/";
        QTest::newRow("merge") << "merge" << QStringList{"other.lod", "hero01.pcx"} << "in/";
    }
    void questionsNameTheirFiles() {
        QFETCH(QString, Command);
        QFETCH(QStringList, Named);
        QFETCH(QString, Unnamed);
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser();
        MakeInputs();
        Start(Browser, Answers, Command);
        QVERIFY(WaitForJob(Browser));
        QCOMPARE(Answers.ClashRequests.size(), 1);
        const QString Text = Answers.ClashRequests[0].Text;
        QCOMPARE(Answers.ClashRequests[0].Parent.data(), Browser);
        for (const QString& Name : Named)
            QVERIFY2(Text.contains(Name), qPrintable(Text));
        QVERIFY2(!Text.contains(Unnamed), qPrintable(Text));
    }

    // While its job runs the browser is read-only and its list frozen; the other windows
    // work; a Cancel from the progress window's button stops the job at the held step.
    void readOnlyWhileItsJobRuns() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser();
        TfrmMDIChildFiles* Other = LoadedBrowser();
        MakeInputs();
        const TState Before = StateOf(Browser);
        THeldJob Hold(Browser->Jobs(), THeldJob::StepOf(psAddEntries, 2));
        Start(Browser, Answers, "add");
        QVERIFY(Hold.WaitUntilHeld());
        QVERIFY(Browser->Busy());
        for (const char* Name : {"AddFiles1", "Delete1", "ImportImage1", "MergeArchive1"})
            QVERIFY2(!ActionOf(Browser, Name)->isEnabled(), Name);
        QVERIFY(!EntryList(Browser)->isEnabled());
        for (const char* Name : {"sbtnSorting", "SpeedButton2", "sbtnMake"})
            QVERIFY2(!Child<QPushButton>(Browser, Name)->isEnabled(), Name);
        QVERIFY(ActionOf(Other, "AddFiles1")->isEnabled());
        QCOMPARE(RowTexts(Browser), Before.Rows); // the list shows the state before
        Browser->Jobs().Cancel();
        Hold.Release();
        QVERIFY(WaitForJob(Browser));
        QVERIFY(Answers.ErrorTexts().isEmpty());
        QCOMPARE(StateOf(Browser).Rows, Before.Rows);
        QCOMPARE(StateOf(Browser).Files, Before.Files);
        QVERIFY(ActionOf(Browser, "AddFiles1")->isEnabled());
        QVERIFY(Child<QPushButton>(Browser, "SpeedButton2")->isEnabled());
    }

    // A job that fails shows its error in the browser, and leaves the target folder as it
    // was: here a folder stands where an entry's file would go.
    void workerErrorShowsInItsWindow() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser();
        MakeInputs();
        mkdir((Out() + "/icon.PCX").c_str(), 0777);
        const auto Before = FolderContents(Out());
        Start(Browser, Answers, "extract");
        QVERIFY(WaitForJob(Browser));
        QCOMPARE(Answers.Errors.size(), 1);
        QCOMPARE(Answers.Errors[0].Parent.data(), Browser);
        QVERIFY2(Answers.Errors[0].Text.contains(QStringLiteral("icon.PCX")),
                 qPrintable(Answers.Errors[0].Text));
        QCOMPARE(FolderContents(Out()), Before);
    }
};

QTEST_MAIN(TCommandJobsTest)
#include "tst_CommandJobs.moc"

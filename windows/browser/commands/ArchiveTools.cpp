/*
 * Adds the compare, merge and test commands to the browser's menu and runs their long parts as
 * jobs. The click handlers check whether the browser may be edited, ask for a file where one is
 * needed and start the work. A job's first function does the work and leaves its outcome in a
 * shared object; the second reads that object and passes the result on through the browser's
 * callbacks. Comparing and testing read archive files, while merging changes the browser's archive
 * in memory.
 */
#include "ArchiveTools.h"

#include "model/FileKind.h"
#include "model/archives/CustomArchive.h"
#include "model/archivetools/ArchiveMerge.h"
#include "model/archivetools/ArchiveTest.h"
#include "windows/browser/commands/ArchiveCompare.h"
#include "windows/browser/commands/EntryTransfer.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/jobs/CommandJob.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/TextCodec.h"

#include <QAction>
#include <QColor>
#include <QMenu>

#include <memory>

namespace varnholt {

namespace {

constexpr int kListedDamage = 20; // the message names at most this many entries

} // namespace

TArchiveTools::TArchiveTools(const TBrowser& Browser) : QObject(Browser.Form), FBrowser(Browser) {
    setObjectName(QStringLiteral("ArchiveTools"));
    FBrowser.Menu->addSeparator();
    CompareWith1 = FBrowser.Menu->addAction(QStringLiteral("Compare with..."));
    CompareWith1->setObjectName(QStringLiteral("CompareWith1"));
    connect(CompareWith1, &QAction::triggered, this,
            Guarded(FBrowser.Form, [this](bool) { CompareWith1Click(); }));
    MergeArchive1 = FBrowser.Menu->addAction(QStringLiteral("Merge archive..."));
    MergeArchive1->setObjectName(QStringLiteral("MergeArchive1"));
    connect(MergeArchive1, &QAction::triggered, this,
            Guarded(FBrowser.Form, [this](bool) { MergeArchive1Click(); }));
    TestArchive1 = FBrowser.Menu->addAction(QStringLiteral("Test archive"));
    TestArchive1->setObjectName(QStringLiteral("TestArchive1"));
    connect(TestArchive1, &QAction::triggered, this,
            Guarded(FBrowser.Form, [this](bool) { TestArchive1Click(); }));
    // MayEdit and FileName can change without a signal to this class, so the states are worked out
    // anew whenever the menu opens.
    connect(FBrowser.Menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    UpdateActions();
}

// Comparing and testing read the archive's file and so need one. Merging adds to the archive in
// memory and also works before the first "Make".
void TArchiveTools::UpdateActions() {
    const bool MayEdit = FBrowser.MayEdit();
    const bool HasFile = !FBrowser.FileName().empty();
    CompareWith1->setEnabled(MayEdit && HasFile);
    MergeArchive1->setEnabled(MayEdit);
    TestArchive1->setEnabled(MayEdit && HasFile);
}

bool TArchiveTools::Damaged(const THMM3ArchiveEntry* Entry) const {
    return FBrowser.Rows->EntryDamaged(Entry);
}

void TArchiveTools::CompareWith1Click() {
    // The enabled state dates from the last UpdateActions, so the handler asks again before it
    // opens a dialog.
    if (!FBrowser.MayEdit() || FBrowser.FileName().empty())
        return;
    const QString File = ChooseArchive(QStringLiteral("Compare with"));
    if (!File.isEmpty())
        CompareWithFile(File);
}

void TArchiveTools::CompareWithFile(const QString& File) {
    if (FBrowser.FileName().empty())
        return;
    // Both functions below run after this method has returned, so they share ownership of the
    // outcome. The file names are captured by value for the same reason.
    auto Comparison = std::make_shared<TArchiveComparison>();
    RunCommandJob(
        FBrowser.Jobs, QStringLiteral("Comparing archives"),
        [Comparison, Here = FBrowser.FileName(), There = BytesFromText(File)](TJob& Job) {
            *Comparison = CompareArchives(Here, There, Job);
        },
        [this, Comparison] {
            // The job assigns the whole comparison in one step after CompareArchives returns. If
            // that call throws, Here is still null and the browser is told nothing.
            if (Comparison->Here != nullptr) // not cancelled, not failed
                FBrowser.Compared(std::move(*Comparison));
        });
}

void TArchiveTools::MergeArchive1Click() {
    if (!FBrowser.MayEdit())
        return;
    const QString File = ChooseArchive(QStringLiteral("Merge archive"));
    if (!File.isEmpty())
        MergeArchiveFile(File);
}

QString TArchiveTools::ChooseArchive(const QString& Title) const {
    TFileDialogOptions Options;
    Options.Title = Title;
    Options.Filter = QStringLiteral("Archives (*.lod *.snd *.vid);;All files (*)");
    return Dialogs().GetOpenFileName(FBrowser.Form, Options);
}

void TArchiveTools::MergeArchiveFile(const QString& File) {
    if (!FBrowser.MayEdit())
        return;
    // The plan is made before the job starts, so the worker gets finished answers and has nothing
    // to ask.
    TMergePlan Plan = AskMergeArchive(FBrowser.Form, *FBrowser.Archive, File);
    auto Merged = std::make_shared<size_t>(0);
    // Failures is copied out here because the plan itself is moved into the job further down; this
    // lambda has to be made before that. Merged stays 0 if the merge throws, and the status then
    // reads "Merged 0 entries".
    const auto Ended = [this, Merged, File, Failures = Plan.Failures] {
        FBrowser.Edited();
        ShowStatusText(FBrowser.Form,
                       QStringLiteral("Merged %1 entries of %2").arg(*Merged).arg(File));
        if (!Failures.isEmpty())
            ShowError(FBrowser.Form, Failures.join(QLatin1Char('\n')));
    };
    // With nothing to run, the ending is called directly, so the status and the failures still
    // appear.
    if (!Plan.Runs())
        return Ended();
    THMM3CustomArchive* Archive = FBrowser.Archive;
    // The worker changes the entry list that the rows show, so the list widget and the row model
    // are handed to the job as well.
    RunCommandJob(FBrowser.Jobs, QStringLiteral("Merging archive"),
                  [Archive, Merged, Plan = std::move(Plan)](TJob& Job) {
                      *Merged = MergeArchive(*Archive, Plan.Source, Plan.Choice, Job).size();
                  },
                  Ended,
                  {FBrowser.Form->findChild<QWidget*>(QStringLiteral("ListBox1")), FBrowser.Rows});
}

void TArchiveTools::TestArchive1Click() {
    const std::string FileName = FBrowser.FileName();
    if (!FBrowser.MayEdit() || FileName.empty())
        return;
    // The job reads the archive file only; the marks change once it has ended whole.
    struct TTestOutcome {
        // The positions in Damaged count in this directory, so it has to live until the outcome is
        // shown.
        std::unique_ptr<THMM3CustomArchive> Tested;
        std::vector<std::pair<int, std::string>> Damaged; // list position, reason
        bool Whole = false;                               // the test ran to its end
    };
    auto Outcome = std::make_shared<TTestOutcome>();
    RunCommandJob(
        FBrowser.Jobs, QStringLiteral("Testing archive"),
        [FileName, Outcome](TJob& Job) {
            // A fresh archive object is read from the file, since the browser's own may hold edits
            // that the file lacks.
            Outcome->Tested = ArchiveClassOf(FileKindOf(FileName))();
            Outcome->Tested->ReadDirectoryFromFile(FileName);
            TArchiveTestEvents Events;
            Events.Damaged = [&](int Index, const std::string& Reason) {
                Outcome->Damaged.emplace_back(Index, Reason);
            };
            TestArchiveEntries(*Outcome->Tested, FileName, {}, Events, Job);
            // Set last: an exception on the way leaves it false, and the marks in the list then
            // stay as they were.
            Outcome->Whole = true;
        },
        [this, Outcome] {
            if (Outcome->Whole)
                ShowTestOutcome(*Outcome->Tested, Outcome->Damaged);
        });
}

void TArchiveTools::ShowTestOutcome(const THMM3CustomArchive& Tested,
                                    const std::vector<std::pair<int, std::string>>& Damaged) {
    TDamagedEntries Marks;
    QStringList Lines;
    // Listed has one element for each entry of the file, so a damage position indexes it directly.
    // An element is nullptr where the browser's entry no longer matches the file; such an entry is
    // named in the message but gets no mark.
    const std::vector<THMM3ArchiveEntry*> Listed = EntriesOfFile(*FBrowser.Archive, Tested);
    for (const auto& [Index, Reason] : Damaged) {
        const THMM3ArchiveEntry& Entry = *Tested.GetEntry(Index);
        if (Listed[static_cast<size_t>(Index)] != nullptr)
            Marks.emplace(Listed[static_cast<size_t>(Index)],
                          QStringLiteral("Test archive: ") + QString::fromStdString(Reason));
        if (Lines.size() < kListedDamage)
            Lines << QStringLiteral("%1: %2").arg(TextFromBytes(Entry.NameText()),
                                                  QString::fromStdString(Reason));
    }
    // The marks are handed over before the count is looked at, so a test that finds no damage
    // updates the list too.
    FBrowser.Rows->SetDamaged(std::move(Marks));
    FBrowser.Marked();
    const auto Count = static_cast<int>(Damaged.size());
    if (Count == 0) {
        Dialogs().ShowMessage(FBrowser.Form,
                              QStringLiteral("All %1 entries are whole.").arg(Tested.Count()));
        return;
    }
    // The limit applies to the message only, not to the marks: 23 damaged entries give 20 lines
    // and "... and 3 more."
    if (Count > kListedDamage)
        Lines << QStringLiteral("... and %1 more.").arg(Count - kListedDamage);
    // The lines are filled in last. An entry name that contains "%1" would otherwise be taken for
    // a place to fill by a later arg.
    Dialogs().ShowMessage(FBrowser.Form, QStringLiteral("%1 of %2 entries are damaged:\n%3")
                                             .arg(Count)
                                             .arg(Tested.Count())
                                             .arg(Lines.join(QLatin1Char('\n'))));
}

} // namespace varnholt

// Files into an archive's workspace and entries out of it, in two phases: the questions
// first, on the GUI thread (each name that is taken already: Replace, Skip, Replace all, or
// Cancel, which leaves out that item and every later one), then the work, as one job that
// asks nothing and may run on a worker thread. An item that would fail for a reason known
// before the work (a name the archive's rules refuse, a folder, a file that cannot be read)
// is left out with its message while the questions are asked; the others go on. The work
// itself is all or nothing: an error or a cancel leaves everything as it was.
#pragma once

#include "model/archives/ArchiveEntry.h"
#include "model/archivetools/ArchiveEditing.h"
#include "model/archivetools/ArchiveMerge.h"
#include "model/shared/Job.h"
#include "windows/browser/commands/ClashQuestions.h"
#include "windows/shared/ErrorDisplay.h"

#include <QStringList>

#include <vector>

class QWidget;

namespace varnholt {

class THMM3CustomArchive;

// Runs Step; an error becomes a message in Failures, and the run goes on.
template <class Step> void RunTransferStep(QStringList& Failures, Step Action) {
    try {
        Action();
    } catch (...) {
        Failures.append(ErrorText(std::current_exception()));
    }
}

// What a transfer's job works on, decided by the questions, and the messages of the items
// left out already.
template <class Item> struct TTransferPlan {
    std::vector<Item> Items;
    QStringList Failures;
};

using TAddPlan = TTransferPlan<TFileToAdd>;
using TExtractPlan = TTransferPlan<THMM3ArchiveEntry*>;

// Asks through Questions, when Archive holds an entry of Name (in any letter case), whether
// the file File replaces its content; aReplace when there is none.
TClashQuestions::TAnswer AskReplaceEntry(TClashQuestions& Questions,
                                         const THMM3CustomArchive& Archive, const std::string& Name,
                                         const QString& File);

// Which of Files (full names) become entries: each as the entry of its file name, replacing
// the entry of that name (in any letter case) when the user agrees. Questions go to
// Dialogs() over Parent. The job: AddEntriesFromFiles(Archive, Plan.Items, Job).
TAddPlan AskAddFiles(QWidget* Parent, const THMM3CustomArchive& Archive, const QStringList& Files);

// A merge decided: the source and which of its entries it takes.
struct TMergePlan {
    std::string Source;
    TMergeChoice Choice;
    QStringList Failures; // the source cannot be read: nothing to merge
    bool Runs() const { return Failures.isEmpty(); }
};

// Which entries of the archive SourceFile a merge takes: each name the archive holds already
// (in any letter case) when the user agrees to replace it; Cancel leaves out that entry and
// every later one. A source that cannot be read gives its message as the one failure. The
// job: MergeArchive(Archive, Plan.Source, Plan.Choice, Job).
TMergePlan AskMergeArchive(QWidget* Parent, const THMM3CustomArchive& Archive,
                           const QString& SourceFile);

// Raises EFOpenError, as the job would, when Entry's workspace file cannot be read (an
// entry in the archive only has none).
void CheckEntrySource(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry);

// Which of Entries are written into Folder as plain files of their names: a file there is
// replaced when the user agrees. The job: ExtractEntries(Archive, Plan.Items, Folder, Job).
TExtractPlan AskExtractEntries(QWidget* Parent, const THMM3CustomArchive& Archive,
                               const std::vector<THMM3ArchiveEntry*>& Entries,
                               const QString& Folder);

} // namespace varnholt

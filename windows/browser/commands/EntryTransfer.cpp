/*
 * Turns candidate files or entries into plans for the jobs that do the work later. When adding and
 * extracting, each item is checked first and, if its name is taken, asked about, and it enters the
 * plan only when both let it through. Those checks run inside RunTransferStep, so an exception
 * costs one item and leaves its message in Failures. A merge instead runs as a single step,
 * because a source that cannot be read leaves nothing to choose from. One TClashQuestions object
 * serves a whole list, so an answer given for all the rest can hold for later items.
 */
#include "EntryTransfer.h"

#include "model/FileKind.h"
#include "model/archivetools/EntryExtract.h"
#include "platform/FileSystem.h"
#include "platform/Streams.h"
#include "windows/browser/commands/ClashQuestions.h"
#include "windows/browser/list/EntryNames.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/TextCodec.h"

namespace varnholt {

TClashQuestions::TAnswer AskReplaceEntry(TClashQuestions& Questions,
                                         const THMM3CustomArchive& Archive, const std::string& Name,
                                         const QString& File) {
    const THMM3ArchiveEntry* Existing = FindEntry(Archive, Name);
    // A free name needs no question; aReplace lets callers put new and replacing items into the
    // plan in the same way.
    if (Existing == nullptr)
        return TClashQuestions::TAnswer::aReplace;
    // The question shows the existing entry's own spelling, which may differ in letter case from
    // Name.
    return Questions.Ask(QStringLiteral("The archive holds an entry named \"%1\" already.\n"
                                        "Replace its content with the file \"%2\"?")
                             .arg(EntryNameText(*Existing), File));
}

TAddPlan AskAddFiles(QWidget* Parent, const THMM3CustomArchive& Archive, const QStringList& Files) {
    TAddPlan Plan;
    TClashQuestions Questions(Parent);
    for (const QString& File : Files) {
        const TFileToAdd Item{BytesFromText(File), EntryNameOfFile(BytesFromText(File))};
        // The lambda cannot continue the outer loop, so this flag tells whether the check got
        // through; it stays false when CheckFileToAdd throws.
        bool Addable = false;
        RunTransferStep(Plan.Failures, [&] {
            CheckFileToAdd(Archive, Item);
            Addable = true;
        });
        if (!Addable)
            continue;
        const auto Answer = AskReplaceEntry(Questions, Archive, Item.Name, File);
        // Stopping keeps what was agreed so far: with files A, B and C, accepting A and cancelling
        // at B leaves a plan of A alone.
        if (Answer == TClashQuestions::TAnswer::aStop)
            break;
        if (Answer == TClashQuestions::TAnswer::aReplace)
            Plan.Items.push_back(Item);
    }
    return Plan;
}

TMergePlan AskMergeArchive(QWidget* Parent, const THMM3CustomArchive& Archive,
                           const QString& SourceFile) {
    // Every() stands until the loop below has finished. With no class for the file, Failures stays
    // empty and Runs() is true, so the merge starts and raises the error itself; after an
    // exception Runs() is false.
    TMergePlan Plan{BytesFromText(SourceFile), TMergeChoice::Every(), {}};
    RunTransferStep(Plan.Failures, [&] {
        const THMM3CustomArchiveClass Class = ArchiveClassOf(FileKindOf(Plan.Source));
        if (Class == nullptr) // the merge names the fault
            return;
        auto Listed = Class();
        Listed->ReadDirectoryFromFile(Plan.Source);
        TClashQuestions Questions(Parent);
        // Holds positions in the source's directory, not names: if entry 0 is new, 1 is skipped
        // and 2 is replaced, the set is {0, 2}.
        std::unordered_set<int> Wanted;
        for (int i = 0; i < Listed->Count(); ++i) {
            const std::string Name = Listed->GetEntry(i)->NameText();
            const THMM3ArchiveEntry* Existing = FindEntry(Archive, Name);
            auto Answer = TClashQuestions::TAnswer::aReplace;
            if (Existing != nullptr)
                Answer = Questions.Ask(
                    QStringLiteral("The archive holds an entry named \"%1\" already.\n"
                                   "Replace its content with the entry \"%2\" of \"%3\"?")
                        .arg(TextFromBytes(Existing->NameText()), TextFromBytes(Name), SourceFile));
            if (Answer == TClashQuestions::TAnswer::aStop)
                break;
            if (Answer == TClashQuestions::TAnswer::aReplace)
                Wanted.insert(i);
        }
        // Also reached after Cancel. Cancelling at the very first entry gives an empty set, so the
        // merge may run but takes nothing.
        Plan.Choice = TMergeChoice::Only(std::move(Wanted));
    });
    return Plan;
}

void CheckEntrySource(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry) {
    // Opening is the whole test: the constructor raises on failure, and the stream closes again
    // when the function returns.
    TFileStream Readable(Archive.WorkspaceFileOf(Entry), TFileMode::fmOpenReadShareDenyWrite);
}

TExtractPlan AskExtractEntries(QWidget* Parent, const THMM3CustomArchive& Archive,
                               const std::vector<THMM3ArchiveEntry*>& Entries,
                               const QString& Folder) {
    TExtractPlan Plan;
    TClashQuestions Questions(Parent);
    const std::string Target = BytesFromText(Folder);
    for (THMM3ArchiveEntry* Entry : Entries) {
        std::string File;
        RunTransferStep(Plan.Failures, [&] {
            const std::string Checked = ExtractedFileOf(*Entry, Target);
            CheckEntrySource(Archive, *Entry);
            // Assigned only after both checks have passed, so an empty File below means that this
            // entry failed.
            File = Checked;
        });
        if (File.empty())
            continue;
        // The link test also catches a link whose target is missing, which still occupies the
        // name.
        if (FileExists(File) || IsSymbolicLink(File)) {
            const auto Answer = Questions.Ask(
                QStringLiteral("The folder \"%1\" holds a file named \"%2\" already.\n"
                               "Replace it with the entry?")
                    .arg(Folder, EntryNameText(*Entry)));
            if (Answer == TClashQuestions::TAnswer::aStop)
                break;
            if (Answer == TClashQuestions::TAnswer::aSkip)
                continue;
        }
        // The plan keeps the archive's own entry pointers, so the entries must stay alive until
        // the job has ended.
        Plan.Items.push_back(Entry);
    }
    return Plan;
}

} // namespace varnholt

/*
 * Moves entries into and out of an archive: files added to it, another archive merged into it,
 * entries extracted to a folder. Each function asks about a name that is already taken before it
 * overwrites anything, with one TClashQuestions serving the whole operation. The work goes through
 * RunTransferStep, and Result gathers what was done. Stop ends the asking but undoes nothing, so
 * the entries dealt with before it stay in the result.
 */
#include "EntryTransfer.h"

#include "model/ArchiveEditing.h"
#include "model/ArchiveMerge.h"
#include "model/EntryExtract.h"
#include "model/FileKind.h"
#include "platform/FileSystem.h"
#include "windows/ClashQuestions.h"
#include "windows/DialogSeam.h"
#include "windows/EntryNames.h"
#include "windows/ErrorDisplay.h"
#include "windows/TextCodec.h"

namespace varnholt {

TTransferResult AddFilesToArchive(QWidget* Parent, THMM3CustomArchive& Archive,
                                  const QStringList& Files) {
    TTransferResult Result;
    TClashQuestions Questions(Parent);
    for (const QString& File : Files) {
        const std::string Source = BytesFromText(File);
        const std::string Name = EntryNameOfFile(Source);
        // A folder is refused by the archive whatever its name: no question first.
        const THMM3ArchiveEntry* Existing =
            DirectoryExists(Source) ? nullptr : FindEntry(Archive, Name);
        // The lookup is made anew for each file, so a file also clashes with an entry that an
        // earlier file in the same list has just added.
        if (Existing != nullptr) {
            const auto Answer =
                Questions.Ask(QStringLiteral("The archive holds an entry named \"%1\" already.\n"
                                             "Replace its content with the file \"%2\"?")
                                  .arg(EntryNameText(*Existing), File));
            if (Answer == TClashQuestions::TAnswer::aStop)
                break;
            if (Answer == TClashQuestions::TAnswer::aSkip)
                continue;
        }
        RunTransferStep(Result,
                        [&] { Result.Done.push_back(AddEntryFromFile(Archive, Source, Name)); });
    }
    return Result;
}

// All questions come first and only fill Wanted; the archive is changed by the single merge at the
// end.
TTransferResult MergeArchiveInto(QWidget* Parent, THMM3CustomArchive& Archive,
                                 const QString& SourceFile) {
    TTransferResult Result;
    const std::string Source = BytesFromText(SourceFile);
    RunTransferStep(Result, [&] {
        const THMM3CustomArchiveClass Class = ArchiveClassOf(FileKindOf(Source));
        // Every entry when the source is of no kind: the merge names the fault.
        TMergeChoice Choice = TMergeChoice::Every();
        if (Class != nullptr) { // else the merge names the fault
            auto Listed = Class();
            // Only the names are needed here. The indexes put in Wanted are places in this
            // directory, and the merge is given the same file to apply them to.
            Listed->ReadDirectoryFromFile(Source);
            TClashQuestions Questions(Parent);
            std::unordered_set<int> Wanted;
            for (int i = 0; i < Listed->Count(); ++i) {
                const std::string Name = Listed->GetEntry(i)->NameText();
                const THMM3ArchiveEntry* Existing = FindEntry(Archive, Name);
                // An entry whose name is free is taken without a question.
                auto Answer = TClashQuestions::TAnswer::aReplace;
                if (Existing != nullptr)
                    Answer = Questions.Ask(
                        QStringLiteral("The archive holds an entry named \"%1\" already.\n"
                                       "Replace its content with the entry \"%2\" of \"%3\"?")
                            .arg(TextFromBytes(Existing->NameText()), TextFromBytes(Name),
                                 SourceFile));
                // What was chosen before Stop is still merged. If the user skips entry 1 and stops
                // at entry 3, Wanted is {0, 2}.
                if (Answer == TClashQuestions::TAnswer::aStop)
                    break;
                if (Answer == TClashQuestions::TAnswer::aReplace)
                    Wanted.insert(i);
            }
            Choice = TMergeChoice::Only(std::move(Wanted));
        }
        // Done is set only when the merge returns, so an exception here or above leaves it empty.
        Result.Done = MergeArchive(Archive, Source, Choice);
    });
    return Result;
}

TTransferResult ExtractEntriesToFolder(QWidget* Parent, const THMM3CustomArchive& Archive,
                                       const std::vector<THMM3ArchiveEntry*>& Entries,
                                       const QString& Folder) {
    TTransferResult Result;
    TClashQuestions Questions(Parent);
    const std::string Target = BytesFromText(Folder);
    for (THMM3ArchiveEntry* Entry : Entries) {
        // Made new for each entry: a name left from the previous one would hide that no target
        // could be worked out for this one.
        std::string File;
        RunTransferStep(Result, [&] { File = ExtractedFileOf(*Entry, Target); });
        if (File.empty())
            continue;
        // A symbolic link counts as taken too, whatever FileExists says of it, so the user is
        // asked before it is replaced.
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
        RunTransferStep(Result, [&] {
            ExtractEntry(Archive, *Entry, Target);
            // Reached only when the extraction raised nothing, so Done never names an entry that
            // failed.
            Result.Done.push_back(Entry);
        });
    }
    return Result;
}

} // namespace varnholt

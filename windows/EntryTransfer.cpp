#include "EntryTransfer.h"

#include "model/ArchiveEditing.h"
#include "model/EntryExtract.h"
#include "platform/FileSystem.h"
#include "windows/ClashQuestions.h"
#include "windows/DialogSeam.h"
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
        if (Existing != nullptr) {
            const auto Answer =
                Questions.Ask(QStringLiteral("The archive holds an entry named \"%1\" already.\n"
                                             "Replace its content with the file \"%2\"?")
                                  .arg(TextFromBytes(Existing->NameText()), File));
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

TTransferResult ExtractEntriesToFolder(QWidget* Parent, const THMM3CustomArchive& Archive,
                                       const std::vector<THMM3ArchiveEntry*>& Entries,
                                       const QString& Folder) {
    TTransferResult Result;
    TClashQuestions Questions(Parent);
    const std::string Target = BytesFromText(Folder);
    for (THMM3ArchiveEntry* Entry : Entries) {
        std::string File;
        RunTransferStep(Result, [&] { File = ExtractedFileOf(*Entry, Target); });
        if (File.empty())
            continue;
        if (FileExists(File) || IsSymbolicLink(File)) {
            const auto Answer = Questions.Ask(
                QStringLiteral("The folder \"%1\" holds a file named \"%2\" already.\n"
                               "Replace it with the entry?")
                    .arg(Folder, TextFromBytes(Entry->NameText())));
            if (Answer == TClashQuestions::TAnswer::aStop)
                break;
            if (Answer == TClashQuestions::TAnswer::aSkip)
                continue;
        }
        RunTransferStep(Result, [&] {
            ExtractEntry(Archive, *Entry, Target);
            Result.Done.push_back(Entry);
        });
    }
    return Result;
}

} // namespace varnholt

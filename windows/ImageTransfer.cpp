#include "ImageTransfer.h"

#include "imaging/Bitmap.h"
#include "imaging/FramePicture.h"
#include "imaging/PngFile.h"
#include "model/CustomArchive.h"
#include "model/DefBuild.h"
#include "model/DefExport.h"
#include "model/EntryExtract.h"
#include "model/FileKind.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "windows/ClashQuestions.h"
#include "windows/TextCodec.h"

#include <QTemporaryDir>

namespace varnholt {

namespace {

std::string BaseName(const std::string& Name) {
    const size_t Dot = Name.rfind('.');
    return Dot == std::string::npos || Dot == 0 ? Name : Name.substr(0, Dot);
}

// Where Entry goes in Folder, or empty for an entry of no picture kind.
std::string ImageTargetOf(const THMM3ArchiveEntry& Entry, const std::string& Folder) {
    const std::string File = ExtractedFileOf(Entry, Folder); // checks the name
    switch (EntryKindOf(Entry.NameText())) {
    case TFileKind::fkPCXImage:
        return BaseName(File) + ".png";
    case TFileKind::fkSprite:
        return BaseName(File);
    default:
        throw Exception("The entry \"" + Entry.NameText() +
                        "\" is neither a PCX image nor a DEF sprite; it was not extracted.");
    }
}

void WriteImageOf(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry,
                  const std::string& Target) {
    const std::string Source = Archive.WorkspaceFileOf(Entry);
    if (EntryKindOf(Entry.NameText()) == TFileKind::fkSprite) {
        THMM3DefFile Def;
        Def.LoadFromFile(Source);
        ExportDefFrames(Def, Target, PngFrameFormat());
        return;
    }
    THMM3PCXImage Image;
    Image.LoadFromFile(Source);
    if (Image.IsEmpty())
        throw Exception("\"" + Entry.NameText() + "\" holds no valid image.");
    SaveImagePngFile(Image, Target);
}

// The PCX image of the picture file Path, written into Scratch as BASE.pcx.
std::string ConvertedPicture(const std::string& Path, const std::string& Scratch) {
    THMM3PCXImage Image;
    TBitmap Bitmap;
    const bool Png = [&] {
        TFileStream Stream(Path, TFileMode::fmOpenReadShareDenyWrite);
        uint8_t Start[sizeof kPngSignature] = {};
        return Stream.Read(Start, sizeof Start) == sizeof Start &&
               HasPngSignature(Start, sizeof Start);
    }();
    if (Png) {
        CopyFromPng(Image, LoadPngFile(Path));
    } else {
        Bitmap.LoadFromFile(Path);
        ImportBitmap(Image, Bitmap);
    }
    if (Image.IsEmpty())
        throw Exception("\"" + Path + "\" holds no valid image.");
    const std::string Out = Scratch + BaseName(ExtractFileName(Path)) + ".pcx";
    Image.SaveToFile(Out);
    return Out;
}

// The DEF sprite built from the folder Folder, written into Scratch as FOLDER.def.
std::string BuiltSprite(const std::string& Folder, const std::string& Scratch) {
    const std::string Out = Scratch + ExtractFileName(ExcludeTrailingSlash(Folder)) + ".def";
    BuildDefFile(Folder, Out, ReadFramePicture);
    return Out;
}

} // namespace

TTransferResult ExtractEntriesAsImages(QWidget* Parent, const THMM3CustomArchive& Archive,
                                       const std::vector<THMM3ArchiveEntry*>& Entries,
                                       const QString& Folder) {
    TTransferResult Result;
    TClashQuestions Questions(Parent);
    const std::string Into = BytesFromText(Folder);
    for (THMM3ArchiveEntry* Entry : Entries) {
        std::string Target;
        RunTransferStep(Result, [&] { Target = ImageTargetOf(*Entry, Into); });
        if (Target.empty())
            continue;
        if (FileExists(Target) || DirectoryExists(Target) || IsSymbolicLink(Target)) {
            const auto Answer = Questions.Ask(
                QStringLiteral("The folder \"%1\" holds \"%2\" already.\nReplace it with the "
                               "pictures of the entry \"%3\"?")
                    .arg(Folder, TextFromBytes(ExtractFileName(Target)),
                         TextFromBytes(Entry->NameText())));
            if (Answer == TClashQuestions::TAnswer::aStop)
                break;
            if (Answer == TClashQuestions::TAnswer::aSkip)
                continue;
        }
        RunTransferStep(Result, [&] {
            WriteImageOf(Archive, *Entry, Target);
            Result.Done.push_back(Entry);
        });
    }
    return Result;
}

TTransferResult ImportImagesToArchive(QWidget* Parent, THMM3CustomArchive& Archive,
                                      const QStringList& Paths) {
    TTransferResult Converted;
    QTemporaryDir ScratchDir;
    if (!ScratchDir.isValid())
        throw Exception("Cannot create a temporary folder: " +
                        ScratchDir.errorString().toStdString());
    const std::string Scratch = IncludeTrailingSlash(BytesFromText(ScratchDir.path()));
    QStringList Files;
    for (const QString& Path : Paths) {
        std::string Source = BytesFromText(Path);
        if (ExtractFileName(Source) == kDefManifestName)
            Source = ExtractFilePath(Source); // the manifest stands for its folder
        RunTransferStep(Converted, [&] {
            Files.append(TextFromBytes(DirectoryExists(Source)
                                           ? BuiltSprite(Source, Scratch)
                                           : ConvertedPicture(Source, Scratch)));
        });
    }
    TTransferResult Result = AddFilesToArchive(Parent, Archive, Files);
    Result.Failures = Converted.Failures + Result.Failures;
    return Result;
}

} // namespace varnholt

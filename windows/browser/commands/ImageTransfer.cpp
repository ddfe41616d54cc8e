/*
 * Converts PCX and DEF entries into PNG pictures and folders of frames, and pictures and sprite
 * folders back into entries. In each direction an Ask function first checks the items and settles
 * name clashes, and its plan then goes to a work function that asks nothing. Extraction writes
 * everything to temporary places first and moves it to the targets only after a last cancel check.
 * Import gives AddEntryContents one writer function per item, which produces the entry's content
 * in the file it is told to write.
 */
#include "ImageTransfer.h"

#include "imaging/PictureFile.h"
#include "model/FileKind.h"
#include "model/archives/CustomArchive.h"
#include "model/archivetools/EntryExtract.h"
#include "model/images/PngWriter.h"
#include "model/shared/StagedFiles.h"
#include "model/sprites/DefBuild.h"
#include "model/sprites/DefExport.h"
#include "model/sprites/DefManifest.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "windows/browser/commands/ClashQuestions.h"
#include "windows/shared/TextCodec.h"

#include <QTemporaryDir>

#include <memory>

namespace varnholt {

namespace {

// Cuts only the last extension: "a.b.pcx" becomes "a.b". A name without a dot, or whose only dot
// comes first, is returned whole, so it never becomes empty.
std::string BaseName(const std::string& Name) {
    const size_t Dot = Name.rfind('.');
    return Dot == std::string::npos || Dot == 0 ? Name : Name.substr(0, Dot);
}

// Goes by the name, as ImageTargetOf does, so ExtractImages treats an entry as the same kind its
// target was built for.
bool IsSprite(const THMM3ArchiveEntry& Entry) {
    return EntryKindOf(Entry.NameText()) == TFileKind::fkSprite;
}

// Where Entry goes in Folder; raises for an entry of no picture kind.
std::string ImageTargetOf(const THMM3ArchiveEntry& Entry, const std::string& Folder) {
    const std::string File = ExtractedFileOf(Entry, Folder); // checks the name
    // A picture's target is a file and a sprite's is a folder: "Hero.pcx" goes to "Hero.png",
    // "Hero.def" to the folder "Hero".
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

// A folder of its own beside Target, removed with what it holds when it goes.
std::unique_ptr<QTemporaryDir> FolderBeside(const std::string& Target) {
    // QTemporaryDir replaces the X's with random characters: for "out/Hero" the folder is
    // "out/.Hero.part-" and six of them. Sharing the target's parent normally keeps the later
    // moves on one volume.
    auto Folder = std::make_unique<QTemporaryDir>(
        TextFromBytes(ExtractFilePath(Target) + "." + ExtractFileName(Target) + ".part-XXXXXX"));
    // QTemporaryDir does not throw when it cannot create its folder, so the failure must be asked
    // for here.
    if (!Folder->isValid())
        throw EFCreateError("Cannot create a folder beside \"" + Target + "\".");
    return Folder;
}

// The frames of the sprite Entry as PNG pictures into Folder, stopped by Job's cancel.
void ExportSpriteFrames(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry,
                        const std::string& Folder, TJob& Job) {
    THMM3DefFile Def;
    Def.LoadFromFile(Archive.WorkspaceFileOf(Entry));
    // The frames are steps of their own; the entry stays the step the window shows.
    TJob Frames;
    // Each frame step asks the outer job about a cancel, so a long sprite can be stopped midway;
    // the frame progress itself is dropped.
    Frames.OnStep = [&Job](const TJobProgress&) { Job.CheckCancelled(); };
    ExportDefFrames(Def, Folder, PngFrameFormat(), Frames);
}

void WritePicture(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry,
                  const std::string& File) {
    THMM3PCXImage Image;
    Image.LoadFromFile(Archive.WorkspaceFileOf(Entry));
    // A file may load and still yield no picture. Raising here ends the whole extraction, before
    // any finished picture has been moved to its target.
    if (Image.IsEmpty())
        throw Exception("\"" + Entry.NameText() + "\" holds no valid image.");
    SaveImagePngFile(Image, File);
}

// Moves every file of From into the folder To, made when missing.
void MoveFolderFiles(const std::string& From, const std::string& To) {
    if (!ForceDirectories(To))
        throw EFCreateError("Cannot create the folder \"" + To + "\".");
    // The names are collected first, so that the moves do not change the folder while it is being
    // listed.
    std::vector<std::string> Names;
    ForEachItem(From, [&](const TSearchRec& Item) {
        if (Item.Name != "." && Item.Name != "..")
            Names.push_back(Item.Name);
    });
    for (const std::string& Name : Names)
        MoveFile(IncludeTrailingSlash(From) + Name, IncludeTrailingSlash(To) + Name);
}

// The picture or sprite folder Path stands for, and the name of its entry.
TFileToAdd ImportOf(const QString& Path) {
    std::string Source = BytesFromText(Path);
    if (ExtractFileName(Source) == kDefManifestName)
        Source = ExtractFilePath(Source); // the manifest stands for its folder
    // The slash must go first, or the file name would be empty: "pics/Hero/def.txt" becomes
    // "pics/Hero/" above, and here gives the name "Hero.def".
    if (DirectoryExists(Source))
        return {Source, ExtractFileName(ExcludeTrailingSlash(Source)) + ".def"};
    // Opened only to raise now, before any question, if the picture cannot be read; "Hero.bmp"
    // then gets the entry name "Hero.pcx".
    TFileStream Readable(Source, TFileMode::fmOpenReadShareDenyWrite);
    return {Source, BaseName(ExtractFileName(Source)) + ".pcx"};
}

} // namespace

TImageExtractPlan AskExtractAsImages(QWidget* Parent, const THMM3CustomArchive& Archive,
                                     const std::vector<THMM3ArchiveEntry*>& Entries,
                                     const QString& Folder) {
    TImageExtractPlan Plan;
    TClashQuestions Questions(Parent);
    const std::string Into = BytesFromText(Folder);
    for (THMM3ArchiveEntry* Entry : Entries) {
        std::string Target;
        RunTransferStep(Plan.Failures, [&] {
            const std::string Checked = ImageTargetOf(*Entry, Into);
            CheckEntrySource(Archive, *Entry);
            // Set last, so Target stays empty if the name, the kind or the workspace file is
            // refused.
            Target = Checked;
        });
        if (Target.empty())
            continue;
        // All three tests are needed: the target may be a file or a folder, and a link may point
        // to nothing.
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
        // The target travels with the entry, so the job writes exactly where the user agreed.
        Plan.Items.push_back({Entry, Target});
    }
    return Plan;
}

void ExtractImages(const THMM3CustomArchive& Archive, const std::vector<TImageTarget>& Items,
                   TJob& Job) {
    TStagedFiles Pictures;
    // Each temporary folder is kept here until its frames have been moved; destroying it earlier
    // would delete them. If an exception leaves the function, the destructors remove the folders.
    std::vector<std::pair<std::unique_ptr<QTemporaryDir>, std::string>> Sprites;
    const auto Total = static_cast<int32_t>(Items.size());
    for (int32_t i = 0; i < Total; ++i) {
        const TImageTarget& Item = Items[static_cast<size_t>(i)];
        Job.Step(psExtractEntries, Item.Entry->NameText(), i + 1, Total);
        if (IsSprite(*Item.Entry)) {
            Sprites.emplace_back(FolderBeside(Item.Target), Item.Target);
            ExportSpriteFrames(Archive, *Item.Entry, BytesFromText(Sprites.back().first->path()),
                               Job);
        } else {
            WritePicture(Archive, *Item.Entry, Pictures.Stage(Item.Target));
        }
        Job.AddBytes(Item.Entry->Size);
    }
    // The last point at which a cancel takes effect: nothing has reached its target yet, and no
    // check follows between the moves.
    Job.CheckCancelled();
    Pictures.MoveIntoPlace();
    for (const auto& [Frames, Target] : Sprites)
        MoveFolderFiles(BytesFromText(Frames->path()), Target);
}

TImageImportPlan AskImportImages(QWidget* Parent, const THMM3CustomArchive& Archive,
                                 const QStringList& Paths) {
    TImageImportPlan Plan;
    TClashQuestions Questions(Parent);
    for (const QString& Path : Paths) {
        TFileToAdd Item;
        RunTransferStep(Plan.Failures, [&] {
            Item = ImportOf(Path);
            if (FindEntry(Archive, Item.Name) == nullptr)
                CheckEntryName(Archive, Item.Name);
        });
        if (Item.Source.empty())
            continue;
        // The question names the path as it was chosen, so for a sprite it shows the manifest and
        // not the folder.
        const auto Answer = AskReplaceEntry(Questions, Archive, Item.Name, Path);
        if (Answer == TClashQuestions::TAnswer::aStop)
            break;
        if (Answer == TClashQuestions::TAnswer::aReplace)
            Plan.Items.push_back(Item);
    }
    return Plan;
}

std::vector<THMM3ArchiveEntry*> ImportImages(THMM3CustomArchive& Archive,
                                             const std::vector<TFileToAdd>& Items, TJob& Job) {
    std::vector<TNewEntryContent> Contents;
    for (const TFileToAdd& Item : Items)
        Contents.push_back({Item.Name, [Source = Item.Source](const std::string& Out, TJob&) {
                                // The same test as in ImportOf, so a folder is built into the
                                // ".def" entry and a file converted into the ".pcx" entry named
                                // there.
                                if (DirectoryExists(Source))
                                    BuildDefFile(Source, Out, ReadPictureFile);
                                else
                                    ConvertPictureFile(Source, Out);
                            }});
    return AddEntryContents(Archive, Contents, psImportImages, Job);
}

} // namespace varnholt

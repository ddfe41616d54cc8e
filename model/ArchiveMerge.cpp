#include "ArchiveMerge.h"

#include "model/ArchiveEditing.h"
#include "model/AsciiCase.h"
#include "model/DataFile.h"
#include "model/EntryData.h"
#include "model/FileKind.h"
#include "model/FileRoutines.h"
#include "platform/FileIdentity.h"

#include <algorithm>
#include <unordered_set>

namespace varnholt {

namespace {

std::string NameKey(std::string Name) {
    for (char& C : Name)
        C = LowerAscii(C);
    return Name;
}

bool IsLod(const THMM3CustomArchive& Archive) {
    return dynamic_cast<const THMM3DataFile*>(&Archive) != nullptr;
}

// The folder the source's entries are unpacked into, removed with them however the merge
// ends.
class TMergeFolder {
public:
    explicit TMergeFolder(const THMM3CustomArchive& Archive)
        : FPath(IncludeTrailingSlash(Archive.TempPath) + Archive.StampName() + ".merge/") {
        DeleteDirectory(FPath);
    }
    ~TMergeFolder() { DeleteDirectory(FPath); }
    TMergeFolder(const TMergeFolder&) = delete;
    TMergeFolder& operator=(const TMergeFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

std::unique_ptr<THMM3CustomArchive> ReadSource(const std::string& SourceFile) {
    auto Source = ReadArchiveDirectory(SourceFile);
    if (Source->Damage().Any())
        throw Exception("Cannot merge the damaged archive \"" + SourceFile + "\". " +
                        ArchiveDamageText(Source->Damage()));
    return Source;
}

// Refuses, before anything changes, a new name that Archive cannot take or a list that
// would grow past its kind's limit.
void CheckNewNames(const THMM3CustomArchive& Archive, const THMM3CustomArchive& Source,
                   const std::vector<int>& Chosen) {
    std::unordered_set<std::string> Known;
    for (int i = 0; i < Archive.Count(); ++i)
        Known.insert(NameKey(Archive.GetEntry(i)->NameText()));
    const TEntryLimits Limits = Archive.EntryLimits();
    int64_t Count = Archive.Count();
    for (const int i : Chosen) {
        const std::string Name = Source.GetEntry(i)->NameText();
        if (!Known.insert(NameKey(Name)).second)
            continue;
        CheckEntryName(Archive, Name);
        if (++Count > Limits.MaxEntries)
            throw EEntryNameError("Cannot add \"" + Name + "\": " + Limits.KindText +
                                  " holds at most " + std::to_string(Limits.MaxEntries) +
                                  " entries.");
    }
}

void UnpackChosen(THMM3CustomArchive& Source, const std::string& SourceFile,
                  const std::string& Folder, const std::vector<bool>& Wanted) {
    // The unpack reads the directory again, in the same order: entries go by position.
    int Next = 0;
    auto IsWanted = [&](const THMM3ArchiveEntry& Entry) {
        while (Next < Source.Count() && Source.GetEntry(Next) != &Entry)
            ++Next;
        return Next < Source.Count() && Wanted[static_cast<size_t>(Next)];
    };
    try {
        Source.UnpackToFolder(SourceFile, Folder, IsWanted);
    } catch (const EZDecompressionError&) {
        throw Exception("Cannot merge \"" + SourceFile +
                        "\": the packed data of an entry is not a valid zlib stream.");
    }
}

} // namespace

std::vector<THMM3ArchiveEntry*> MergeArchive(THMM3CustomArchive& Archive,
                                             const std::string& SourceFile,
                                             const std::function<bool(int Index)>& Wanted) {
    auto Source = ReadSource(SourceFile);
    const TFileIdentity SourceIdentity = FileIdentityOf(SourceFile);
    std::vector<int> Chosen;
    std::vector<bool> IsChosen(static_cast<size_t>(Source->Count()), false);
    for (int i = 0; i < Source->Count(); ++i)
        if (Source->GetEntry(i)->Size >= 0 && (!Wanted || Wanted(i))) {
            Chosen.push_back(i);
            IsChosen[static_cast<size_t>(i)] = true;
        }
    CheckNewNames(Archive, *Source, Chosen);

    TMergeFolder Folder(Archive);
    UnpackChosen(*Source, SourceFile, Folder.Path(), IsChosen);
    // Stored bytes can be kept where both kinds store an entry's data alike.
    const bool KeepsStoredBytes = IsLod(Archive) == IsLod(*Source);
    TFileStream SourceStream(SourceFile, TFileMode::fmOpenReadShareDenyWrite);
    const TEntryDataReader Reader(*Source, SourceStream);
    std::vector<THMM3ArchiveEntry*> Added;
    TFileTime Newest;
    for (const int i : Chosen) {
        const THMM3ArchiveEntry& From = *Source->GetEntry(i);
        const std::string Name = From.NameText();
        THMM3ArchiveEntry* Entry = AddEntryFromFile(Archive, Folder.Path() + Name, Name);
        Added.push_back(Entry);
        if (!KeepsStoredBytes || !Reader.InsideFile(From))
            continue;
        Entry->PackedSize = From.PackedSize;
        const TFileIdentity Written = FileIdentityOf(Archive.WorkspaceFileOf(*Entry));
        Newest = std::max(Newest, Written.Changed);
        Archive.Changes().NoteCopied(*Entry, SourceFile, SourceIdentity,
                                     {From.Offset, From.Size, From.PackedSize, true}, Written);
    }
    // A later edit of a workspace file must show in its identity.
    WaitPastFileTime(Newest);
    return Added;
}

std::unique_ptr<THMM3CustomArchive> PatchArchive(const std::string& Out, const std::string& Source,
                                                 const std::function<bool(int Index)>& Wanted,
                                                 const std::string& TempPath) {
    const THMM3CustomArchiveClass Class = ArchiveClassOf(FileKindOf(Out));
    if (Class == nullptr)
        throw Exception("Cannot write the archive \"" + Out +
                        "\": its name ends in none of .lod, .snd and .vid.");
    auto Patch = Class();
    Patch->TempPath = TempPath;
    Patch->StartEmpty();
    MergeArchive(*Patch, Source, Wanted);
    return Patch;
}

} // namespace varnholt

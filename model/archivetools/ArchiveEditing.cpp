#include "ArchiveEditing.h"

#include "model/FileKind.h"
#include "model/shared/AsciiCase.h"
#include "model/shared/FileRoutines.h"
#include "model/shared/StagedFiles.h"
#include "platform/Errors.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/Streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace varnholt {

namespace {

// A message's text ends at a zero byte: one in a name shows as "\x00".
std::string Quoted(const std::string& Name) {
    std::string Text = "\"";
    for (const char C : Name)
        Text += C == '\0' ? std::string("\\x00") : std::string(1, C);
    return Text + "\"";
}

[[noreturn]] void Refuse(const std::string& Name, const std::string& Rule) {
    throw EEntryNameError("The name " + Quoted(Name) + " cannot be used: " + Rule);
}

void CheckPlainName(const std::string& Name) {
    if (Name.empty())
        Refuse(Name, "an entry's name cannot be empty.");
    if (Name == "." || Name == "..")
        Refuse(Name, "an entry's name cannot be \".\" or \"..\".");
    if (Name.find_first_of("/\\") != std::string::npos)
        Refuse(Name, "an entry's name is one plain file name, without \"/\" or \"\\\".");
    if (Name.find('\0') != std::string::npos)
        Refuse(Name, "an entry's name cannot hold a zero byte.");
}

void CheckNameFitsRecord(const TEntryLimits& Limits, const std::string& Name) {
    const std::string Kind = Limits.KindText;
    if (static_cast<int>(Name.size()) > Limits.MaxNameBytes)
        Refuse(Name,
               Kind + " holds names of at most " + std::to_string(Limits.MaxNameBytes) + " bytes.");
    const auto Dot = Name.find('.');
    if (Limits.MaxExtensionChars >= 0 && Dot != std::string::npos &&
        static_cast<int>(Name.size() - Dot - 1) > Limits.MaxExtensionChars)
        Refuse(Name, Kind + " holds at most " + std::to_string(Limits.MaxExtensionChars) +
                         " characters after the first dot of a name.");
    if (Limits.NeedsDot && Dot == std::string::npos)
        Refuse(Name, Kind + " holds only names with a dot: it stores the first dot as the "
                            "end of the name.");
}

std::string_view NameOf(const THMM3ArchiveEntry& Entry) {
    return std::string_view(Entry.Name, ::strnlen(Entry.Name, THMM3ArchiveEntry::NameSize));
}

// A new name: the record's bytes as read go with the old one.
void SetName(THMM3ArchiveEntry& Entry, const std::string& Name) {
    std::memset(Entry.Name, 0, sizeof Entry.Name);
    std::memcpy(Entry.Name, Name.data(), Name.size());
    Entry.KeepsRecord = false;
}

// Where the files of an operation wait beside the workspace: copies to be moved in, and
// files moved out that go back should the operation not complete.
std::string StagingFolderOf(const THMM3CustomArchive& Archive) {
    return IncludeTrailingSlash(Archive.TempPath) + Archive.StampName() + ".staged/";
}

// The workspace files an operation replaces or removes, moved aside into its staging
// folder, and the files it moved in: unless kept, they are put back as they were, and the
// change record, which knows a file by its identity, knows each one moved back as before.
class TWorkspaceUndo {
public:
    TWorkspaceUndo(THMM3CustomArchive& Archive, std::string Aside)
        : FArchive(Archive), FAside(std::move(Aside)) {}
    TWorkspaceUndo(const TWorkspaceUndo&) = delete;
    TWorkspaceUndo& operator=(const TWorkspaceUndo&) = delete;
    ~TWorkspaceUndo() { PutBack(); }

    // Moves Staged onto Target; the file Target was goes aside the first time.
    void Replace(const std::string& Staged, const std::string& Target) {
        TItem& Item = ItemOf(Target);
        MoveFile(Staged, Target);
        Item.Placed = true;
    }
    // Moves Target aside.
    void Remove(const std::string& Target) { ItemOf(Target); }
    // The operation completed: what was moved aside goes with the staging folder.
    void Keep() {
        FItems.clear();
        FIndex.clear();
    }

private:
    struct TItem {
        std::string Target;
        std::string Aside;    // where Target's file waits; empty when there was none
        TFileIdentity Before; // the file as it was
        bool Placed = false;
    };

    TItem& ItemOf(const std::string& Target) {
        const auto [Known, IsNew] = FIndex.try_emplace(Target, FItems.size());
        if (!IsNew)
            return FItems[Known->second];
        TItem Item{Target, {}, FileIdentityOf(Target), false};
        if (FileExists(Target) || IsSymbolicLink(Target)) {
            Item.Aside = FAside + "old" + std::to_string(FItems.size());
            try {
                MoveFile(Target, Item.Aside);
            } catch (...) {
                FIndex.erase(Known);
                throw;
            }
        }
        return FItems.emplace_back(std::move(Item));
    }

    void PutBack() {
        std::unordered_map<std::string, TFileIdentity> MovedBack;
        for (auto Item = FItems.rbegin(); Item != FItems.rend(); ++Item) {
            if (Item->Placed)
                DeleteFile(Item->Target);
            if (!Item->Aside.empty() && ::rename(Item->Aside.c_str(), Item->Target.c_str()) == 0)
                MovedBack[Item->Target] = Item->Before;
        }
        if (MovedBack.empty())
            return;
        TFileTime Newest;
        for (int i = 0; i < FArchive.Count(); ++i) {
            const THMM3ArchiveEntry& Entry = *FArchive.GetEntry(i);
            const auto Moved = MovedBack.find(FArchive.WorkspaceFileOf(Entry));
            if (Moved == MovedBack.end())
                continue;
            const TFileIdentity After = FileIdentityOf(Moved->first);
            FArchive.Changes().NoteMovedBack(Entry, Moved->second, After);
            Newest = std::max(Newest, After.Changed);
        }
        // A later edit of a file moved back must show in its identity.
        WaitPastFileTime(Newest);
    }

    THMM3CustomArchive& FArchive;
    std::string FAside;
    std::vector<TItem> FItems;
    std::unordered_map<std::string, size_t> FIndex;
};

std::string NameKey(std::string_view Name) {
    std::string Key(Name);
    for (char& C : Key)
        C = LowerAscii(C);
    return Key;
}

// The entries by NameKey, of several the last, as FindEntry finds them: an add looks each
// of its names up here rather than in the whole list, which for thousands of files added
// to thousands of entries would cost their product.
using TNameIndex = std::unordered_map<std::string, THMM3ArchiveEntry*>;

TNameIndex IndexOfNames(const THMM3CustomArchive& Archive) {
    TNameIndex Index;
    for (int i = 0; i < Archive.Count(); ++i)
        Index[NameKey(NameOf(*Archive.GetEntry(i)))] = Archive.GetEntry(i);
    return Index;
}

// Where an added content goes: an entry of the list, or a new one, under its stored name.
struct TAddTarget {
    THMM3ArchiveEntry* Existing; // nullptr: a new entry
    std::string StoredName;
};

TAddTarget TargetOfName(const THMM3CustomArchive& Archive, const TNameIndex& Index,
                        const std::string& Name, int64_t& Count) {
    const auto Found = Index.find(NameKey(Name));
    THMM3ArchiveEntry* Entry = Found == Index.end() ? nullptr : Found->second;
    // An entry whose stored name cannot be a file is replaced under the name given.
    const bool KeepsName = Entry != nullptr && IsPlainFileName(Entry->NameText());
    if (!KeepsName)
        CheckEntryName(Archive, Name);
    const TEntryLimits Limits = Archive.EntryLimits();
    if (Entry == nullptr && ++Count > Limits.MaxEntries)
        throw EEntryNameError("Cannot add " + Quoted(Name) + ": " + Limits.KindText +
                              " holds at most " + std::to_string(Limits.MaxEntries) + " entries.");
    return {Entry, KeepsName ? Entry->NameText() : Name};
}

// Before the name: a folder's name need not follow the rules of entry names.
void CheckNotFolder(const std::string& Source) {
    if (DirectoryExists(Source))
        throw EFOpenError("Cannot add " + Quoted(Source) +
                          ": it is a folder, and only files can be added.");
}

// The targets of the items, each name once; TargetOf receives each item's target.
std::vector<TAddTarget> PlanAdd(const THMM3CustomArchive& Archive,
                                const std::vector<std::string>& Names,
                                std::vector<size_t>& TargetOf) {
    std::vector<TAddTarget> Targets;
    std::unordered_map<std::string, size_t> ByKey;
    const TNameIndex Index = IndexOfNames(Archive);
    int64_t Count = Archive.Count();
    for (const std::string& Name : Names) {
        const auto [Known, IsNew] = ByKey.try_emplace(NameKey(Name), Targets.size());
        if (IsNew)
            Targets.push_back(TargetOfName(Archive, Index, Name, Count));
        TargetOf.push_back(Known->second);
    }
    return Targets;
}

// The size of each file to add, as the job's total; raises EFOpenError for a folder among
// them before anything is written.
std::vector<int64_t> SizesOfFilesToAdd(const std::vector<TFileToAdd>& Files, TJob& Job) {
    std::vector<int64_t> Sizes;
    Sizes.reserve(Files.size());
    for (const TFileToAdd& File : Files) {
        const TFileIdentity Found = FileIdentityBehindLinks(File.Source);
        if (!Found.Exists)
            CheckNotFolder(File.Source); // the file's own open names any other failure
        Sizes.push_back(Found.Size);
    }
    Job.SetTotalBytes(std::accumulate(Sizes.begin(), Sizes.end(), int64_t{0}));
    return Sizes;
}

std::vector<std::string> NamesOf(const std::vector<TFileToAdd>& Files) {
    std::vector<std::string> Names;
    Names.reserve(Files.size());
    for (const TFileToAdd& File : Files)
        Names.push_back(File.Name);
    return Names;
}

// The list changes of an add whose files are in place; undone should one fail.
std::vector<THMM3ArchiveEntry*> ApplyAdd(THMM3CustomArchive& Archive,
                                         const std::vector<TAddTarget>& Targets) {
    const TEntryChanges ChangesBefore = Archive.Changes();
    const int CountBefore = Archive.Count();
    std::vector<THMM3ArchiveEntry> EntriesBefore;
    for (const TAddTarget& Target : Targets)
        if (Target.Existing != nullptr)
            EntriesBefore.push_back(*Target.Existing);
    std::vector<THMM3ArchiveEntry*> Entries;
    try {
        const bool Packs = Archive.EntryLimits().PacksNewEntries;
        for (const TAddTarget& Target : Targets) {
            THMM3ArchiveEntry* Entry = Target.Existing;
            if (Entry == nullptr) {
                Entry = Archive.NewEntry();
                Entry->PackedSize = Packs ? 1 : 0; // the length comes with Make
            }
            Entries.push_back(Entry);
            if (Entry->NameText() != Target.StoredName)
                SetName(*Entry, Target.StoredName);
            const std::string File = Archive.WorkPath() + Target.StoredName;
            Entry->Size =
                static_cast<int32_t>(std::min<int64_t>(FileIdentityOf(File).Size, INT32_MAX));
            Archive.Changes().NoteReplaced(*Entry, File);
        }
    } catch (...) {
        while (Archive.Count() > CountBefore)
            Archive.DeleteEntry(Archive.GetEntry(Archive.Count() - 1));
        size_t Next = 0;
        for (const TAddTarget& Target : Targets)
            if (Target.Existing != nullptr)
                *Target.Existing = EntriesBefore[Next++];
        Archive.Changes() = ChangesBefore;
        throw;
    }
    return Entries;
}

} // namespace

void CheckEntryName(const THMM3CustomArchive& Archive, const std::string& Name) {
    CheckPlainName(Name);
    CheckNameFitsRecord(Archive.EntryLimits(), Name);
}

THMM3ArchiveEntry* FindEntry(const THMM3CustomArchive& Archive, const std::string& Name) {
    for (int i = Archive.Count() - 1; i >= 0; --i)
        if (SameIgnoringAsciiCase(NameOf(*Archive.GetEntry(i)), Name))
            return Archive.GetEntry(i);
    return nullptr;
}

std::string EntryNameOfFile(const std::string& File) {
    std::string Name = File;
    while (Name.size() > 1 && Name.back() == '/')
        Name.pop_back();
    return ExtractFileName(Name);
}

std::vector<THMM3ArchiveEntry*> AddEntryContents(THMM3CustomArchive& Archive,
                                                 const std::vector<TNewEntryContent>& Items,
                                                 TProgressStage Stage, TJob& Job) {
    std::vector<std::string> Names;
    Names.reserve(Items.size());
    for (const TNewEntryContent& Item : Items)
        Names.push_back(Item.Name);
    std::vector<size_t> TargetOf;
    const std::vector<TAddTarget> Targets = PlanAdd(Archive, Names, TargetOf);
    TStagingFolder Staging(StagingFolderOf(Archive));
    const auto Total = static_cast<int32_t>(Items.size());
    for (int32_t i = 0; i < Total; ++i) {
        Job.Step(Stage, Items[static_cast<size_t>(i)].Name, i + 1, Total);
        Items[static_cast<size_t>(i)].Write(Staging.Path() + std::to_string(i), Job);
    }
    Job.CheckCancelled();
    // From here on the job is not asked: the add completes, or an error undoes it.
    TWorkspaceUndo Undo(Archive, Staging.Path());
    for (size_t i = 0; i < Items.size(); ++i)
        Undo.Replace(Staging.Path() + std::to_string(i),
                     Archive.WorkPath() + Targets[TargetOf[i]].StoredName);
    const std::vector<THMM3ArchiveEntry*> Entries = ApplyAdd(Archive, Targets);
    Undo.Keep();
    std::vector<THMM3ArchiveEntry*> Added;
    for (const size_t Target : TargetOf)
        Added.push_back(Entries[Target]);
    return Added;
}

void CheckFileToAdd(const THMM3CustomArchive& Archive, const TFileToAdd& File) {
    CheckNotFolder(File.Source);
    int64_t Count = Archive.Count();
    TargetOfName(Archive, IndexOfNames(Archive), File.Name, Count);
    TFileStream Readable(File.Source, TFileMode::fmOpenReadShareDenyWrite);
}

std::vector<THMM3ArchiveEntry*>
AddEntriesFromFiles(THMM3CustomArchive& Archive, const std::vector<TFileToAdd>& Files, TJob& Job) {
    (void)SizesOfFilesToAdd(Files, Job);
    std::vector<TNewEntryContent> Items;
    for (const TFileToAdd& File : Files)
        Items.push_back({File.Name, [Source = File.Source](const std::string& Copy, TJob& Job) {
                             CopyFileInSteps(Source, Copy, Job);
                         }});
    return AddEntryContents(Archive, Items, psAddEntries, Job);
}

void CreateArchiveFromFiles(THMM3CustomArchive& Archive, const std::string& FileName,
                            const std::vector<TFileToAdd>& Files, TJob& Job) {
    const std::vector<int64_t> Sizes = SizesOfFilesToAdd(Files, Job);
    std::vector<size_t> TargetOf;
    const std::vector<TAddTarget> Targets = PlanAdd(Archive, NamesOf(Files), TargetOf);
    // A name given twice is one entry, at the place of the first, with the last one's content.
    std::vector<std::string> Sources(Targets.size());
    std::vector<int64_t> TargetSizes(Targets.size());
    for (size_t i = 0; i < Files.size(); ++i) {
        Sources[TargetOf[i]] = Files[i].Source;
        TargetSizes[TargetOf[i]] = Sizes[i];
    }
    const bool Packs = Archive.EntryLimits().PacksNewEntries;
    for (size_t i = 0; i < Targets.size(); ++i) {
        THMM3ArchiveEntry* Entry = Archive.NewEntry();
        SetName(*Entry, Targets[i].StoredName);
        Entry->PackedSize = Packs ? 1 : 0; // the length comes with Make
        Entry->Size = static_cast<int32_t>(std::min<int64_t>(TargetSizes[i], INT32_MAX));
    }
    Archive.SaveToFileFromFiles(FileName, Sources, Job);
}

THMM3ArchiveEntry* AddEntryFromFile(THMM3CustomArchive& Archive, const std::string& Source,
                                    const std::string& Name, TJob& Job) {
    return AddEntriesFromFiles(Archive, {{Source, Name}}, Job).front();
}

void DeleteEntries(THMM3CustomArchive& Archive, const std::vector<THMM3ArchiveEntry*>& Entries,
                   TJob& Job) {
    const std::unordered_set<const THMM3ArchiveEntry*> Doomed(Entries.begin(), Entries.end());
    std::vector<THMM3ArchiveEntry*> Going; // in list order
    // Each file is one entry's (InArchiveOnly entries have none); kept all the same when a
    // remaining entry has it.
    std::unordered_set<std::string> Kept;
    for (int i = 0; i < Archive.Count(); ++i) {
        THMM3ArchiveEntry* Entry = Archive.GetEntry(i);
        if (Doomed.count(Entry) != 0)
            Going.push_back(Entry);
        else
            Kept.insert(Archive.WorkspaceFileOf(*Entry));
    }
    TStagingFolder Aside(StagingFolderOf(Archive));
    TWorkspaceUndo Undo(Archive, Aside.Path());
    const auto Total = static_cast<int32_t>(Going.size());
    for (int32_t i = 0; i < Total; ++i) {
        const THMM3ArchiveEntry& Entry = *Going[static_cast<size_t>(i)];
        Job.Step(psDeleteEntries, Entry.NameText(), i + 1, Total);
        const std::string File = Archive.WorkspaceFileOf(Entry);
        if (!File.empty() && Kept.count(File) == 0)
            Undo.Remove(File);
    }
    Job.CheckCancelled();
    for (THMM3ArchiveEntry* Entry : Going)
        Archive.DeleteEntry(Entry);
    Undo.Keep();
}

void RenameEntry(THMM3CustomArchive& Archive, THMM3ArchiveEntry& Entry,
                 const std::string& NewName) {
    CheckEntryName(Archive, NewName);
    for (int i = 0; i < Archive.Count(); ++i) {
        const THMM3ArchiveEntry* Other = Archive.GetEntry(i);
        if (Other != &Entry && SameIgnoringAsciiCase(NameOf(*Other), NewName))
            throw EEntryNameError("Cannot rename " + Quoted(Entry.NameText()) + " to " +
                                  Quoted(NewName) + ": another entry has that name.");
    }
    // The file goes with its entry; an entry whose content is in the archive only has none
    // (the file of its old name, if any, is another entry's) and keeps it there.
    const std::string OldFile = Archive.WorkspaceFileOf(Entry);
    if (!OldFile.empty() && FileExists(OldFile))
        MoveFile(OldFile, Archive.WorkPath() + NewName);
    SetName(Entry, NewName);
    Archive.Changes().NoteRenamed(Entry, Archive.WorkspaceFileOf(Entry));
}

} // namespace varnholt

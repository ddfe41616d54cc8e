#include "ArchiveEditing.h"

#include "model/AsciiCase.h"
#include "model/EntryFile.h"
#include "model/FileKind.h"
#include "model/FileRoutines.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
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

void MoveFile(const std::string& From, const std::string& To) {
    if (::rename(From.c_str(), To.c_str()) != 0)
        throw EFCreateError(CannotCreateFileMessage(To, SystemErrorText(errno)));
}

// Copies Source into a file beside the workspace folder, from which it is moved into place
// once it is whole; returns that file's name.
std::string CopyBesideWorkspace(const THMM3CustomArchive& Archive, const std::string& Source) {
    TFileStream From(Source, TFileMode::fmOpenReadShareDenyWrite);
    const std::string Copy = Archive.TempPath + Archive.StampName() + ".new";
    const int64_t Size = From.Size();
    std::vector<uint8_t> Scratch;
    try {
        TEntryFileWriter To(Copy, true);
        To.CopyFrom(From, 0, Size, 0, Scratch);
        To.Finish(Size);
    } catch (...) {
        DeleteFile(Copy);
        throw;
    }
    return Copy;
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

THMM3ArchiveEntry* AddEntryFromFile(THMM3CustomArchive& Archive, const std::string& Source,
                                    const std::string& Name) {
    // Before the name: a folder's name need not follow the rules of entry names.
    if (DirectoryExists(Source))
        throw EFOpenError("Cannot add " + Quoted(Source) +
                          ": it is a folder, and only files can be added.");
    THMM3ArchiveEntry* Entry = FindEntry(Archive, Name);
    const TEntryLimits Limits = Archive.EntryLimits();
    // An entry whose stored name cannot be a file is replaced under the name given.
    const bool KeepsName = Entry != nullptr && IsPlainFileName(Entry->NameText());
    if (Entry == nullptr) {
        CheckEntryName(Archive, Name);
        if (Archive.Count() >= Limits.MaxEntries)
            throw EEntryNameError("Cannot add " + Quoted(Name) + ": " + Limits.KindText +
                                  " holds at most " + std::to_string(Limits.MaxEntries) +
                                  " entries.");
    } else if (!KeepsName) {
        CheckEntryName(Archive, Name);
    }
    const std::string Copy = CopyBesideWorkspace(Archive, Source);
    const std::string StoredName = KeepsName ? Entry->NameText() : Name;
    try {
        MoveFile(Copy, Archive.WorkPath() + StoredName);
    } catch (...) {
        DeleteFile(Copy);
        throw;
    }
    if (Entry == nullptr) {
        Entry = Archive.NewEntry();
        Entry->PackedSize = Limits.PacksNewEntries ? 1 : 0; // the length comes with Make
    }
    if (Entry->NameText() != StoredName)
        SetName(*Entry, StoredName);
    Entry->Size = static_cast<int32_t>(
        std::min<int64_t>(FileIdentityOf(Archive.WorkPath() + StoredName).Size, INT32_MAX));
    Archive.Changes().NoteReplaced(*Entry, Archive.WorkPath() + StoredName);
    return Entry;
}

void DeleteEntries(THMM3CustomArchive& Archive, const std::vector<THMM3ArchiveEntry*>& Entries) {
    std::unordered_set<const THMM3ArchiveEntry*> Doomed(Entries.begin(), Entries.end());
    std::vector<std::string> Files;
    for (int i = Archive.Count() - 1; i >= 0; --i) {
        THMM3ArchiveEntry* Entry = Archive.GetEntry(i);
        if (Doomed.count(Entry) == 0)
            continue;
        const std::string File = Archive.WorkspaceFileOf(*Entry);
        if (!File.empty())
            Files.push_back(File);
        Archive.DeleteEntry(Entry);
    }
    // Each file is one entry's (InArchiveOnly entries have none); kept all the same when a
    // remaining entry has it.
    std::unordered_set<std::string> Kept;
    for (int i = 0; i < Archive.Count(); ++i)
        Kept.insert(Archive.WorkspaceFileOf(*Archive.GetEntry(i)));
    for (const std::string& File : Files)
        if (Kept.count(File) == 0)
            DeleteFile(File);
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

#include "CustomArchive.h"

#include "model/shared/EntryFile.h"
#include "model/shared/FileRoutines.h"
#include "model/shared/OrderedWork.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace varnholt {

namespace {

constexpr const char* kArchiveTooLargeText =
    "The archive would grow beyond 2 GB, more than its format can hold.";

// The header error of a read from a file names the file.
template <class Read> void NamingTheFile(const std::string& FileName, Read ReadIt) {
    try {
        ReadIt();
    } catch (const EArchiveHeaderError& Error) {
        throw EArchiveHeaderError("Cannot open archive \"" + FileName + "\". " + Error.what());
    }
}

std::string EntriesText(int32_t Count) {
    return std::to_string(Count) + (Count == 1 ? " entry" : " entries");
}

// Runs Copy(Done, Piece) over [0, Count) in pieces of at most Piece bytes, checking Job (when
// there is one) for a cancel before each, so that a cancel takes effect inside a large entry.
template <class CopyPiece>
void InPieces(int64_t Count, int64_t Piece, const TJob* Job, CopyPiece Copy) {
    for (int64_t Done = 0; Done < Count; Done += Piece) {
        if (Job != nullptr)
            Job->CheckCancelled();
        Copy(Done, std::min(Piece, Count - Done));
    }
}

// What Make changes in the entries' records, kept to be put back when it fails.
struct TPlacedRecord {
    int32_t PackedSize;
    int32_t Size;
    int32_t Offset;
};

} // namespace

std::string ArchiveDamageText(const TArchiveDamage& Damage) {
    if (!Damage.Any())
        return std::string();
    std::string Text = "The archive is damaged: ";
    if (Damage.UnlistedBytes > 0)
        return Text + "its header lists no entries, but " + std::to_string(Damage.UnlistedBytes) +
               (Damage.UnlistedBytes == 1 ? " byte follows" : " bytes follow") +
               " it, which no entry holds.";
    if (Damage.MissingRecords > 0)
        Text += "its directory lists " + EntriesText(Damage.ListedRecords) +
                ", but the file holds only " +
                std::to_string(Damage.ListedRecords - Damage.MissingRecords) + " of them";
    if (Damage.MissingRecords > 0 && Damage.CutEntries > 0)
        Text += "; ";
    if (Damage.CutEntries > 0)
        Text += EntriesText(Damage.CutEntries) + (Damage.CutEntries == 1 ? " is" : " are") +
                " cut off, with data outside the file";
    return Text + ". What is missing reads as zeros.";
}

THMM3CustomArchive::~THMM3CustomArchive() {
    Clear();
}

void THMM3CustomArchive::Clear() {
    if (!FInfoFileName.empty() && FileExists(TempPath + FInfoFileName))
        DeleteFile(TempPath + FInfoFileName);
    if (DirectoryExists(FWorkPath))
        DeleteDirectory(FWorkPath);
    FEntries.clear();
    FChanges.Clear();
    FSourceFile.clear();
    ReplaceDamaged = false;
}

THMM3ArchiveEntry* THMM3CustomArchive::NewEntry() {
    FEntries.push_back(std::make_unique<THMM3ArchiveEntry>());
    return FEntries.back().get();
}

void THMM3CustomArchive::DeleteEntry(THMM3ArchiveEntry* Entry) {
    const auto It = std::find_if(FEntries.begin(), FEntries.end(),
                                 [Entry](const auto& Item) { return Item.get() == Entry; });
    if (It != FEntries.end()) {
        FChanges.NoteDeleted(*Entry);
        FEntries.erase(It);
    }
}

THMM3ArchiveEntry* THMM3CustomArchive::GetEntry(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(ListIndexErrorMessage(Index));
    return FEntries[static_cast<size_t>(Index)].get();
}

// ---- loading ---------------------------------------------------------------

void THMM3CustomArchive::LoadFromFile(const std::string& FileName, TJob& Job) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    NamingTheFile(FileName, [&] { LoadFromStream(Stream, Job); });
    NoteSource(FileName);
}

void THMM3CustomArchive::LoadFromStream(TStream& Stream, TJob& Job) {
    try {
        UnpackIntoWorkspace(Stream, Job);
    } catch (const EJobCancelled&) {
        Clear(); // no workspace, no info file, no entries: as a load that never began
        throw;
    }
}

void THMM3CustomArchive::UnpackIntoWorkspace(TStream& Stream, TJob& Job) {
    PrepareWorkspace(Job);
    const int64_t Start = Stream.Position();
    const TDirectory Directory = ReadCheckedDirectory(Stream, Start, Job);
    std::vector<TFileIdentity> Written(FEntries.size());
    std::vector<char> Whole =
        UnpackEntries(Stream, Start, Directory.Count, FWorkPath, false, {}, {}, Job, &Written);
    SaveInfoToFile(TempPath + FInfoFileName);
    const std::vector<TFileIdentity> Unpacked = UnpackedIdentities(Written);
    // The file of a name that entries share holds the last one's content: the earlier ones
    // stay in the archive, and are copied from there as they are.
    const std::vector<char> Earlier = EarlierDuplicates();
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (Earlier[i])
            Whole[i] = StoredDataInside(Start, *FEntries[i]);
    RecordWorkspace(Unpacked, Unpacked, Whole, Earlier);
}

void THMM3CustomArchive::LoadForEditing(const std::string& FileName, TJob& Job) {
    {
        TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
        const int64_t Start = Stream.Position();
        try {
            PrepareWorkspace(Job);
            NamingTheFile(FileName, [&] { ReadCheckedDirectory(Stream, Start, Job); });
        } catch (const EJobCancelled&) {
            Clear();
            throw;
        }
        const bool AllInside =
            std::all_of(FEntries.begin(), FEntries.end(),
                        [&](const auto& Entry) { return StoredDataInside(Start, *Entry); });
        if (AllInside) {
            SaveInfoToFile(TempPath + FInfoFileName);
            // No entry has a workspace file: one that gets one was written by the edit.
            for (const auto& Entry : FEntries)
                FChanges.Record(*Entry, TFileIdentity{}, true, true);
            NoteSource(FileName);
            return;
        }
    }
    LoadFromFile(FileName, Job);
}

bool THMM3CustomArchive::StoredDataInside(int64_t Start, const THMM3ArchiveEntry& Entry) const {
    const int64_t Stored = StoredSize(Entry);
    if (Entry.Size < 0 || Stored < 0)
        return false;
    const int64_t Pos = Start + Entry.Offset;
    const TSpan Span = AvailableSpan(Start, Pos, Stored);
    return Span.Pos == Pos && Span.Count == Stored;
}

std::vector<char> THMM3CustomArchive::EarlierDuplicates() const {
    // Entries of negative size get no file, and so take none from an earlier entry.
    std::vector<char> Earlier(FEntries.size(), 0);
    std::unordered_set<std::string> Later;
    for (size_t k = FEntries.size(); k-- > 0;)
        if (FEntries[k]->Size >= 0 && !Later.insert(FEntries[k]->NameText()).second)
            Earlier[k] = 1;
    return Earlier;
}

bool THMM3CustomArchive::InArchiveOnly(const THMM3ArchiveEntry& Entry) const {
    const TEntryRecord* Record = FChanges.Find(Entry);
    return Record != nullptr && Record->InArchiveOnly;
}

std::vector<char> THMM3CustomArchive::EntriesInArchiveOnly() const {
    std::vector<char> ArchiveOnly(FEntries.size());
    for (size_t i = 0; i < FEntries.size(); ++i)
        ArchiveOnly[i] = InArchiveOnly(*FEntries[i]);
    return ArchiveOnly;
}

void THMM3CustomArchive::NoteSource(const std::string& FileName) {
    FSourceFile = FileName;
    FSourceIdentity = FileIdentityOf(FileName);
}

void THMM3CustomArchive::StartEmpty() {
    PrepareWorkspace(TJob::Unwatched());
    FDamage = {};
    SaveInfoToFile(TempPath + FInfoFileName);
}

TEntryLimits THMM3CustomArchive::EntryLimits() const {
    return {"a VID archive", THMM3ArchiveEntry::NameSize - 1, -1, false, INT32_MAX, false};
}

std::string THMM3CustomArchive::WorkspaceFileOf(const THMM3ArchiveEntry& Entry) const {
    const std::string Name = Entry.NameText();
    return IsPlainFileName(Name) && !InArchiveOnly(Entry) ? FWorkPath + Name : std::string();
}

namespace {
// Returns once a file written from now on gets a change time later than any of Identities.
void WaitPastNewest(const std::vector<TFileIdentity>& Identities) {
    TFileTime Newest;
    for (const TFileIdentity& Identity : Identities)
        Newest = std::max(Newest, Identity.Changed);
    WaitPastFileTime(Newest);
}
} // namespace

std::vector<TFileIdentity> THMM3CustomArchive::WorkspaceIdentities() const {
    const std::vector<TFileIdentity> Identities = CurrentWorkspaceIdentities();
    WaitPastNewest(Identities);
    return Identities;
}

std::vector<TFileIdentity>
THMM3CustomArchive::UnpackedIdentities(const std::vector<TFileIdentity>& Written) const {
    // A name's file is the one the last entry of that name wrote: entries wait for the
    // earlier ones of their name. Each file's identity was taken as it was closed, which
    // spares looking up thousands of names again; a file changed since by another program
    // does not match it, and so counts as changed, as it should.
    std::vector<std::string> Names = WorkspaceNames();
    std::unordered_map<std::string, const TFileIdentity*> ByName;
    for (size_t i = 0; i < Names.size(); ++i)
        if (Written[i].Exists)
            ByName[Names[i]] = &Written[i];
    std::vector<TFileIdentity> Identities(Names.size());
    bool AnyOther = false; // a name no unpacked file answers for: left in Names
    for (size_t i = 0; i < Names.size(); ++i) {
        if (Names[i].empty())
            continue;
        if (const auto Found = ByName.find(Names[i]); Found != ByName.end()) {
            Identities[i] = *Found->second;
            Names[i].clear();
        } else {
            AnyOther = true;
        }
    }
    if (AnyOther) {
        const std::vector<TFileIdentity> Looked = FileIdentitiesIn(FWorkPath, Names);
        for (size_t i = 0; i < Names.size(); ++i)
            if (!Names[i].empty())
                Identities[i] = Looked[i];
    }
    WaitPastNewest(Identities);
    return Identities;
}

std::vector<std::string> THMM3CustomArchive::WorkspaceNames() const {
    std::vector<std::string> Names;
    Names.reserve(FEntries.size());
    for (const auto& Entry : FEntries) {
        std::string Name = Entry->NameText();
        Names.push_back(IsPlainFileName(Name) && !InArchiveOnly(*Entry) ? std::move(Name)
                                                                        : std::string());
    }
    return Names;
}

std::vector<TFileIdentity> THMM3CustomArchive::CurrentWorkspaceIdentities() const {
    return FileIdentitiesIn(FWorkPath, WorkspaceNames());
}

void THMM3CustomArchive::RecordWorkspace(const std::vector<TFileIdentity>& Before,
                                         const std::vector<TFileIdentity>& Now,
                                         const std::vector<char>& Whole,
                                         const std::vector<char>& ArchiveOnly) {
    FChanges.Clear();
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const bool DataWhole = i < Whole.size() && Whole[i] != 0;
        if (i < ArchiveOnly.size() && ArchiveOnly[i])
            FChanges.Record(*FEntries[i], TFileIdentity{}, DataWhole, true);
        else if (i < Before.size() && Before[i] == Now[i])
            // An entry whose file was never written is taken as it stands, never copied.
            FChanges.Record(*FEntries[i], Now[i], Now[i].Exists && DataWhole);
    }
}

bool THMM3CustomArchive::HasChanges() const {
    if (FChanges.EntriesDeleted())
        return true;
    const std::vector<char> Changed = ChangedEntries();
    return std::find(Changed.begin(), Changed.end(), 1) != Changed.end();
}

std::vector<char> THMM3CustomArchive::ChangedEntries(std::vector<TFileIdentity>* Files) const {
    std::vector<TFileIdentity> Now = CurrentWorkspaceIdentities();
    std::vector<char> Changed(FEntries.size());
    for (size_t i = 0; i < FEntries.size(); ++i)
        Changed[i] = FChanges.Changed(*FEntries[i], Now[i]) ? 1 : 0;
    if (Files != nullptr)
        *Files = std::move(Now);
    return Changed;
}

void THMM3CustomArchive::PrepareWorkspace(TJob& Job) {
    Job.Step(psPreparing, "", 0, 0);
    Clear();
    // An empty TempPath stays relative to the working folder rather than becoming "/".
    TempPath = IncludeTrailingSlash(TempPath);
    // Two archives prepared within the same millisecond would share one workspace, which
    // either would delete with itself: a stamp in use is moved on by a millisecond.
    constexpr double kMillisecond = 1.0 / (24.0 * 60 * 60 * 1000);
    double Serial = DateTimeToSerial(CurrentLocalDateTime());
    FStampName = FloatToStrGeneral(Serial, DecimalSeparator());
    const auto InUse = [this](const std::string& Name) {
        return DirectoryExists(Name) || FileExists(Name) || IsSymbolicLink(Name);
    };
    while (InUse(TempPath + FStampName)) {
        Serial += kMillisecond;
        FStampName = FloatToStrGeneral(Serial, DecimalSeparator());
    }
    FWorkPath = TempPath + FStampName + "/";
    FInfoFileName = ChangeFileExt(FStampName, ".inf");
    ForceDirectories(FWorkPath); // a failure shows later as missing workspace files
}

THMM3CustomArchive::TDirectory THMM3CustomArchive::ReadCheckedDirectory(TStream& Stream,
                                                                        int64_t Start, TJob& Job) {
    FDamage = {};
    const TDirectory Directory = ReadDirectory(Stream, Start, Job);
    if (Directory.HeaderFault != nullptr)
        throw EArchiveHeaderError(Directory.HeaderFault);
    FSourceSize = Stream.Size();
    NoteDamage(Start, Directory.Count);
    return Directory;
}

void THMM3CustomArchive::NoteDamage(int64_t Start, int32_t Listed) {
    FDamage.ListedRecords = Listed;
    FDamage.MissingRecords = std::max(Listed - Count(), 0);
    if (Listed == 0)
        FDamage.UnlistedBytes = std::max<int64_t>(FSourceSize - Start - HeaderSize(), 0);
    for (const auto& Entry : FEntries) {
        if (Entry->Size <= 0)
            continue; // nothing of it is read
        const int64_t Stored = StoredSize(*Entry);
        if (AvailableSpan(Start, Start + Entry->Offset, Stored).Count < Stored)
            ++FDamage.CutEntries;
    }
}

std::vector<char> THMM3CustomArchive::UnpackEntries(
    TStream& Stream, int64_t Start, int32_t Total, const std::string& Prefix, bool ReportFailures,
    const std::function<bool(const THMM3ArchiveEntry&)>& Wanted,
    const std::unordered_set<std::string>& Taken, TJob& Job, std::vector<TFileIdentity>* Written) {
    // Entries with data are unpacked; an entry of Size 0 gets an empty file, so that
    // "Make" keeps it as it was. One whose name came earlier waits for all earlier
    // entries, so the later data wins and nothing runs ahead of a failure over it; so
    // does one whose name is Taken, so that no file there is replaced ahead of its turn.
    std::vector<THMM3ArchiveEntry*> Jobs;
    std::vector<int> Positions;
    std::vector<char> Repeats;
    std::unordered_set<std::string> Seen;
    for (int k = 0; k < Count(); ++k) {
        THMM3ArchiveEntry* Entry = FEntries[static_cast<size_t>(k)].get();
        if (Entry->Size < 0 || (Wanted && !Wanted(*Entry)))
            continue;
        Jobs.push_back(Entry);
        Positions.push_back(k + 1);
        const std::string Name = Entry->NameText();
        Repeats.push_back(!Seen.insert(Name).second || Taken.count(Name) != 0);
    }
    int64_t Bytes = 0;
    for (const THMM3ArchiveEntry* Entry : Jobs)
        Bytes += Entry->Size;
    Job.SetTotalBytes(Job.Progress().Bytes + Bytes);
    std::vector<char> Whole(FEntries.size(), 0);
    auto PathOf = [&](int I) {
        const std::string Name = Jobs[static_cast<size_t>(I)]->NameText();
        return IsPlainFileName(Name) ? Prefix + Name : std::string();
    };

    TOrderedWork Work;
    Work.Count = static_cast<int>(Jobs.size());
    // An unpacked entry holds no memory while it waits for its turn: with small entries,
    // a short window left the two threads waiting for each other at nearly every entry.
    Work.MaxAhead = 256;
    Work.Parallel = Stream.ConcurrentReadAt();
    Work.Work = [&](int I, int Worker) {
        const std::string Path = PathOf(I);
        const THMM3ArchiveEntry& Entry = *Jobs[static_cast<size_t>(I)];
        if (Path.empty())
            return;
        const auto Index = static_cast<size_t>(Positions[static_cast<size_t>(I)] - 1);
        char& EntryWhole = Whole[Index];
        TFileIdentity* WrittenFile = Written != nullptr ? &(*Written)[Index] : nullptr;
        FWorkers[Worker].Written = WrittenFile;
        if (Entry.Size == 0) {
            TEntryFileWriter(Path, ReportFailures).Finish(0, WrittenFile);
            EntryWhole = StoredSize(Entry) == 0;
        } else {
            EntryWhole = UnpackEntry(Stream, Start, Entry, Path, ReportFailures, FWorkers[Worker]);
        }
    };
    Work.Deliver = [&](int I, std::exception_ptr Failure) {
        const THMM3ArchiveEntry& Entry = *Jobs[static_cast<size_t>(I)];
        if (Entry.Size > 0) { // only entries with data are counted as unpacked
            Job.AddBytes(Entry.Size);
            Job.Step(psReadData, Entry.NameText(), Positions[static_cast<size_t>(I)], Total);
        }
        if (Failure)
            std::rethrow_exception(Failure);
    };
    Work.WaitsForEarlier = [&](int I) { return Repeats[static_cast<size_t>(I)] != 0; };
    Work.Abandon = [&](int I) {
        // Unpacked ahead of the entry that failed: the load stops before it.
        const std::string Path = PathOf(I);
        if (!Path.empty())
            DeleteFile(Path);
    };
    RunAndTrimBuffers(Work, Job);
    return Whole;
}

bool THMM3CustomArchive::UnpackEntry(TStream& Stream, int64_t Start, const THMM3ArchiveEntry& Entry,
                                     const std::string& Path, bool ReportFailures,
                                     TEntryWorker& Worker) {
    const int64_t Pos = Start + Entry.Offset;
    const TSpan Span = AvailableSpan(Start, Pos, Entry.Size);
    TEntryFileWriter File(Path, ReportFailures);
    InPieces(Span.Count, kCancelPiece, Worker.Job, [&](int64_t Done, int64_t Piece) {
        File.CopyFrom(Stream, Span.Pos + Done, Piece, Span.Pos - Pos + Done, Worker.Scratch);
    });
    File.Finish(Entry.Size, Worker.Written);
    return Span.Pos == Pos && Span.Count == Entry.Size;
}

bool THMM3CustomArchive::EntryDataMatches(TStream& Stream, int64_t Start,
                                          const THMM3ArchiveEntry& Entry, const uint8_t* Expected,
                                          TEntryWorker& Worker) {
    const int64_t Pos = Start + Entry.Offset;
    const TSpan Span = AvailableSpan(Start, Pos, Entry.Size);
    if (Span.Pos != Pos || Span.Count != Entry.Size)
        return false;
    if (Expected == nullptr)
        return true;
    Worker.Scratch.resize(static_cast<size_t>(Span.Count));
    return Stream.ReadAt(Pos, Worker.Scratch.data(), Span.Count) == Span.Count &&
           std::memcmp(Worker.Scratch.data(), Expected, static_cast<size_t>(Span.Count)) == 0;
}

THMM3CustomArchive::TSpan THMM3CustomArchive::AvailableSpan(int64_t Start, int64_t Pos,
                                                            int64_t Count) const {
    const int64_t First = std::max(Pos, Start);
    const int64_t Last = std::min(Pos + Count, FSourceSize);
    return Last > First ? TSpan{First, Last - First} : TSpan{First, 0};
}

bool THMM3CustomArchive::HasBytes(TStream& Stream, int64_t Start, int64_t Count) {
    return Stream.Size() - Start >= Count;
}

int32_t THMM3CustomArchive::ReadInt32(TStream& Stream) {
    uint8_t Bytes[4] = {};
    Stream.Read(Bytes, 4);
    return ReadInt32LE(Bytes);
}

void THMM3CustomArchive::ReadDirectoryFromFile(const std::string& FileName, TJob& Job) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    FEntries.clear();
    NamingTheFile(FileName, [&] { ReadCheckedDirectory(Stream, Stream.Position(), Job); });
    NoteSource(FileName);
}

void THMM3CustomArchive::UnpackToFolder(const std::string& FileName, const std::string& Folder,
                                        const std::function<bool(const THMM3ArchiveEntry&)>& Wanted,
                                        TJob& Job) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    FEntries.clear();
    const int64_t Start = Stream.Position();
    TDirectory Directory{};
    NamingTheFile(FileName, [&] { Directory = ReadCheckedDirectory(Stream, Start, Job); });
    const bool FolderExisted = DirectoryExists(Folder);
    if (!ForceDirectories(Folder))
        throw EFCreateError(CannotCreateFileMessage(Folder, SystemErrorText(errno)));
    const std::string Prefix = IncludeTrailingSlash(Folder);
    // The names of the folder that entries would write: a cancel removes what the unpack
    // wrote under the others.
    const std::unordered_set<std::string> Taken =
        FolderExisted ? NamesTakenIn(Prefix) : std::unordered_set<std::string>();
    try {
        (void)UnpackEntries(Stream, Start, Directory.Count, Prefix, true, Wanted, Taken, Job);
    } catch (const EJobCancelled&) {
        if (!FolderExisted)
            DeleteDirectory(Folder);
        else
            for (const auto& Entry : FEntries)
                if (const std::string Name = Entry->NameText();
                    Entry->Size >= 0 && IsPlainFileName(Name) && Taken.count(Name) == 0 &&
                    FileExists(Prefix + Name))
                    DeleteFile(Prefix + Name);
        throw;
    }
}

namespace {
// False also for a folder that cannot be listed.
bool FolderHoldsNothing(const std::string& Folder) {
    bool Empty = true;
    const bool Listed = ForEachItem(Folder, [&Empty](const TSearchRec& Item) {
        Empty = Empty && (Item.Name == "." || Item.Name == "..");
    });
    return Listed && Empty;
}
} // namespace

std::unordered_set<std::string> THMM3CustomArchive::NamesTakenIn(const std::string& Prefix) const {
    std::unordered_set<std::string> Taken;
    // An empty folder, as an unpack is most often given, takes no name: one look at it
    // spares three failed lookups of every entry's name (15,000 system calls for 5,000
    // small entries, as many as the unpack itself makes).
    if (FolderHoldsNothing(Prefix))
        return Taken;
    for (const auto& Entry : FEntries) {
        const std::string Name = Entry->NameText();
        const std::string Path = Prefix + Name;
        if (Entry->Size >= 0 && IsPlainFileName(Name) &&
            (FileExists(Path) || DirectoryExists(Path) || IsSymbolicLink(Path)))
            Taken.insert(Name);
    }
    return Taken;
}

// ---- saving ----------------------------------------------------------------

void THMM3CustomArchive::SaveToFile(const std::string& FileName, TJob& Job) {
    if (FDamage.Any() && !ReplaceDamaged && !FSourceFile.empty() &&
        FileIdentityOf(FileName) == FSourceIdentity)
        throw EArchiveDamageError("Cannot replace the damaged archive \"" + FileName + "\". " +
                                  ArchiveDamageText(FDamage));
    if (!FInfoFileName.empty() && FileExists(TempPath + FInfoFileName))
        LoadInfoFromFile(TempPath + FInfoFileName);
    const std::vector<TFileIdentity> Before = WorkspaceIdentities();
    const std::vector<char> ArchiveOnly = EntriesInArchiveOnly();
    {
        const TMakePlan Plan = WorkspacePlan(Before);
        SaveSafely(FileName, FWorkPath, Plan, Job);
    }
    // Every entry now lies in the new archive whole: compressed here, or copied. (An entry
    // copied as it is from damaged data is as whole as it can be: nothing proves it again.)
    RecordWorkspace(Before, WorkspaceIdentities(), std::vector<char>(FEntries.size(), 1),
                    ArchiveOnly);
    NoteSource(FileName);
    FDamage = {};
    ReplaceDamaged = false;
}

void THMM3CustomArchive::SaveToStream(TStream& Stream, TJob& Job) {
    KeepingRecordsOnFailure([&] { WriteArchive(Stream, FWorkPath, PlanWithoutSource(), Job); });
}

void THMM3CustomArchive::KeepingRecordsOnFailure(const std::function<void()>& Write) {
    // The records change as the entries are written; a Make that does not end puts them
    // back, so that they still tell where the data lies in the archive as it stays.
    std::vector<TPlacedRecord> Records;
    Records.reserve(FEntries.size());
    for (const auto& Entry : FEntries)
        Records.push_back({Entry->PackedSize, Entry->Size, Entry->Offset});
    try {
        Write();
    } catch (...) {
        for (size_t i = 0; i < FEntries.size(); ++i) {
            FEntries[i]->PackedSize = Records[i].PackedSize;
            FEntries[i]->Size = Records[i].Size;
            FEntries[i]->Offset = Records[i].Offset;
        }
        throw;
    }
}

void THMM3CustomArchive::SaveToFileFrom(const std::string& FileName, const std::string& Folder,
                                        TJob& Job) {
    SaveSafely(FileName, Folder, FolderPlan(), Job);
}

void THMM3CustomArchive::SaveSafely(const std::string& FileName, const std::string& Folder,
                                    const TMakePlan& Plan, TJob& Job) {
    KeepingRecordsOnFailure([&] {
        TSaveFileStream Out(FileName);
        WriteArchive(Out, Folder, Plan, Job);
        // A cancel that comes before the new file replaces the old one leaves the old one.
        Out.Commit([&Job] { Job.CheckCancelled(); });
    });
}

void THMM3CustomArchive::SaveToFileFromFiles(const std::string& FileName,
                                             const std::vector<std::string>& Files, TJob& Job) {
    TMakePlan Plan = PlanWithoutSource();
    Plan.Files = Files;
    SaveSafely(FileName, std::string(), Plan, Job);
}

THMM3CustomArchive::TMakePlan THMM3CustomArchive::PlanWithoutSource() const {
    TMakePlan Plan;
    Plan.Reuse.assign(FEntries.size(), TReuse::ruNone);
    Plan.Origins.resize(FEntries.size());
    Plan.From.assign(FEntries.size(), nullptr);
    return Plan;
}

THMM3CustomArchive::TMakePlan THMM3CustomArchive::OpenSourcePlan() const {
    TMakePlan Plan = PlanWithoutSource();
    if (FSourceFile.empty())
        return Plan;
    try {
        // The save that replaces the source holds its lock; reading needs none.
        Plan.Source = std::make_unique<TFileStream>(FSourceFile, TFileMode::fmOpenReadUnshared);
    } catch (const EFOpenError&) {
        return Plan; // gone: every entry comes from its file
    }
    if (FileIdentityOf(FSourceFile) != FSourceIdentity)
        Plan.Source.reset(); // written since by another: its offsets are not ours
    else
        Plan.SourceSize = Plan.Source->Size();
    return Plan;
}

void THMM3CustomArchive::KeepFromSource(TMakePlan& Plan, size_t I,
                                        const TEntryOrigin& Origin) const {
    if (!Plan.Source)
        throw EFOpenError("Cannot copy the entry \"" + FEntries[I]->NameText() +
                          "\": its content is not in the workspace, and the archive it was "
                          "read from is gone or has changed since.");
    Plan.Reuse[I] = TReuse::ruProven;
    Plan.Origins[I] = Origin;
}

THMM3CustomArchive::TMakePlan
THMM3CustomArchive::WorkspacePlan(const std::vector<TFileIdentity>& Files) const {
    TMakePlan Plan = OpenSourcePlan();
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const THMM3ArchiveEntry& Entry = *FEntries[i];
        const TEntryRecord* Record = FChanges.Find(Entry);
        if (Record != nullptr && Record->InArchiveOnly) {
            KeepFromSource(Plan, i, Record->Origin);
            continue;
        }
        if (Record == nullptr || !Record->Origin.Whole ||
            (Record->Origin.PackedSize > 0) != PacksEntry(Entry) ||
            !FChanges.ContentUnchanged(Entry, Files[i]))
            continue;
        if (!Record->OriginFile.empty())
            Plan.From[i] = Plan.OpenOther(Record->OriginFile, Record->OriginIdentity);
        if (Record->OriginFile.empty() ? !Plan.Source : Plan.From[i] == nullptr)
            continue; // the data comes from the entry's file
        Plan.Reuse[i] = TReuse::ruProven;
        Plan.Origins[i] = Record->Origin;
    }
    return Plan;
}

TStream* THMM3CustomArchive::TMakePlan::OpenOther(const std::string& File,
                                                  const TFileIdentity& Identity) {
    for (const auto& Other : Others)
        if (Other->FileName() == File)
            return Other.get();
    try {
        auto Stream = std::make_unique<TFileStream>(File, TFileMode::fmOpenReadUnshared);
        if (FileIdentityOf(File) != Identity)
            return nullptr; // written since: its offsets are not the ones noted
        Others.push_back(std::move(Stream));
        return Others.back().get();
    } catch (const EFOpenError&) {
        return nullptr;
    }
}

THMM3CustomArchive::TMakePlan THMM3CustomArchive::FolderPlan() const {
    TMakePlan Plan = OpenSourcePlan();
    // The folder's one file of a name that entries share holds the last one's content:
    // the earlier ones are copied from the archive as they are.
    const std::vector<char> Earlier = EarlierDuplicates();
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const THMM3ArchiveEntry& Entry = *FEntries[i];
        if (Earlier[i]) {
            KeepFromSource(Plan, i, {Entry.Offset, Entry.Size, Entry.PackedSize, false});
            continue;
        }
        // Stored data is the file's bytes either way; only packed data is worth comparing.
        if (!Plan.Source || !PacksEntry(Entry))
            continue;
        Plan.Reuse[i] = TReuse::ruIfSame;
        Plan.Origins[i] = {Entry.Offset, Entry.Size, Entry.PackedSize, false};
    }
    return Plan;
}

namespace {
std::unique_ptr<TFileStream> OpenEntryFile(const std::string& Prefix, const std::string& Name) {
    if (!IsPlainFileName(Name))
        throw EFOpenError(CannotOpenFileMessage(Prefix + Name, kInvalidNameText));
    return std::make_unique<TFileStream>(Prefix + Name, TFileMode::fmOpenReadShareDenyWrite);
}

void ResizeForFile(std::vector<uint8_t>& Buffer, int64_t Size) {
    try {
        Buffer.resize(static_cast<size_t>(Size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kMemoryStreamExpandText);
    }
}

THMM3ArchiveEntry EntryAt(const TEntryOrigin& Origin) {
    THMM3ArchiveEntry Entry;
    Entry.Offset = Origin.Offset;
    Entry.Size = Origin.Size;
    Entry.PackedSize = Origin.PackedSize;
    return Entry;
}
} // namespace

// What a worker prepares for one entry of Make.
struct THMM3CustomArchive::TMakeJob {
    bool Reused = false;               // copied as it is from the source archive
    std::unique_ptr<TFileStream> File; // stored data: copied from here when its turn comes
    int64_t Size = 0;
    std::vector<uint8_t> Packed; // packed data: the compressed bytes
};

void THMM3CustomArchive::PrepareMakeJob(const THMM3ArchiveEntry& Entry, const std::string& Prefix,
                                        const TMakePlan& Plan, size_t I, TMakeJob& Job,
                                        TEntryWorker& Worker) {
    if (Plan.Reuse[I] == TReuse::ruProven) {
        Job.Reused = true;
        return;
    }
    Job.File =
        Plan.Files.empty()
            ? OpenEntryFile(Prefix, Entry.NameText())
            : std::make_unique<TFileStream>(Plan.Files[I], TFileMode::fmOpenReadShareDenyWrite);
    Job.Size = Job.File->Size();
    if (!PacksEntry(Entry))
        return;
    ResizeForFile(Worker.Buffer, Job.Size);
    Job.Size = Job.File->ReadAt(0, Worker.Buffer.data(), Job.Size);
    Job.File.reset();
    if (Plan.Reuse[I] == TReuse::ruIfSame && Job.Size == Plan.Origins[I].Size &&
        EntryDataMatches(*Plan.Source, 0, EntryAt(Plan.Origins[I]), Worker.Buffer.data(), Worker)) {
        Job.Reused = true;
        return;
    }
    PackEntryData(Worker.Buffer.data(), Job.Size, Job.Packed, Worker);
}

int64_t THMM3CustomArchive::PlaceEntryData(THMM3ArchiveEntry& Entry, TMakeJob& Made,
                                           const TMakePlan& Plan, size_t I, TStream& Stream,
                                           int64_t Start, int64_t Pos, TJoinedCopy& Copies,
                                           TJoinedWrite& Writes, const TJob& Job) {
    if (Pos - Start > INT32_MAX || Made.Size > INT32_MAX)
        throw EWriteError(kArchiveTooLargeText);
    Entry.Offset = static_cast<int32_t>(Pos - Start);
    if (Made.Reused) {
        Writes.Finish(); // the compressed entries before this one are in place first
        const TEntryOrigin& Origin = Plan.Origins[I];
        Entry.Size = Origin.Size;
        Entry.PackedSize = Origin.PackedSize;
        return CopyStoredData(Plan.ReusedFrom(I), Plan.ReusedSize(I), Origin, Stream, Pos, Copies,
                              Job);
    }
    Copies.Finish(); // the unchanged entries before this one are in place first
    Entry.Size = static_cast<int32_t>(Made.Size);
    if (!Made.File) {
        if (static_cast<int64_t>(Made.Packed.size()) > INT32_MAX)
            throw EWriteError(kArchiveTooLargeText);
        Writes.Write(Pos, Made.Packed.data(), Made.Packed.size());
        Entry.PackedSize = static_cast<int32_t>(Made.Packed.size());
        return static_cast<int64_t>(Made.Packed.size());
    }
    Writes.Finish(); // the compressed entries before this one are in place first
    const int64_t Written = CopyEntryData(*Made.File, Made.Size, Stream, Pos, Job);
    Made.File.reset();
    return Written;
}

void THMM3CustomArchive::WriteDirectory(TStream& Stream, int64_t Start, TJob& Job) {
    // The directory goes out in one write, its records filled in list order.
    const int32_t N = Count();
    std::vector<uint8_t> Directory(static_cast<size_t>(RecordSize() * N));
    for (int32_t k = 0; k < N; ++k) {
        const THMM3ArchiveEntry& Entry = *FEntries[static_cast<size_t>(k)];
        Job.Step(psWriteHeader, Entry.NameText(), k + 1, N);
        EncodeRecord(Entry, Directory.data() + RecordSize() * k);
    }
    Stream.SetPosition(Start + HeaderSize());
    Stream.WriteBuffer(Directory.data(), static_cast<int64_t>(Directory.size()));
}

void THMM3CustomArchive::WriteArchive(TStream& Stream, const std::string& Folder,
                                      const TMakePlan& Plan, TJob& Job) {
    const int32_t N = Count();
    const int64_t Start = Stream.Position();
    const std::string Prefix = IncludeTrailingSlash(Folder);
    WriteHeader(Stream, N);
    int64_t Pos = Start + HeaderSize() + RecordSize() * N;
    // The entries' sizes as they stand: a changed entry's new size is known once it is read.
    int64_t Bytes = 0;
    for (const auto& Entry : FEntries)
        Bytes += std::max(Entry->Size, 0);
    Job.SetTotalBytes(Job.Progress().Bytes + Bytes);

    std::vector<TMakeJob> Jobs(static_cast<size_t>(N));
    std::vector<std::vector<uint8_t>> SpareBuffers; // compressed buffers, reused
    std::mutex SpareLock;

    // Compressed entries wait in memory for their turn; they may take this much.
    constexpr int64_t HeldLimit = 32 << 20;
    std::atomic<int64_t> Held{0};

    TOrderedWork Work;
    Work.Count = N;
    Work.MaxAhead = 256;
    Work.MayWorkAhead = [&] { return Held.load() < HeldLimit; };
    // Stored and reused data is copied by the kernel as its turn comes; a second thread
    // only pays off where two entries or more have compressing or comparing to do: for one,
    // handing every other entry between the threads would cost more than it saves.
    int ToPack = 0;
    for (size_t i = 0; i < FEntries.size() && ToPack < 2; ++i)
        ToPack += PacksEntry(*FEntries[i]) && Plan.Reuse[i] != TReuse::ruProven;
    Work.Parallel = ToPack >= 2;
    Work.Work = [&](int I, int W) {
        TMakeJob& Made = Jobs[static_cast<size_t>(I)];
        {
            std::lock_guard<std::mutex> Guard(SpareLock);
            if (!SpareBuffers.empty()) {
                Made.Packed = std::move(SpareBuffers.back());
                SpareBuffers.pop_back();
            }
        }
        Made.Packed.clear();
        const auto Index = static_cast<size_t>(I);
        PrepareMakeJob(*FEntries[Index], Prefix, Plan, Index, Made, FWorkers[W]);
        Held += static_cast<int64_t>(Made.Packed.size());
    };
    // Unchanged entries that lie one after the other in the source are copied as one.
    TJoinedCopy Copies(FWorkers[0].Scratch);
    Copies.BeforePiece = [&Job] { Job.CheckCancelled(); };
    TJoinedWrite Writes(Stream);
    Work.Deliver = [&](int I, std::exception_ptr Failure) {
        THMM3ArchiveEntry& Entry = *FEntries[static_cast<size_t>(I)];
        TMakeJob& Made = Jobs[static_cast<size_t>(I)];
        Job.Step(psWriteData, Entry.NameText(), I + 1, N);
        if (Failure)
            std::rethrow_exception(Failure);
        Pos += PlaceEntryData(Entry, Made, Plan, static_cast<size_t>(I), Stream, Start, Pos, Copies,
                              Writes, Job);
        Job.AddBytes(std::max(Entry.Size, 0));
        Held -= static_cast<int64_t>(Made.Packed.size());
        std::lock_guard<std::mutex> Guard(SpareLock);
        SpareBuffers.push_back(std::move(Made.Packed));
    };
    RunAndTrimBuffers(Work, Job);
    Copies.Finish();
    Writes.Finish();
    WriteDirectory(Stream, Start, Job);
}

void THMM3CustomArchive::RunAndTrimBuffers(TOrderedWork& Work, const TJob& Job) {
    for (TEntryWorker& Worker : FWorkers)
        Worker.Job = &Job;
    // Buffers are kept from entry to entry, but an archive kept open by a window does not
    // hold on to what one very large entry needed.
    auto Trim = [this] {
        for (TEntryWorker& Worker : FWorkers) {
            Worker.Job = nullptr;
            Worker.Written = nullptr;
        }
        constexpr size_t Kept = 64 << 20;
        for (TEntryWorker& Worker : FWorkers)
            for (std::vector<uint8_t>* Buffer : {&Worker.Buffer, &Worker.Scratch})
                if (Buffer->capacity() > Kept)
                    std::vector<uint8_t>().swap(*Buffer);
    };
    try {
        Work.Run();
    } catch (...) {
        Trim();
        throw;
    }
    Trim();
}

int64_t THMM3CustomArchive::CopyStoredData(TStream& Source, int64_t SourceSize,
                                           const TEntryOrigin& Origin, TStream& To, int64_t Pos,
                                           TJoinedCopy& Copies, const TJob& Job) {
    const int64_t Stored =
        std::max<int64_t>(Origin.PackedSize > 0 ? Origin.PackedSize : Origin.Size, 0);
    const int64_t First = std::clamp<int64_t>(Origin.Offset, 0, SourceSize);
    const int64_t Last = std::clamp<int64_t>(Origin.Offset + Stored, First, SourceSize);
    if (First == Origin.Offset && Last - First == Stored) {
        Copies.Copy(Source, Origin.Offset, To, Pos, Stored);
        return Stored;
    }
    // Damaged data kept as it is: what the file holds of it, zeros for the rest.
    Copies.Finish();
    static const uint8_t Zeros[4096] = {};
    for (int64_t At = 0; At < Stored;) {
        const int64_t Read = Origin.Offset + At;
        if (Read >= First && Read < Last) {
            CopyWhole(Source, Read, To, Pos + At, Last - Read, Job);
            At += Last - Read;
            continue;
        }
        const int64_t Gap = std::min<int64_t>(
            {Stored - At, Read < First ? First - Read : Stored - At, sizeof Zeros});
        To.SetPosition(Pos + At);
        To.WriteBuffer(Zeros, Gap);
        At += Gap;
    }
    return Stored;
}

int64_t THMM3CustomArchive::CopyEntryData(TFileStream& From, int64_t Size, TStream& To, int64_t Pos,
                                          const TJob& Job) {
    // A workspace file that ends early would leave the archive's offsets wrong: refused as
    // the short write it is.
    CopyWhole(From, 0, To, Pos, Size, Job);
    return Size;
}

void THMM3CustomArchive::CopyWhole(TStream& From, int64_t FromPos, TStream& To, int64_t ToPos,
                                   int64_t Count, const TJob& Job) {
    InPieces(Count, kCancelPiece, &Job, [&](int64_t Done, int64_t Piece) {
        if (CopyBetweenStreams(From, FromPos + Done, To, ToPos + Done, Piece,
                               FWorkers[0].Scratch) != Piece)
            throw EWriteError(kStreamWriteErrorText);
    });
}

// ---- info file -------------------------------------------------------------

void THMM3CustomArchive::LoadInfoFromFile(const std::string& FileName) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    LoadInfoFromStream(Stream);
}

void THMM3CustomArchive::LoadInfoFromStream(TStream&) {}

void THMM3CustomArchive::SaveInfoToFile(const std::string& FileName) {
    TFileStream Stream(FileName, TFileMode::fmCreateExclusive);
    SaveInfoToStream(Stream);
}

void THMM3CustomArchive::SaveInfoToStream(TStream& Stream) {
    WriteLenString(Stream, FStampName);
}

} // namespace varnholt

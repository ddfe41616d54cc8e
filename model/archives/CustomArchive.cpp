#include "CustomArchive.h"

#include "model/archives/ArchiveMake.h"
#include "model/archives/RecordReader.h"
#include "model/shared/EntryFile.h"
#include "model/shared/FileRoutines.h"
#include "model/shared/OrderedWork.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace varnholt {

namespace {

// The header error of a read from a file names the file.
template <class Read> void NamingTheFile(const std::string& FileName, Read ReadIt) {
    try {
        ReadIt();
    } catch (const EArchiveHeaderError& Error) {
        throw EArchiveHeaderError("Cannot open archive \"" + FileName + "\". " + Error.what());
    }
}

} // namespace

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
    std::vector<THMM3ArchiveEntry*> ToUnpack;
    std::vector<int> Positions;
    std::vector<char> Repeats;
    std::unordered_set<std::string> Seen;
    for (int k = 0; k < Count(); ++k) {
        THMM3ArchiveEntry* Entry = FEntries[static_cast<size_t>(k)].get();
        if (Entry->Size < 0 || (Wanted && !Wanted(*Entry)))
            continue;
        ToUnpack.push_back(Entry);
        Positions.push_back(k + 1);
        const std::string Name = Entry->NameText();
        Repeats.push_back(!Seen.insert(Name).second || Taken.count(Name) != 0);
    }
    int64_t Bytes = 0;
    for (const THMM3ArchiveEntry* Entry : ToUnpack)
        Bytes += Entry->Size;
    Job.SetTotalBytes(Job.Progress().Bytes + Bytes);
    std::vector<char> Whole(FEntries.size(), 0);
    auto PathOf = [&](int I) {
        const std::string Name = ToUnpack[static_cast<size_t>(I)]->NameText();
        return IsPlainFileName(Name) ? Prefix + Name : std::string();
    };

    TOrderedWork Work;
    Work.Count = static_cast<int>(ToUnpack.size());
    // An unpacked entry holds no memory while it waits for its turn: with small entries,
    // a short window left the two threads waiting for each other at nearly every entry.
    Work.MaxAhead = 256;
    Work.Parallel = Stream.ConcurrentReadAt();
    Work.Work = [&](int I, int Worker) {
        const std::string Path = PathOf(I);
        const THMM3ArchiveEntry& Entry = *ToUnpack[static_cast<size_t>(I)];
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
        const THMM3ArchiveEntry& Entry = *ToUnpack[static_cast<size_t>(I)];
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

void THMM3CustomArchive::ReadRecords(TStream& Stream, int32_t Count, int32_t StepTotal, TJob& Job,
                                     const TRecordDecoder& Decode) {
    TRecordReader Records(Stream, static_cast<int>(RecordSize()), Count);
    for (int32_t i = 1; i <= Count; ++i) {
        uint8_t* Record = Records.Next();
        if (Record == nullptr)
            break; // the stream ends inside the directory
        THMM3ArchiveEntry* Entry = NewEntry();
        Entry->KeepsRecord = true;
        Decode(Record, *Entry);
        Job.Step(psReadHeader, Entry->NameText(), i, StepTotal);
    }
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
        TArchiveMaker Maker(*this);
        Maker.SaveSafely(FileName, FWorkPath, Maker.WorkspacePlan(Before), Job);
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
    TArchiveMaker Maker(*this);
    Maker.KeepingRecordsOnFailure(
        [&] { Maker.WriteArchive(Stream, FWorkPath, Maker.PlanWithoutSource(), Job); });
}

void THMM3CustomArchive::SaveToFileFrom(const std::string& FileName, const std::string& Folder,
                                        TJob& Job) {
    TArchiveMaker Maker(*this);
    Maker.SaveSafely(FileName, Folder, Maker.FolderPlan(), Job);
}

void THMM3CustomArchive::SaveToFileFromFiles(const std::string& FileName,
                                             const std::vector<std::string>& Files, TJob& Job) {
    TArchiveMaker Maker(*this);
    TArchiveMaker::TMakePlan Plan = Maker.PlanWithoutSource();
    Plan.Files = Files;
    Maker.SaveSafely(FileName, std::string(), Plan, Job);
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

#include "ArchiveMake.h"

#include "model/shared/FileRoutines.h"
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

namespace varnholt {

namespace {

constexpr const char* kArchiveTooLargeText =
    "The archive would grow beyond 2 GB, more than its format can hold.";

// What Make changes in the entries' records, kept to be put back when it fails.
struct TPlacedRecord {
    int32_t PackedSize;
    int32_t Size;
    int32_t Offset;
};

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

void TArchiveMaker::KeepingRecordsOnFailure(const std::function<void()>& Write) {
    // The records change as the entries are written; a Make that does not end puts them
    // back, so that they still tell where the data lies in the archive as it stays.
    std::vector<TPlacedRecord> Records;
    Records.reserve(FArchive.FEntries.size());
    for (const auto& Entry : FArchive.FEntries)
        Records.push_back({Entry->PackedSize, Entry->Size, Entry->Offset});
    try {
        Write();
    } catch (...) {
        for (size_t i = 0; i < FArchive.FEntries.size(); ++i) {
            FArchive.FEntries[i]->PackedSize = Records[i].PackedSize;
            FArchive.FEntries[i]->Size = Records[i].Size;
            FArchive.FEntries[i]->Offset = Records[i].Offset;
        }
        throw;
    }
}

void TArchiveMaker::SaveSafely(const std::string& FileName, const std::string& Folder,
                               const TMakePlan& Plan, TJob& Job) {
    KeepingRecordsOnFailure([&] {
        TSaveFileStream Out(FileName);
        WriteArchive(Out, Folder, Plan, Job);
        // A cancel that comes before the new file replaces the old one leaves the old one.
        Out.Commit([&Job] { Job.CheckCancelled(); });
    });
}

TArchiveMaker::TMakePlan TArchiveMaker::PlanWithoutSource() const {
    TMakePlan Plan;
    Plan.Reuse.assign(FArchive.FEntries.size(), TReuse::ruNone);
    Plan.Origins.resize(FArchive.FEntries.size());
    Plan.From.assign(FArchive.FEntries.size(), nullptr);
    return Plan;
}

TArchiveMaker::TMakePlan TArchiveMaker::OpenSourcePlan() const {
    TMakePlan Plan = PlanWithoutSource();
    if (FArchive.FSourceFile.empty())
        return Plan;
    try {
        // The save that replaces the source holds its lock; reading needs none.
        Plan.Source =
            std::make_unique<TFileStream>(FArchive.FSourceFile, TFileMode::fmOpenReadUnshared);
    } catch (const EFOpenError&) {
        return Plan; // gone: every entry comes from its file
    }
    if (FileIdentityOf(FArchive.FSourceFile) != FArchive.FSourceIdentity)
        Plan.Source.reset(); // written since by another: its offsets are not ours
    else
        Plan.SourceSize = Plan.Source->Size();
    return Plan;
}

void TArchiveMaker::KeepFromSource(TMakePlan& Plan, size_t I, const TEntryOrigin& Origin) const {
    if (!Plan.Source)
        throw EFOpenError("Cannot copy the entry \"" + FArchive.FEntries[I]->NameText() +
                          "\": its content is not in the workspace, and the archive it was "
                          "read from is gone or has changed since.");
    Plan.Reuse[I] = TReuse::ruProven;
    Plan.Origins[I] = Origin;
}

TArchiveMaker::TMakePlan
TArchiveMaker::WorkspacePlan(const std::vector<TFileIdentity>& Files) const {
    TMakePlan Plan = OpenSourcePlan();
    for (size_t i = 0; i < FArchive.FEntries.size(); ++i) {
        const THMM3ArchiveEntry& Entry = *FArchive.FEntries[i];
        const TEntryRecord* Record = FArchive.FChanges.Find(Entry);
        if (Record != nullptr && Record->InArchiveOnly) {
            KeepFromSource(Plan, i, Record->Origin);
            continue;
        }
        if (Record == nullptr || !Record->Origin.Whole ||
            (Record->Origin.PackedSize > 0) != FArchive.PacksEntry(Entry) ||
            !FArchive.FChanges.ContentUnchanged(Entry, Files[i]))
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

TStream* TArchiveMaker::TMakePlan::OpenOther(const std::string& File,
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

TArchiveMaker::TMakePlan TArchiveMaker::FolderPlan() const {
    TMakePlan Plan = OpenSourcePlan();
    // The folder's one file of a name that entries share holds the last one's content:
    // the earlier ones are copied from the archive as they are.
    const std::vector<char> Earlier = FArchive.EarlierDuplicates();
    for (size_t i = 0; i < FArchive.FEntries.size(); ++i) {
        const THMM3ArchiveEntry& Entry = *FArchive.FEntries[i];
        if (Earlier[i]) {
            KeepFromSource(Plan, i, {Entry.Offset, Entry.Size, Entry.PackedSize, false});
            continue;
        }
        // Stored data is the file's bytes either way; only packed data is worth comparing.
        if (!Plan.Source || !FArchive.PacksEntry(Entry))
            continue;
        Plan.Reuse[i] = TReuse::ruIfSame;
        Plan.Origins[i] = {Entry.Offset, Entry.Size, Entry.PackedSize, false};
    }
    return Plan;
}

// What a worker prepares for one entry of Make.
struct TArchiveMaker::TEntryWrite {
    bool Reused = false;               // copied as it is from the source archive
    std::unique_ptr<TFileStream> File; // stored data: copied from here when its turn comes
    int64_t Size = 0;
    std::vector<uint8_t> Packed; // packed data: the compressed bytes
};

void TArchiveMaker::PrepareEntry(const THMM3ArchiveEntry& Entry, const std::string& Prefix,
                                 const TMakePlan& Plan, size_t I, TEntryWrite& Made,
                                 TEntryWorker& Worker) {
    if (Plan.Reuse[I] == TReuse::ruProven) {
        Made.Reused = true;
        return;
    }
    Made.File =
        Plan.Files.empty()
            ? OpenEntryFile(Prefix, Entry.NameText())
            : std::make_unique<TFileStream>(Plan.Files[I], TFileMode::fmOpenReadShareDenyWrite);
    Made.Size = Made.File->Size();
    if (!FArchive.PacksEntry(Entry))
        return;
    ResizeForFile(Worker.Buffer, Made.Size);
    Made.Size = Made.File->ReadAt(0, Worker.Buffer.data(), Made.Size);
    Made.File.reset();
    if (Plan.Reuse[I] == TReuse::ruIfSame && Made.Size == Plan.Origins[I].Size &&
        FArchive.EntryDataMatches(*Plan.Source, 0, EntryAt(Plan.Origins[I]), Worker.Buffer.data(),
                                  Worker)) {
        Made.Reused = true;
        return;
    }
    FArchive.PackEntryData(Worker.Buffer.data(), Made.Size, Made.Packed, Worker);
}

int64_t TArchiveMaker::PlaceEntryData(THMM3ArchiveEntry& Entry, TEntryWrite& Made,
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

void TArchiveMaker::WriteDirectory(TStream& Stream, int64_t Start, TJob& Job) {
    // The directory goes out in one write, its records filled in list order.
    const int32_t N = FArchive.Count();
    std::vector<uint8_t> Directory(static_cast<size_t>(FArchive.RecordSize() * N));
    for (int32_t k = 0; k < N; ++k) {
        const THMM3ArchiveEntry& Entry = *FArchive.FEntries[static_cast<size_t>(k)];
        Job.Step(psWriteHeader, Entry.NameText(), k + 1, N);
        FArchive.EncodeRecord(Entry, Directory.data() + FArchive.RecordSize() * k);
    }
    Stream.SetPosition(Start + FArchive.HeaderSize());
    Stream.WriteBuffer(Directory.data(), static_cast<int64_t>(Directory.size()));
}

void TArchiveMaker::WriteArchive(TStream& Stream, const std::string& Folder, const TMakePlan& Plan,
                                 TJob& Job) {
    const int32_t N = FArchive.Count();
    const int64_t Start = Stream.Position();
    const std::string Prefix = IncludeTrailingSlash(Folder);
    FArchive.WriteHeader(Stream, N);
    int64_t Pos = Start + FArchive.HeaderSize() + FArchive.RecordSize() * N;
    // The entries' sizes as they stand: a changed entry's new size is known once it is read.
    int64_t Bytes = 0;
    for (const auto& Entry : FArchive.FEntries)
        Bytes += std::max(Entry->Size, 0);
    Job.SetTotalBytes(Job.Progress().Bytes + Bytes);

    std::vector<TEntryWrite> Prepared(static_cast<size_t>(N));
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
    for (size_t i = 0; i < FArchive.FEntries.size() && ToPack < 2; ++i)
        ToPack += FArchive.PacksEntry(*FArchive.FEntries[i]) && Plan.Reuse[i] != TReuse::ruProven;
    Work.Parallel = ToPack >= 2;
    Work.Work = [&](int I, int W) {
        TEntryWrite& Made = Prepared[static_cast<size_t>(I)];
        {
            std::lock_guard<std::mutex> Guard(SpareLock);
            if (!SpareBuffers.empty()) {
                Made.Packed = std::move(SpareBuffers.back());
                SpareBuffers.pop_back();
            }
        }
        Made.Packed.clear();
        const auto Index = static_cast<size_t>(I);
        PrepareEntry(*FArchive.FEntries[Index], Prefix, Plan, Index, Made, FArchive.FWorkers[W]);
        Held += static_cast<int64_t>(Made.Packed.size());
    };
    // Unchanged entries that lie one after the other in the source are copied as one.
    TJoinedCopy Copies(FArchive.FWorkers[0].Scratch);
    Copies.BeforePiece = [&Job] { Job.CheckCancelled(); };
    TJoinedWrite Writes(Stream);
    Work.Deliver = [&](int I, std::exception_ptr Failure) {
        THMM3ArchiveEntry& Entry = *FArchive.FEntries[static_cast<size_t>(I)];
        TEntryWrite& Made = Prepared[static_cast<size_t>(I)];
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
    FArchive.RunAndTrimBuffers(Work, Job);
    Copies.Finish();
    Writes.Finish();
    WriteDirectory(Stream, Start, Job);
}

int64_t TArchiveMaker::CopyStoredData(TStream& Source, int64_t SourceSize,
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

int64_t TArchiveMaker::CopyEntryData(TFileStream& From, int64_t Size, TStream& To, int64_t Pos,
                                     const TJob& Job) {
    // A workspace file that ends early would leave the archive's offsets wrong: refused as
    // the short write it is.
    CopyWhole(From, 0, To, Pos, Size, Job);
    return Size;
}

void TArchiveMaker::CopyWhole(TStream& From, int64_t FromPos, TStream& To, int64_t ToPos,
                              int64_t Count, const TJob& Job) {
    InPieces(Count, THMM3CustomArchive::kCancelPiece, &Job, [&](int64_t Done, int64_t Piece) {
        if (CopyBetweenStreams(From, FromPos + Done, To, ToPos + Done, Piece,
                               FArchive.FWorkers[0].Scratch) != Piece)
            throw EWriteError(kStreamWriteErrorText);
    });
}

} // namespace varnholt

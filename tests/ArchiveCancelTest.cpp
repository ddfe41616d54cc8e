// Cancelling the archive's long operations at their first step, in the middle and at the
// last: what the operation changed is undone, so that the archive, its file, its records
// and the folders around them are as they were before it began.
#include "ArchiveTestSupport.h"

#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "model/archives/VideoFile.h"
#include "model/shared/Compression.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

using TWhen = std::function<bool(int Step, const TJobProgress& Now)>;

// A job that cancels itself at the step (counted from 1) When picks. Steps counts the steps
// it was told of.
struct TCancelAt {
    TJob Job;
    int Steps = 0;
    explicit TCancelAt(TWhen When = {}) {
        Job.OnStep = [this, When](const TJobProgress& Now) {
            if (++Steps, When && When(Steps, Now))
                Job.Cancel();
        };
    }
};

// Where a cancel comes: at the first step, at the step of the large entry's data (the
// entries before it done, the ones after it not begun) or at the last of Total steps.
enum class TPoint { First, Middle, Last };
constexpr TPoint kPoints[] = {TPoint::First, TPoint::Middle, TPoint::Last};

TWhen At(TPoint Point, int Total) {
    return [Point, Total](int Step, const TJobProgress& Now) {
        if (Point == TPoint::Middle)
            return Now.Name == "c.dat" && (Now.Stage == psReadData || Now.Stage == psWriteData);
        return Step == (Point == TPoint::First ? 1 : Total);
    };
}

const char* PointText(TPoint Point) {
    return Point == TPoint::First ? "first step" : Point == TPoint::Middle ? "middle" : "last step";
}

TBytes Varied(size_t Size, uint8_t Seed) {
    TBytes Data(Size);
    for (size_t i = 0; i < Size; ++i)
        Data[i] = static_cast<uint8_t>("the quick brown fox "[i % 20] + (i / 991 + Seed) % 5);
    return Data;
}

struct TKindCase {
    const char* Label;
    THMM3CustomArchiveClass Kind;
    const char* FileName;
};

// Five entries, the third larger than one piece of a cancellable copy; LOD's packed.
TBytes ArchiveOf(const TKindCase& Case) {
    const std::vector<std::pair<std::string, size_t>> Specs = {
        {"a.dat", 3000}, {"b.dat", 0}, {"c.dat", 5u << 20}, {"d.dat", 7000}, {"e.dat", 1200}};
    if (std::string(Case.FileName).ends_with(".lod")) {
        std::vector<TLodEntry> Entries;
        uint8_t Seed = 0;
        for (const auto& [Name, Size] : Specs)
            Entries.push_back({Name, Varied(Size, Seed++), Size > 0});
        return BuildLod(Entries);
    }
    std::vector<TEntrySpec> Entries;
    uint8_t Seed = 0;
    for (const auto& [Name, Size] : Specs)
        Entries.push_back({Name, Varied(Size, Seed++)});
    return std::string(Case.FileName).ends_with(".snd") ? BuildSnd(Entries) : BuildVid(Entries);
}

struct TRecord {
    std::string Name;
    int32_t Size, PackedSize, Offset;
    bool operator==(const TRecord&) const = default;
};

std::vector<TRecord> RecordsOf(const THMM3CustomArchive& Archive) {
    std::vector<TRecord> Records;
    for (int i = 0; i < Archive.Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive.GetEntry(i);
        Records.push_back({Entry.NameText(), Entry.Size, Entry.PackedSize, Entry.Offset});
    }
    return Records;
}

class ArchiveCancel : public ArchiveFixture, public ::testing::WithParamInterface<TKindCase> {
protected:
    std::string Path() const { return ArchivePath(GetParam().FileName); }
    std::unique_ptr<THMM3CustomArchive> Fresh() const {
        auto Archive = GetParam().Kind();
        Archive->TempPath = TempRoot();
        return Archive;
    }
    // The steps an operation takes when nothing stops it.
    template <class Run> int StepsOf(Run RunIt) {
        TCancelAt Never;
        RunIt(Never.Job);
        return Never.Steps;
    }
};

TEST_P(ArchiveCancel, LoadLeavesNoWorkspaceNoInfoFileAndNoEntries) {
    WriteFileBytes(Path(), ArchiveOf(GetParam()));
    const int Total = StepsOf([&](TJob& Job) { Fresh()->LoadFromFile(Path(), Job); });
    ASSERT_GT(Total, 5);
    for (TPoint Point : kPoints) {
        SCOPED_TRACE(PointText(Point));
        auto Archive = Fresh();
        TCancelAt Cancel(At(Point, Total));
        EXPECT_THROW(Archive->LoadFromFile(Path(), Cancel.Job), EJobCancelled);
        EXPECT_EQ(Archive->Count(), 0);
        EXPECT_EQ(FolderNames(TempRoot()), std::vector<std::string>());
    }
}

TEST_P(ArchiveCancel, MakeLeavesTheArchiveItsRecordsAndItsFolderAsTheyWere) {
    const TBytes Original = ArchiveOf(GetParam());
    auto Archive = Load(GetParam().Kind, Original, GetParam().FileName);
    const TBytes Edited = Varied(6u << 20, 9); // larger than it was: every later offset moves
    WriteFileBytes(Archive->WorkPath() + "a.dat", Edited);
    const std::vector<TRecord> Records = RecordsOf(*Archive);
    const std::vector<std::string> Around = FolderNames(Scratch.Path());
    const int Total = 2 * Archive->Count(); // a data step and a directory step per entry
    for (TPoint Point : kPoints) {
        SCOPED_TRACE(PointText(Point));
        TCancelAt Cancel(At(Point, Total));
        EXPECT_THROW(Archive->SaveToFile(Path(), Cancel.Job), EJobCancelled);
        EXPECT_EQ(ReadFileBytes(Path()), Original);
        EXPECT_EQ(FolderNames(Scratch.Path()), Around); // no temporary beside it
        EXPECT_EQ(RecordsOf(*Archive), Records);
        EXPECT_TRUE(Archive->HasChanges());
    }
    // Nothing was lost: the next Make writes the edit and keeps every other entry.
    EXPECT_EQ(StepsOf([&](TJob& Job) { Archive->SaveToFile(Path(), Job); }), Total);
    auto Again = Fresh();
    Again->LoadFromFile(Path());
    EXPECT_EQ(WorkspaceFile(*Again, "a.dat"), Edited);
    EXPECT_EQ(WorkspaceFile(*Again, "c.dat"), Varied(5u << 20, 2));
    EXPECT_EQ(WorkspaceFile(*Again, "e.dat"), Varied(1200, 4));
}

TEST_P(ArchiveCancel, PackLeavesTheTargetAsItWasOrAbsent) {
    const TBytes Original = ArchiveOf(GetParam());
    WriteFileBytes(Path(), Original);
    auto Archive = Fresh();
    Archive->UnpackToFolder(Path(), Scratch / "dir");
    WriteFileBytes(Scratch / "dir/d.dat", Varied(9000, 7));
    const std::vector<TRecord> Records = RecordsOf(*Archive);
    const int Total = 2 * Archive->Count();
    for (const std::string& Target : {Path(), Scratch / "new.bin"}) {
        for (TPoint Point : kPoints) {
            SCOPED_TRACE(Target + ", " + PointText(Point));
            const std::vector<std::string> Around = FolderNames(Scratch.Path());
            TCancelAt Cancel(At(Point, Total));
            EXPECT_THROW(Archive->SaveToFileFrom(Target, Scratch / "dir", Cancel.Job),
                         EJobCancelled);
            EXPECT_EQ(FolderNames(Scratch.Path()), Around);
            EXPECT_EQ(RecordsOf(*Archive), Records);
        }
    }
    EXPECT_EQ(ReadFileBytes(Path()), Original);
}

TEST_P(ArchiveCancel, UnpackRemovesWhatItWroteAndKeepsWhatWasThere) {
    WriteFileBytes(Path(), ArchiveOf(GetParam()));
    const int Total =
        StepsOf([&](TJob& Job) { Fresh()->UnpackToFolder(Path(), Scratch / "count", {}, Job); });
    for (TPoint Point : kPoints) {
        SCOPED_TRACE(PointText(Point));
        // Into a folder it makes: the folder goes.
        {
            TCancelAt Cancel(At(Point, Total));
            EXPECT_THROW(Fresh()->UnpackToFolder(Path(), Scratch / "made", {}, Cancel.Job),
                         EJobCancelled);
            EXPECT_FALSE(PathExists(Scratch / "made"));
        }
        // Into a folder that holds a file of its own and one named as the last entry, which
        // no step before the last reaches.
        TScratchFolder Folder;
        WriteFileBytes(Folder / "own.txt", BytesOf("mine"));
        WriteFileBytes(Folder / "e.dat", BytesOf("before"));
        TCancelAt Cancel(At(Point, Total));
        EXPECT_THROW(Fresh()->UnpackToFolder(Path(), Folder.Path(), {}, Cancel.Job), EJobCancelled);
        EXPECT_EQ(FolderNames(Folder.Path()), (std::vector<std::string>{"e.dat", "own.txt"}));
        EXPECT_EQ(ReadFileBytes(Folder / "own.txt"), BytesOf("mine"));
        if (Point != TPoint::Last) {
            EXPECT_EQ(ReadFileBytes(Folder / "e.dat"), BytesOf("before"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveCancel,
                         ::testing::Values(TKindCase{"Lod", &THMM3DataFile::Create, "data.lod"},
                                           TKindCase{"Snd", &THMM3SoundFile::Create, "s.snd"},
                                           TKindCase{"Vid", &THMM3VideoFile::Create, "v.vid"}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

// Inside one large entry: compression checks the job between slices, and slicing does not
// change what it writes.
TEST(CancelInsideEntry, CompressionStopsAtACancelAndSlicesChangeNothing) {
    const TBytes Data = Varied(3u << 20, 1);
    TDeflater Deflater;
    std::vector<uint8_t> Whole, Sliced;
    Deflater.Compress(Data.data(), static_cast<int64_t>(Data.size()), Whole);
    TJob Job;
    Deflater.Compress(Data.data(), static_cast<int64_t>(Data.size()), Sliced, &Job);
    EXPECT_EQ(Sliced, Whole);
    Job.Cancel();
    EXPECT_THROW(Deflater.Compress(Data.data(), static_cast<int64_t>(Data.size()), Sliced, &Job),
                 EJobCancelled);
    // The state is reset by the next use.
    Deflater.Compress(Data.data(), static_cast<int64_t>(Data.size()), Sliced);
    EXPECT_EQ(Sliced, Whole);
}

} // namespace
} // namespace varnholt::test

// The workspace rules every archive kind shares: stamp, folders, info file, clearing,
// errors, and saving that never leaves a damaged archive behind.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"

#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "platform/Errors.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace varnholt::test {
namespace {

// Adds a loader for an SND archive with the single entry a.wav, enough for the rules that do not
// depend on content.
class WorkspaceTest : public ArchiveFixture {
protected:
    std::unique_ptr<THMM3CustomArchive> LoadSnd(const std::string& Name = "s.snd") {
        return Load(&THMM3SoundFile::Create, BuildSnd({{"a.wav", BytesOf("aaa")}}), Name);
    }
};

TEST_F(WorkspaceTest, PreparingComesFirstWhileThePreviousWorkspaceStillExists) {
    auto Archive = LoadSnd();
    const std::string FirstWorkPath = Archive->WorkPath();
    bool ExistedAtPreparing = false;
    TJob Job;
    Job.OnStep = [&](const TJobProgress& Now) {
        if (Now.Stage == psPreparing)
            ExistedAtPreparing = PathExists(FirstWorkPath + "a.wav");
    };
    // Another hour gives another stamp, so the first folder's disappearance cannot be confused
    // with its reuse by the second load.
    Now.Hour = 19;
    WriteFileBytes(ArchivePath("s.snd"), {1}); // too short: refused after preparing
    EXPECT_THROW(Archive->LoadFromFile(ArchivePath("s.snd"), Job), EArchiveHeaderError);
    EXPECT_TRUE(ExistedAtPreparing);
    // Once preparing is over the old workspace is gone for good: a refused header leaves the
    // archive empty rather than restoring it.
    EXPECT_FALSE(PathExists(FirstWorkPath));
    EXPECT_EQ(Archive->Count(), 0);
}

struct TStampCase {
    const char* Label;
    TLocalDateTime Moment;
    std::string Separator;
    std::string Folder;
    std::string InfoFile;
};

// ArchiveFixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class WorkspaceNames : public ArchiveFixture, public ::testing::WithParamInterface<TStampCase> {};

TEST_P(WorkspaceNames, FollowTheStamp) {
    // Clock and separator must be set before Load, which takes the stamp. SetUp has already run by
    // now, so these values replace its defaults.
    Now = GetParam().Moment;
    SetDecimalSeparatorForTesting(GetParam().Separator);
    auto Archive = Load(&THMM3SoundFile::Create, BuildSnd({{"a.wav", BytesOf("a")}}), "s.snd");
    EXPECT_EQ(Archive->WorkPath(), TempRoot() + GetParam().Folder);
    EXPECT_EQ(Archive->InfoFileName(), GetParam().InfoFile);
    EXPECT_TRUE(PathExists(Archive->WorkPath() + "a.wav"));
    EXPECT_TRUE(PathExists(TempRoot() + GetParam().InfoFile));
}

// The info file is the folder name passed through an extension change: "46371.75" gives
// "46371.inf", but "46371,75" has no dot and gives "46371,75.inf".
INSTANTIATE_TEST_SUITE_P(
    Workspace, WorkspaceNames,
    ::testing::Values(
        TStampCase{"Point", {2026, 12, 15, 18, 0, 0, 0}, ".", "46371.75/", "46371.inf"},
        TStampCase{"Comma", {2026, 12, 15, 18, 0, 0, 0}, ",", "46371,75/", "46371,75.inf"},
        TStampCase{"Midnight", {2026, 12, 15, 0, 0, 0, 0}, ",", "46371/", "46371.inf"}),
    [](const auto& Info) { return std::string(Info.param.Label); });

TEST_F(WorkspaceTest, ClearRemovesWorkspaceAndInfoFileAndTouchesNothingBeforeALoad) {
    THMM3SoundFile Fresh;
    Fresh.TempPath = TempRoot();
    Fresh.Clear();
    auto Archive = LoadSnd();
    const std::string Info = TempRoot() + Archive->InfoFileName();
    ASSERT_TRUE(PathExists(Info));
    Archive->Clear();
    EXPECT_EQ(Archive->Count(), 0);
    // WorkPath still names the old folder after Clear, because the stamp is kept; the last check
    // relies on the same rule.
    EXPECT_FALSE(PathExists(Archive->WorkPath()));
    EXPECT_FALSE(PathExists(Info));
    EXPECT_EQ(Archive->StampName(), "46371.75");
}

// 18:00 and 20:00 give the folders 46371.75 and 46371.83..., yet with a point both shorten to
// 46371.inf. Clearing one archive thus removes the other's info file, and saving must manage
// without it.
TEST_F(WorkspaceTest, LoadsOfTheSameDayShareTheInfoFileAndSaveWithoutIt) {
    auto First = LoadSnd("1.snd");
    Now.Hour = 20;
    auto Second = LoadSnd("2.snd");
    EXPECT_NE(First->WorkPath(), Second->WorkPath());
    EXPECT_EQ(First->InfoFileName(), Second->InfoFileName());
    Second->Clear();
    EXPECT_FALSE(PathExists(TempRoot() + First->InfoFileName()));
    First->SaveToFile(ArchivePath("1.snd"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("1.snd")), BuildSnd({{"a.wav", BytesOf("aaa")}}));
}

TEST_F(WorkspaceTest, ListIndexOutsideTheList) {
    auto Archive = LoadSnd();
    EXPECT_NO_THROW(Archive->GetEntry(0));
    // With one entry, -1 and 1 are the nearest indexes on either side of the valid range.
    for (int Index : {-1, 1, 5}) {
        try {
            Archive->GetEntry(Index);
            ADD_FAILURE() << Index;
        } catch (const EListError& Error) {
            EXPECT_EQ(std::string(Error.what()),
                      "List index out of bounds (" + std::to_string(Index) + ")");
        }
    }
}

TEST_F(WorkspaceTest, MissingArchiveIsReportedAndNothingChanges) {
    auto Archive = LoadSnd();
    // LoadSnd reported its own steps to this log, so they are dropped before the load under test.
    Log.Items.clear();
    try {
        Archive->LoadFromFile(ArchivePath("missing.snd"), Log.Job);
        FAIL();
    } catch (const EFOpenError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Cannot open file \"" + ArchivePath("missing.snd") +
                                                 "\". No such file or directory");
    }
    // No step at all means that the file is opened before preparing starts, which is why the
    // loaded workspace survives a missing archive.
    EXPECT_TRUE(Log.Items.empty());
    EXPECT_EQ(Archive->Count(), 1);
    EXPECT_TRUE(PathExists(Archive->WorkPath() + "a.wav"));
}

// After any failed Make the previous archive is byte-identical and no temporary is left.
class FailedMake : public WorkspaceTest {
protected:
    void SetUp() override {
        // The base SetUp must come first, since loading needs its fixed clock for the stamp.
        WorkspaceTest::SetUp();
        Original = BuildLod({{"a.txt", BytesOf("first")}, {"b.txt", BytesOf("second")}});
        Archive = Load(&THMM3DataFile::Create, Original, "d.lod");
    }
    // Compares the whole folder listing, not just the archive, so that a listed leftover of the
    // save fails the test too.
    void ExpectNothingLost() {
        EXPECT_EQ(ReadFileBytes(ArchivePath("d.lod")), Original);
        EXPECT_EQ(FolderNames(Scratch.Path()), (std::vector<std::string>{"Temp", "d.lod"}));
    }
    TBytes Original;
    std::unique_ptr<THMM3CustomArchive> Archive;
};

TEST_F(FailedMake, WorkspaceFileMissingHalfWay) {
    ::unlink((Archive->WorkPath() + "b.txt").c_str());
    // a.txt is still in the workspace, so the save meets the missing file at its second entry.
    EXPECT_THROW(Archive->SaveToFile(ArchivePath("d.lod")), EFOpenError);
    ExpectNothingLost();
}

TEST_F(FailedMake, TargetFolderMissingOrTargetAFolder) {
    const std::string Missing = Scratch / "no/such/folder/d.lod";
    try {
        Archive->SaveToFile(Missing);
        FAIL();
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "Cannot create file \"" + Missing + "\". No such file or directory");
    }
    // TempRoot() is an existing folder, so this target fails for a different reason than the
    // missing path above.
    EXPECT_THROW(Archive->SaveToFile(TempRoot()), EFCreateError);
    ExpectNothingLost();
}

TEST_F(FailedMake, DiskFull) {
    // A file-size limit stands in for a full disk; the save runs in a child process.
    WriteFileBytes(Archive->WorkPath() + "b.txt", TBytes(200000, 'x'));
    // The limit is set in the child, so the test's own process can go on writing files. Entry
    // b.txt is stored unpacked, so its 200000 bytes cannot fit under the limit of 100000.
    const TChildEnd End = RunInChild(
        [this] {
            // The exit code tells the outcomes apart: 0 the expected error, 1 a save that went
            // through, 2 the right type with another text, 3 some other exception.
            try {
                Archive->SaveToFile(ArchivePath("d.lod"));
            } catch (const EWriteError& Error) {
                return std::string(Error.what()) == "Stream write error" ? 0 : 2;
            } catch (...) {
                return 3;
            }
            return 1;
        },
        [] { LimitFileSizeQuietly(100000); });
    EXPECT_EQ(End.Exit, 0);
    ExpectNothingLost();
}

// SIGKILL cannot be caught, so no destructor or handler runs in the child. The clean folder must
// follow from the way the save writes, not from tidying up afterwards.
TEST_F(FailedMake, KilledWhileWritingLeavesTheOldArchiveAndNoTemporary) {
    WriteFileBytes(Archive->WorkPath() + "b.txt", TBytes(300000, 'x'));
    const TChildEnd End = RunInChild([this] {
        TJob Job;
        Job.OnStep = [](const TJobProgress& Now) {
            if (Now.Stage == psWriteData && Now.Index == 2)
                std::raise(SIGKILL);
        };
        Archive->SaveToFile(ArchivePath("d.lod"), Job);
        return 0;
    });
    // Also proves that the chosen step was reached: otherwise the child would return 0 and carry
    // no signal.
    EXPECT_EQ(End.Signal, SIGKILL);
    ExpectNothingLost();
}

TEST_F(WorkspaceTest, DiskFullWhileUnpackingLeavesNoCutOffFileForMakeToTake) {
    // The load runs in a child under a file-size limit that the second entry exceeds; the
    // load reports nothing, and Make then stops at the entry instead of packing a part of it.
    const TBytes Original =
        BuildSnd({{"a.wav", TBytes(1000, 'a')}, {"b.wav", TBytes(300000, 'b')}});
    WriteFileBytes(ArchivePath("s.snd"), Original);
    auto Archive = THMM3SoundFile::Create();
    Archive->TempPath = TempRoot();
    // The child works on its own copy of Archive; what comes back is the files on disk, the exit
    // code and the error text. The parent therefore spells out the folder 46371.75 below instead
    // of asking Archive for it.
    const TChildEnd End = RunInChild([&] {
        LimitFileSizeQuietly(100000);
        Archive->LoadFromFile(ArchivePath("s.snd"));
        // The limit is lifted before saving so that the save can fail only over the missing entry,
        // not over the size of its own output.
        LimitFileSizeQuietly(RLIM_INFINITY);
        try {
            Archive->SaveToFile(ArchivePath("s.snd"));
        } catch (const EFOpenError& Error) {
            std::fputs(Error.what(), stderr);
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(End.Exit, 0) << End.Err;
    EXPECT_EQ(End.Err,
              "Cannot open file \"" + TempRoot() + "46371.75/b.wav\". No such file or directory");
    // b.wav must be absent altogether; a file cut at 100000 bytes would be packed by the next save
    // as if it were complete.
    EXPECT_EQ(FolderNames(TempRoot() + "46371.75"), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(ReadFileBytes(ArchivePath("s.snd")), Original);
}

TEST_F(FailedMake, StaleTemporariesGoWithTheNextSaveButALiveOneStays) {
    // Both names have the form of this archive's temporaries, so the lock is what sets them apart.
    const std::string Stale = Scratch / ".d.lod.varnholt-stale1";
    const std::string Live = Scratch / ".d.lod.varnholt-live01";
    WriteFileBytes(Stale, BytesOf("left by a save that was killed"));
    WriteFileBytes(Live, BytesOf("being written by another copy"));
    // An flock lock belongs to the open file, not the process, so the save meets it as a conflict
    // even though the same process holds it.
    const int LiveHandle = ::open(Live.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(LiveHandle, LOCK_EX), 0);
    Archive->SaveToFile(ArchivePath("d.lod"));
    EXPECT_FALSE(PathExists(Stale));
    EXPECT_TRUE(PathExists(Live));
    ::close(LiveHandle);
    ::unlink(Live.c_str());
    // The live file was removed by the test itself, so the usual two names remain. Nothing was
    // edited, so the successful save must also give back the original bytes.
    ExpectNothingLost();
}

TEST_F(FailedMake, SavingThroughALinkReplacesTheFileItPointsTo) {
    ASSERT_EQ(::symlink(ArchivePath("d.lod").c_str(), ArchivePath("link.lod").c_str()), 0);
    WriteFileBytes(Archive->WorkPath() + "a.txt", BytesOf("changed"));
    Archive->SaveToFile(ArchivePath("link.lod"));
    // Reads the target by its own name: a save that put a new file in the link's place would leave
    // the old content here.
    EXPECT_EQ(ReadFileBytes(ArchivePath("d.lod")),
              BuildLod({{"a.txt", BytesOf("changed")}, {"b.txt", BytesOf("second")}}));
    EXPECT_EQ(FolderNames(Scratch.Path()), (std::vector<std::string>{"Temp", "d.lod", "link.lod"}));
}

} // namespace
} // namespace varnholt::test

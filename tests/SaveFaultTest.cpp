// Every way of saving a file, each meeting the faults a save meets in the field: a workspace
// file gone half-way, a folder or file that cannot be written, a full disk, a disk that
// cannot take the data, a failing rename, and the process killed while writing, also on file
// systems without unnamed temporaries.
// After each the file the user had is byte-identical, and no temporary is left behind (after
// a kill, none that the next save does not clear). Saves that must go through do, and keep
// what the user's file had beside its content: its owner, group and mode, its other names,
// and, in a folder the user may not write, the file itself.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"
#include "PCXTestImages.h"

#include "imaging/Bitmap.h"
#include "model/archives/DataFile.h"
#include "model/datafiles/HiScoreFile.h"
#include "model/images/PCXImage.h"
#include "platform/SaveFile.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace varnholt::test {
namespace {

TBytes Noise(size_t Size, unsigned Seed) {
    std::mt19937 Random(Seed);
    TBytes Bytes(Size);
    for (uint8_t& Byte : Bytes)
        Byte = static_cast<uint8_t>(Random());
    return Bytes;
}

// What a save meets. The first rows are no fault: the save goes through and what the user
// had keeps what the save must keep; the others are faults that must leave the file as it was.
enum class TFault {
    None,
    NoEarlierFile,    // the file is new: it gets 0666 less the umask
    ForeignOwner,     // a file of another user's, saved by the administrator
    UnwritableFolder, // the folder refuses a temporary, the file may be written
    SecondHardLink,   // the file has another name, which must see the new content
    MissingFile,      // a workspace file goes half-way
    UnwritableFile,   // neither the folder nor the file may be written
    DiskFull,
    DiskFullNoUnnamed, // ... on a file system without unnamed temporaries
    DiskFullInPlace,   // ... while the new content for a file written in place is made
    FlushFails,        // the disk cannot take the new content before the rename
    RenameFails,
    Killed,
    KilledNoUnnamed, // ... leaving a named temporary, which the next save clears
};

const char* FaultName(TFault Fault) {
    switch (Fault) {
    case TFault::None:
        return "NoFault";
    case TFault::NoEarlierFile:
        return "NoEarlierFile";
    case TFault::ForeignOwner:
        return "AnotherUsersFile";
    case TFault::UnwritableFolder:
        return "UnwritableFolder";
    case TFault::SecondHardLink:
        return "SecondHardLink";
    case TFault::MissingFile:
        return "WorkspaceFileMissingHalfWay";
    case TFault::UnwritableFile:
        return "UnwritableFileAndFolder";
    case TFault::DiskFull:
        return "DiskFull";
    case TFault::DiskFullNoUnnamed:
        return "DiskFullWithoutUnnamedTemporaries";
    case TFault::DiskFullInPlace:
        return "DiskFullInUnwritableFolder";
    case TFault::FlushFails:
        return "FlushToDiskFails";
    case TFault::RenameFails:
        return "RenameFails";
    case TFault::Killed:
        return "KilledWhileWriting";
    case TFault::KilledNoUnnamed:
        return "KilledWithoutUnnamedTemporaries";
    }
    return "";
}

bool SaveGoesThrough(TFault Fault) {
    return Fault <= TFault::SecondHardLink;
}

class SaveFault;
using TSave = std::function<TChildEnd(SaveFault&, const std::function<void()>& Fault)>;

// One way of saving: what it saves over, and how.
struct TSavePath {
    const char* Label;
    std::string Target;          // the file in the target folder
    rlim_t Room;                 // a file-size limit well below the size of the new file
    bool ReadsWorkspace;         // whether it reads files that can go missing
    bool ReadsTarget;            // whether it reads the file it replaces (so needs one)
    void (*Prepare)(SaveFault&); // in the test process: the original file and the new content
    TSave Save;
};

struct TSaveFaultCase {
    TSavePath Path;
    TFault Fault;
};

void PrintTo(const TSaveFaultCase& Case, std::ostream* Out) {
    *Out << Case.Path.Label << " with " << FaultName(Case.Fault);
}

// Runs Body (a save through the model) in a child; an exception's text goes to its stderr.
TChildEnd SaveInChild(const std::function<void()>& Body, const std::function<void()>& Fault) {
    return RunInChild(
        [&] {
            try {
                Body();
                return 0;
            } catch (const std::exception& Error) {
                std::fprintf(stderr, "%s\n", Error.what());
                return 1;
            }
        },
        Fault);
}

class SaveFault : public ArchiveFixture, public ::testing::WithParamInterface<TSaveFaultCase> {
protected:
    void SetUp() override {
        ArchiveFixture::SetUp();
        // Readable by the unprivileged user the unwritable-folder case runs as.
        ::chmod(Scratch.Path().c_str(), 0755);
        ASSERT_EQ(::mkdir(Folder().c_str(), 0755), 0);
        GetParam().Path.Prepare(*this);
        Original = ReadFileBytes(Target());
        OriginalNames = FolderNames(Folder());
    }

public:
    std::string ScratchPath(const std::string& Name) const { return Scratch / Name; }
    std::string Folder() const { return Scratch / "out/"; }
    std::string Target() const { return Folder() + GetParam().Path.Target; }
    // Loads the LOD in the target folder into a workspace and changes a file there.
    void LoadArchive() {
        WriteFileBytes(Target(),
                       BuildLod({{"a.bin", Noise(150000, 1), true}, {"b.txt", BytesOf("second")}}));
        Archive = THMM3DataFile::Create();
        Archive->TempPath = TempRoot();
        Archive->LoadFromFile(Target());
        Workspace = Archive->WorkPath();
        WriteFileBytes(Workspace + "a.bin", Noise(150000, 2));
    }
    // The command-line tool, copied where the unprivileged user can run it.
    std::string Cli() {
        const std::string Copy = Scratch / "varnholt-cli";
        if (!PathExists(Copy)) {
            WriteFileBytes(Copy, ReadFileBytes(VARNHOLT_CLI));
            ::chmod(Copy.c_str(), 0755);
        }
        return Copy;
    }

    TBytes Original;
    std::vector<std::string> OriginalNames;
    std::unique_ptr<THMM3CustomArchive> Archive;
    std::string Workspace; // holds the files the save reads, with a trailing "/"
    THMM3PCXImage Image;
    TBitmap Bitmap;
    THHM3HiScoreFile Scores;
};

const TSavePath kMake{"Make",
                      "d.lod",
                      64 << 10,
                      true,
                      false,
                      [](SaveFault& F) { F.LoadArchive(); },
                      [](SaveFault& F, const std::function<void()>& Fault) {
                          return SaveInChild([&] { F.Archive->SaveToFile(F.Target()); }, Fault);
                      }};

const TSavePath kPack{
    "Pack",
    "d.lod",
    64 << 10,
    true,
    true,
    [](SaveFault& F) {
        F.LoadArchive();
        F.Workspace = F.ScratchPath("dir/");
        ASSERT_EQ(RunProgram(F.Cli(), {"unpack", F.Target(), F.Workspace}).Exit, 0);
        WriteFileBytes(F.Workspace + "a.bin", Noise(150000, 3));
    },
    [](SaveFault& F, const std::function<void()>& Fault) {
        return RunProgram(F.Cli(), {"pack", F.Target(), F.Workspace}, Fault);
    }};

const TSavePath kPCXSave{"PCXSave",
                         "p.pcx",
                         64 << 10,
                         false,
                         false,
                         [](SaveFault& F) {
                             WriteFileBytes(F.Target(),
                                            PCX8(300, 300, Noise(300 * 300, 4), RampPalette()));
                             F.Image.LoadFromFile(F.Target());
                             ASSERT_TRUE(F.Image.ConvertTo24Bit());
                         },
                         [](SaveFault& F, const std::function<void()>& Fault) {
                             return SaveInChild([&] { F.Image.SaveToFile(F.Target()); }, Fault);
                         }};

const TSavePath kHiScoreMake{"HiScoreMake",
                             "hiscore.dat",
                             1000,
                             false,
                             false,
                             [](SaveFault& F) {
                                 WriteFileBytes(F.Target(), Noise(THHM3HiScoreFile::kFileSize, 5));
                                 F.Scores.LoadFromFile(F.Target());
                                 F.Scores.SetCompanyRecord(0, "Gelu", "Arrogance", 120, 900, 3);
                             },
                             [](SaveFault& F, const std::function<void()>& Fault) {
                                 return SaveInChild([&] { F.Scores.SaveToFile(F.Target()); },
                                                    Fault);
                             }};

const TSavePath kSaveAsBitmap{"SaveAsBitmap",
                              "p.bmp",
                              64 << 10,
                              false,
                              false,
                              [](SaveFault& F) {
                                  WriteFileBytes(F.Target(), BytesOf("an earlier export"));
                                  LoadImage(F.Image, PCX24(300, 300, Noise(3 * 300 * 300, 6)));
                                  CopyToBitmap(F.Image, F.Bitmap);
                                  ASSERT_FALSE(F.Bitmap.Empty());
                              },
                              [](SaveFault& F, const std::function<void()>& Fault) {
                                  return SaveInChild([&] { F.Bitmap.SaveToFile(F.Target()); },
                                                     Fault);
                              }};

struct stat StatusOf(const std::string& Path) {
    struct stat St {};
    EXPECT_EQ(::stat(Path.c_str(), &St), 0) << Path;
    return St;
}

TEST_P(SaveFault, LeavesThePreviousFileAndNoTemporary) {
    const TSaveFaultCase& Case = GetParam();
    std::function<void()> Fault;
    std::string Expected;
    const std::string OtherName = ScratchPath("other name");
    const mode_t ForeignMode = 0604;
    switch (Case.Fault) {
    case TFault::None:
        break;
    case TFault::NoEarlierFile:
        ASSERT_EQ(::unlink(Target().c_str()), 0);
        Fault = [] { ::umask(027); };
        break;
    case TFault::ForeignOwner:
        if (::chown(Target().c_str(), 65534, 65534) != 0)
            GTEST_SKIP() << "giving a file away needs the administrator";
        ::chmod(Target().c_str(), ForeignMode);
        break;
    case TFault::UnwritableFolder:
        // The file itself may be written: only the folder refuses the temporary. It is
        // longer than what the save writes, which must not keep its tail.
        Original.resize(Original.size() + 400000, 0x5A);
        WriteFileBytes(Target(), Original);
        ::chmod(Target().c_str(), 0666);
        ::chmod(Folder().c_str(), 0555);
        Fault = DropRootPrivileges;
        break;
    case TFault::SecondHardLink:
        ASSERT_EQ(::link(Target().c_str(), OtherName.c_str()), 0);
        break;
    case TFault::MissingFile:
        ASSERT_EQ(::unlink((Workspace + "b.txt").c_str()), 0);
        Expected = "Cannot open file \"" + Workspace + "b.txt\"";
        break;
    case TFault::UnwritableFile:
        ::chmod(Target().c_str(), 0644);
        ::chmod(Folder().c_str(), 0555);
        Fault = DropRootPrivileges;
        Expected = "Cannot create file \"" + Target() + "\". Permission denied";
        break;
    case TFault::DiskFull:
        Fault = [&] { LimitFileSizeQuietly(Case.Path.Room); };
        Expected = "Stream write error";
        break;
    case TFault::DiskFullNoUnnamed:
        Fault = [&] {
            RefuseUnnamedFiles();
            LimitFileSizeQuietly(Case.Path.Room);
        };
        Expected = "Stream write error";
        break;
    case TFault::DiskFullInPlace:
        ::chmod(Target().c_str(), 0666);
        ::chmod(Folder().c_str(), 0555);
        Fault = [&] {
            DropRootPrivileges();
            LimitFileSizeQuietly(Case.Path.Room);
        };
        Expected = "Stream write error";
        break;
    case TFault::FlushFails:
        Fault = FailFlushes;
        Expected = "Stream write error";
        break;
    case TFault::RenameFails:
        Fault = FailRenames;
        Expected = "Cannot create file \"" + Target() + "\". Input/output error";
        break;
    case TFault::Killed:
        Fault = [&] { LimitFileSizeFatally(Case.Path.Room); };
        break;
    case TFault::KilledNoUnnamed:
        Fault = [&] {
            RefuseUnnamedFiles();
            LimitFileSizeFatally(Case.Path.Room);
        };
        break;
    }
    const ino_t Inode = Case.Fault == TFault::NoEarlierFile ? 0 : StatusOf(Target()).st_ino;

    const TChildEnd End = Case.Path.Save(*this, Fault);
    ::chmod(Folder().c_str(), 0755);
    if (SaveGoesThrough(Case.Fault)) {
        // The save itself works, and writes more than the limits above let through.
        EXPECT_EQ(End.Exit, 0) << End.Err;
        const TBytes Saved = ReadFileBytes(Target());
        EXPECT_NE(Saved, Original);
        EXPECT_GT(Saved.size(), Case.Path.Room);
        EXPECT_EQ(FolderNames(Folder()), OriginalNames);
        const struct stat St = StatusOf(Target());
        switch (Case.Fault) {
        case TFault::NoEarlierFile:
            EXPECT_EQ(St.st_mode & 07777, 0640u);
            break;
        case TFault::ForeignOwner:
            EXPECT_EQ(St.st_uid, 65534u);
            EXPECT_EQ(St.st_gid, 65534u);
            EXPECT_EQ(St.st_mode & 07777, ForeignMode);
            break;
        case TFault::UnwritableFolder:
        case TFault::SecondHardLink: {
            // Written in place, with the content a save by rename writes.
            EXPECT_EQ(St.st_ino, Inode);
            if (Case.Fault == TFault::SecondHardLink) {
                EXPECT_EQ(ReadFileBytes(OtherName), Saved);
                ::unlink(OtherName.c_str());
            }
            const TChildEnd Again = Case.Path.Save(*this, nullptr);
            EXPECT_EQ(Again.Exit, 0) << Again.Err;
            EXPECT_NE(StatusOf(Target()).st_ino, Inode);
            EXPECT_EQ(ReadFileBytes(Target()), Saved);
            break;
        }
        default:
            break;
        }
        return;
    }
    const bool Killed = Case.Fault == TFault::Killed || Case.Fault == TFault::KilledNoUnnamed;
    if (Killed) {
        EXPECT_EQ(End.Signal, SIGXFSZ) << End.Err;
    } else {
        EXPECT_EQ(End.Exit, 1) << End.Err;
        EXPECT_NE(End.Err.find(Expected), std::string::npos) << End.Err;
    }
    EXPECT_EQ(ReadFileBytes(Target()), Original);

    // What a killed save may leave is a named temporary; the next save clears it.
    std::vector<std::string> Left = FolderNames(Folder());
    if (Killed && Left != OriginalNames) {
        const TChildEnd Next = Case.Path.Save(*this, nullptr);
        EXPECT_EQ(Next.Exit, 0) << Next.Err;
        Left = FolderNames(Folder());
    }
    EXPECT_EQ(Left, OriginalNames);
}

std::vector<TSaveFaultCase> AllCases() {
    std::vector<TSaveFaultCase> Cases;
    for (const TSavePath& Path : {kMake, kPack, kPCXSave, kHiScoreMake, kSaveAsBitmap})
        for (int F = 0; F <= static_cast<int>(TFault::KilledNoUnnamed); ++F) {
            const auto Fault = static_cast<TFault>(F);
            if ((Fault != TFault::MissingFile || Path.ReadsWorkspace) &&
                (Fault != TFault::NoEarlierFile || !Path.ReadsTarget))
                Cases.push_back({Path, Fault});
        }
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(EverySavePath, SaveFault, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<TSaveFaultCase>& Info) {
                             return std::string(Info.param.Path.Label) + "_" +
                                    FaultName(Info.param.Fault);
                         });

// A check that stops the save once the content is complete (a cancel), before or after it is
// flushed, leaves the target as it was and no temporary, whether the save would rename or
// write the target in place.
TEST(SaveLastCheck, ItsExceptionLeavesTheTargetAsItWasAndNoTemporary) {
    struct TStop {};
    for (const bool Linked : {false, true}) {
        SCOPED_TRACE(Linked ? "written in place (a second hard link)" : "replaced by a rename");
        TScratchFolder Scratch;
        const std::string Target = Scratch.Write("saved.bin", BytesOf("old"));
        if (Linked) {
            ASSERT_EQ(::link(Target.c_str(), (Scratch / "link").c_str()), 0);
        }
        const std::vector<std::string> Before = FolderNames(Scratch.Path());
        // Saves "new", stopping at the StopAt-th check (0: never); returns the checks made.
        auto Save = [&](int StopAt) {
            int Checks = 0;
            TSaveFileStream Out(Target);
            Out.WriteBuffer("new", 3);
            Out.Commit([&] {
                if (++Checks == StopAt)
                    throw TStop();
            });
            return Checks;
        };
        for (int StopAt = 1; StopAt <= (Linked ? 1 : 2); ++StopAt) {
            SCOPED_TRACE(StopAt);
            EXPECT_THROW(Save(StopAt), TStop);
            EXPECT_EQ(ReadFileBytes(Target), BytesOf("old"));
            EXPECT_EQ(FolderNames(Scratch.Path()), Before);
        }
        EXPECT_EQ(Save(0), Linked ? 1 : 2);
        EXPECT_EQ(ReadFileBytes(Target), BytesOf("new"));
    }
}

#if defined(__x86_64__) // where RecordSystemCalls records
// A save flushes the file before the rename that puts it in place, and the folder after
// it, so that a power cut once the save returned finds the new file under the name.
TEST(SaveFlush, TheFolderIsFlushedAfterTheRename) {
    TScratchFolder Scratch;
    const std::string Target = Scratch.Write("saved.bin", BytesOf("old"));
    const std::vector<TSystemCall> Calls = RecordSystemCalls([&] {
        TSaveFileStream Out(Target);
        Out.WriteBuffer("new", 3);
        Out.Commit();
    });
    if (Calls.empty())
        GTEST_SKIP() << "the system calls of a child cannot be recorded here";
    ASSERT_EQ(ReadFileBytes(Target), BytesOf("new"));
    auto Is = [](const TSystemCall& Call, std::initializer_list<long> Numbers) {
        return std::find(Numbers.begin(), Numbers.end(), Call.Number) != Numbers.end();
    };
    const auto Rename = std::find_if(Calls.rbegin(), Calls.rend(), [&](const TSystemCall& Call) {
        return Is(Call, {SYS_rename, SYS_renameat, SYS_renameat2}) && Call.Result == 0;
    });
    ASSERT_NE(Rename, Calls.rend()) << "no rename";
    const auto RenameAt = Rename.base() - 1;
    EXPECT_TRUE(std::any_of(Calls.begin(), RenameAt, [&](const TSystemCall& Call) {
        return Is(Call, {SYS_fsync, SYS_fdatasync}) && Call.Result == 0;
    })) << "the file is not flushed before the rename";
    bool FolderFlushed = false;
    for (auto Open = RenameAt; Open != Calls.end() && !FolderFlushed; ++Open) {
        const bool OpensFolder =
            (Open->Number == SYS_openat && (Open->Arguments[2] & O_DIRECTORY) != 0) ||
            (Open->Number == SYS_open && (Open->Arguments[1] & O_DIRECTORY) != 0);
        if (!OpensFolder || Open->Result < 0)
            continue;
        FolderFlushed = std::any_of(Open, Calls.end(), [&](const TSystemCall& Call) {
            return Is(Call, {SYS_fsync, SYS_fdatasync}) &&
                   static_cast<long long>(Call.Arguments[0]) == Open->Result;
        });
    }
    EXPECT_TRUE(FolderFlushed) << "the folder is not flushed after the rename";
}
#endif

} // namespace
} // namespace varnholt::test

// varnholt-cli list, unpack and pack, driven as a user would drive them.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace varnholt::test {
namespace {

using namespace std::string_literals;

using TRun = TChildEnd;

class CliArchive : public ::testing::Test {
protected:
    TRun Run(const std::vector<std::string>& Args) { return RunProgram(VARNHOLT_CLI, Args); }
    TScratchFolder Scratch;
};

TEST_F(CliArchive, ListPrintsOneLinePerEntryInArchiveOrder) {
    WriteFileBytes(Scratch / "Data.LoD",
                   BuildLod({{"b.txt", BytesOf("plain")}, {"a.pcx", TBytes(1000, 'a'), true}}));
    const TRun R = Run({"list", Scratch / "Data.LoD"});
    EXPECT_EQ(R.Exit, 0) << R.Err;
    const std::string PackedSize = std::to_string(Deflate(TBytes(1000, 'a')).size());
    EXPECT_EQ(R.Out, "b.txt\t5\t0\t156\na.pcx\t1000\t" + PackedSize + "\t161\n");
}

TEST_F(CliArchive, ListKeepsEightBitNamesAndSignedNumbers) {
    TBytes Bytes;
    PutInt32(Bytes, 1);
    PutField(Bytes, "\xe9t\xe9\0wav"s, 40);
    PutInt32(Bytes, -5);
    PutInt32(Bytes, -1);
    WriteFileBytes(Scratch / "s.snd", Bytes);
    const TRun R = Run({"list", Scratch / "s.snd"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Out, "\xe9t\xe9.wav\t-1\t0\t-5\n");
}

TEST_F(CliArchive, EmptyArchivesListNothing) {
    for (const auto& [Name, Bytes] :
         std::vector<std::pair<std::string, TBytes>>{{"short.snd", {1, 2}},
                                                     {"magic.lod", BytesOf("NOTALOD archive")},
                                                     {"zero.vid", TBytes(4, 0)}}) {
        WriteFileBytes(Scratch / Name, Bytes);
        const TRun R = Run({"list", Scratch / Name});
        EXPECT_EQ(R.Exit, 0) << Name;
        EXPECT_EQ(R.Out, "") << Name;
    }
}

TEST_F(CliArchive, UnpackThenPackRoundTrips) {
    const TBytes Original =
        BuildLod({{"one.txt", BytesOf("one")}, {"two.def", TBytes(5000, 'z'), true}},
                 TBytes{9, 9, 9, 9}, TBytes(80, 7));
    WriteFileBytes(Scratch / "h3.lod", Original);
    const TRun Unpacked = Run({"unpack", Scratch / "h3.lod", Scratch / "out/deeper"});
    ASSERT_EQ(Unpacked.Exit, 0) << Unpacked.Err;
    EXPECT_EQ(FolderNames(Scratch / "out/deeper"),
              (std::vector<std::string>{"one.txt", "two.def"}));
    EXPECT_EQ(ReadFileBytes(Scratch / "out/deeper/two.def"), TBytes(5000, 'z'));

    WriteFileBytes(Scratch / "out/deeper/one.txt", BytesOf("edited"));
    const TRun ToOut =
        Run({"pack", Scratch / "h3.lod", Scratch / "out/deeper", Scratch / "new.lod"});
    ASSERT_EQ(ToOut.Exit, 0) << ToOut.Err;
    EXPECT_EQ(ReadFileBytes(Scratch / "h3.lod"), Original);
    EXPECT_EQ(ReadFileBytes(Scratch / "new.lod"),
              BuildLod({{"one.txt", BytesOf("edited")}, {"two.def", TBytes(5000, 'z'), true}},
                       TBytes{9, 9, 9, 9}, TBytes(80, 7)));

    const TRun InPlace = Run({"pack", Scratch / "h3.lod", Scratch / "out/deeper"});
    ASSERT_EQ(InPlace.Exit, 0) << InPlace.Err;
    EXPECT_EQ(ReadFileBytes(Scratch / "h3.lod"), ReadFileBytes(Scratch / "new.lod"));
}

TEST_F(CliArchive, PackFailsOnAMissingFileAndKeepsTheArchive) {
    const TBytes Original = BuildSnd({{"a.wav", BytesOf("a")}, {"b.wav", BytesOf("b")}});
    WriteFileBytes(Scratch / "s.snd", Original);
    ASSERT_EQ(Run({"unpack", Scratch / "s.snd", Scratch / "dir"}).Exit, 0);
    ::unlink((Scratch / "dir/b.wav").c_str());
    const TRun R = Run({"pack", Scratch / "s.snd", Scratch / "dir"});
    EXPECT_EQ(R.Exit, 1);
    EXPECT_EQ(R.Err,
              "Cannot open file \"" + Scratch / "dir/b.wav" + "\". No such file or directory\n");
    EXPECT_EQ(ReadFileBytes(Scratch / "s.snd"), Original);
    EXPECT_EQ(FolderNames(Scratch.Path()), (std::vector<std::string>{"dir", "s.snd"}));
}

TEST_F(CliArchive, UnpackOfCorruptDataFailsWithErrorKeepingEarlierEntries) {
    TBytes Bytes = BuildLod({{"first.txt", BytesOf("ok")}, {"bad.bin", TBytes(300, 'q'), true}});
    Bytes[92 + 64 + 2 + 3] ^= 0x55;
    WriteFileBytes(Scratch / "c.lod", Bytes);
    const TRun R = Run({"unpack", Scratch / "c.lod", Scratch / "dir"});
    EXPECT_EQ(R.Exit, 1);
    EXPECT_EQ(R.Err, "Error\n");
    EXPECT_EQ(FolderNames(Scratch / "dir"), std::vector<std::string>{"first.txt"});
}

TEST_F(CliArchive, UnpackWarnsAboutNamesItWillNotWrite) {
    TBytes Bytes;
    PutInt32(Bytes, 2);
    PutField(Bytes, "../escape.txt", 40);
    PutInt32(Bytes, 92);
    PutField(Bytes, "fine.txt", 40);
    PutInt32(Bytes, 93);
    PutBytes(Bytes, "xy");
    WriteFileBytes(Scratch / "v.vid", Bytes);
    const TRun R = Run({"unpack", Scratch / "v.vid", Scratch / "dir"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_NE(R.Err.find("../escape.txt"), std::string::npos) << R.Err;
    EXPECT_EQ(FolderNames(Scratch.Path()), (std::vector<std::string>{"dir", "v.vid"}));
    EXPECT_EQ(FolderNames(Scratch / "dir"), std::vector<std::string>{"fine.txt"});
}

struct TExitCase {
    std::vector<std::string> Args;
    int Exit;
    std::string Err; // empty: any text
};

TEST_F(CliArchive, ExitCodes) {
    WriteFileBytes(Scratch / "notes.txt", BytesOf("text"));
    WriteFileBytes(Scratch / "v.vid", BuildVid({{"a.bik", BytesOf("a")}}));
    const std::vector<TExitCase> Cases = {
        {{}, 2, ""},
        {{"list"}, 2, ""},
        {{"frobnicate", "x.lod"}, 2, ""},
        {{"pack", "a.lod", "dir", "out", "extra"}, 2, ""},
        {{"list", Scratch / "notes.txt"}, 2, "Not implement\n"},
        {{"list", Scratch / "hiscore.dat"}, 2, "Not implement\n"},
        {{"list", Scratch / "missing.lod"},
         1,
         "Cannot open file \"" + Scratch / "missing.lod" + "\". No such file or directory\n"},
    };
    for (const TExitCase& Case : Cases) {
        const TRun R = Run(Case.Args);
        EXPECT_EQ(R.Exit, Case.Exit) << ::testing::PrintToString(Case.Args);
        if (!Case.Err.empty()) {
            EXPECT_EQ(R.Err, Case.Err);
        }
    }
}

} // namespace
} // namespace varnholt::test

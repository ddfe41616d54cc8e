// varnholt-cli list, unpack and pack, driven as a user would drive them.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt::test {
namespace {

using namespace std::string_literals;

using TRun = TChildEnd;

// Each Run starts the program as a new process, so the tests see only its exit code, its output
// and the files it leaves. GoogleTest builds a new fixture per test, which gives each its own
// Scratch.
class CliArchive : public ::testing::Test {
protected:
    TRun Run(const std::vector<std::string>& Args) { return RunProgram(VARNHOLT_CLI, Args); }
    TScratchFolder Scratch;
};

// The columns are name, size, packed size and offset. Data starts after the 92-byte header and two
// 32-byte records, 92 + 64 = 156, and the 5 bytes of b.txt put a.pcx at 161. A packed size of 0
// marks an entry stored uncompressed.
TEST_F(CliArchive, ListPrintsOneLinePerEntryInArchiveOrder) {
    WriteFileBytes(Scratch / "Data.LoD",
                   BuildLod({{"b.txt", BytesOf("plain")}, {"a.pcx", TBytes(1000, 'a'), true}}));
    const TRun R = Run({"list", Scratch / "Data.LoD"});
    EXPECT_EQ(R.Exit, 0) << R.Err;
    const std::string PackedSize = std::to_string(Deflate(TBytes(1000, 'a')).size());
    EXPECT_EQ(R.Out, "b.txt\t5\t0\t156\na.pcx\t1000\t" + PackedSize + "\t161\n");
}

// The zero byte inside the name field is printed as a dot, and the byte 0xe9 comes through
// unchanged. The record holds the offset before the size, so -5 is printed last and -1 second.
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
    for (const auto& [Name, Bytes] : std::vector<std::pair<std::string, TBytes>>{
             {"zero.snd", TBytes(4, 0)}, {"empty.lod", BuildLod({})}, {"zero.vid", TBytes(4, 0)}}) {
        WriteFileBytes(Scratch / Name, Bytes);
        const TRun R = Run({"list", Scratch / Name});
        EXPECT_EQ(R.Exit, 0) << Name;
        EXPECT_EQ(R.Out, "") << Name;
    }
}

// The extra bytes given to BuildLod, four of 9 and eighty of 7, belong to no entry; comparing
// whole files shows that pack carries them over.
TEST_F(CliArchive, UnpackThenPackRoundTrips) {
    const TBytes Original =
        BuildLod({{"one.txt", BytesOf("one")}, {"two.def", TBytes(5000, 'z'), true}},
                 TBytes{9, 9, 9, 9}, TBytes(80, 7));
    WriteFileBytes(Scratch / "h3.lod", Original);
    // Neither out nor out/deeper exists yet, so unpack has to create both.
    const TRun Unpacked = Run({"unpack", Scratch / "h3.lod", Scratch / "out/deeper"});
    ASSERT_EQ(Unpacked.Exit, 0) << Unpacked.Err;
    EXPECT_EQ(FolderNames(Scratch / "out/deeper"),
              (std::vector<std::string>{"one.txt", "two.def"}));
    EXPECT_EQ(ReadFileBytes(Scratch / "out/deeper/two.def"), TBytes(5000, 'z'));

    // Grows the entry from 3 to 6 bytes, so pack has to move two.def from offset 159 to 162 and
    // update its record.
    WriteFileBytes(Scratch / "out/deeper/one.txt", BytesOf("edited"));
    const TRun ToOut =
        Run({"pack", Scratch / "h3.lod", Scratch / "out/deeper", Scratch / "new.lod"});
    ASSERT_EQ(ToOut.Exit, 0) << ToOut.Err;
    // A named output leaves the source archive alone. The in-place run below relies on that, as it
    // has to start from the same original.
    EXPECT_EQ(ReadFileBytes(Scratch / "h3.lod"), Original);
    EXPECT_EQ(ReadFileBytes(Scratch / "new.lod"),
              BuildLod({{"one.txt", BytesOf("edited")}, {"two.def", TBytes(5000, 'z'), true}},
                       TBytes{9, 9, 9, 9}, TBytes(80, 7)));

    const TRun InPlace = Run({"pack", Scratch / "h3.lod", Scratch / "out/deeper"});
    ASSERT_EQ(InPlace.Exit, 0) << InPlace.Err;
    EXPECT_EQ(ReadFileBytes(Scratch / "h3.lod"), ReadFileBytes(Scratch / "new.lod"));
}

// a.wav is still there, so the failure comes from b.wav alone. The last check would also catch a
// temporary file left beside the archive.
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
    // Skips the header (92), two records (64) and the 2 stored bytes of first.txt, then goes 3
    // bytes into the packed data of bad.bin: past the 2-byte zlib header, into the deflate stream.
    Bytes[92 + 64 + 2 + 3] ^= 0x55;
    WriteFileBytes(Scratch / "c.lod", Bytes);
    const TRun R = Run({"unpack", Scratch / "c.lod", Scratch / "dir"});
    EXPECT_EQ(R.Exit, 1);
    EXPECT_EQ(R.Err, "Error\n");
    // bad.bin must not exist even in part, while the entry written before it stays.
    EXPECT_EQ(FolderNames(Scratch / "dir"), std::vector<std::string>{"first.txt"});
}

// A VID record is a 40-byte name and a 4-byte offset, with no size. Two records end at 4 + 2 * 44
// = 92, where x lies; y follows at 93, so each entry is 1 byte long.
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
    // The refused name would have landed here, one level above dir.
    EXPECT_EQ(FolderNames(Scratch.Path()), (std::vector<std::string>{"dir", "v.vid"}));
    EXPECT_EQ(FolderNames(Scratch / "dir"), std::vector<std::string>{"fine.txt"});
}

struct TExitCase {
    std::vector<std::string> Args;
    int Exit;
    std::string Err; // empty: any text
};

// Exit code 2 stands for wrong arguments or a file name of no known archive kind, 1 for an archive
// that cannot be opened. No hiscore.dat is created, yet it gives 2, so the name is judged before
// the file is opened.
TEST_F(CliArchive, ExitCodes) {
    WriteFileBytes(Scratch / "notes.txt", BytesOf("text"));
    WriteFileBytes(Scratch / "v.vid", BuildVid({{"a.bik", BytesOf("a")}}));
    const std::vector<TExitCase> Cases = {
        {{}, 2, ""},
        {{"list"}, 2, ""},
        {{"frobnicate", "x.lod"}, 2, ""},
        {{"pack", "a.lod", "dir", "out", "extra"}, 2, ""},
        {{"pack", "--force", "a.lod"}, 2, ""},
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

// ---- files that are not archives, and damaged archives ---------------------------------

TEST_F(CliArchive, FilesFailingTheHeaderCheckAreRefusedAndNothingIsWritten) {
    const std::vector<std::pair<std::string, TBytes>> Files = {
        {"bad.lod", BytesOf("random bytes, not an archive at all")},
        {"short.snd", {1, 2, 3}},
        {"short.vid", {}}};
    ::mkdir((Scratch / "dir").c_str(), 0777);
    WriteFileBytes(Scratch / "dir/a.txt", BytesOf("a"));
    for (const auto& [Name, Bytes] : Files) {
        const std::string Path = Scratch / Name;
        WriteFileBytes(Path, Bytes);
        const std::string Reason = Name == "bad.lod"
                                       ? "The file does not begin with \"LOD\" and a zero "
                                         "byte, so it is not a LOD archive."
                                       : "The file is shorter than 4 bytes, too short for " +
                                             std::string(Name == "short.snd" ? "an SND" : "a VID") +
                                             " archive.";
        const std::string Message = "Cannot open archive \"" + Path + "\". " + Reason + "\n";
        for (const std::vector<std::string>& Args :
             std::vector<std::vector<std::string>>{{"list", Path},
                                                   {"unpack", Path, Scratch / "out"},
                                                   {"pack", Path, Scratch / "dir"},
                                                   {"pack", Path, Scratch / "dir", Scratch / "new"},
                                                   {"pack", "--force", Path, Scratch / "dir"}}) {
            // All five commands must give the same message, --force included: it overrides damage,
            // not a file that is no archive.
            const TRun R = Run(Args);
            EXPECT_EQ(R.Exit, 1) << ::testing::PrintToString(Args);
            EXPECT_EQ(R.Err, Message);
            EXPECT_EQ(R.Out, "");
        }
        EXPECT_EQ(ReadFileBytes(Path), Bytes);
    }
    EXPECT_EQ(FolderNames(Scratch.Path()),
              (std::vector<std::string>{"bad.lod", "dir", "short.snd", "short.vid"}));
}

// The first 1,000 bytes of a 900-entry SND: 20 records, and none of their data.
TBytes CutSnd() {
    // A record takes 48 bytes (name 40, offset 4, size 4). 4 + 20 * 48 = 964 fits into 1000 bytes,
    // while the next record would end at 1012. The data would start at 4 + 900 * 48 = 43204, far
    // past the cut.
    std::vector<TEntrySpec> Entries;
    for (int i = 0; i < 900; ++i)
        Entries.push_back({"s" + std::to_string(i) + ".wav", TBytes(1200, 0x61)});
    TBytes Bytes = BuildSnd(Entries);
    Bytes.resize(1000);
    return Bytes;
}

TEST_F(CliArchive, DamagedArchivesAreReadWithAWarningAndPackOverThemNeedsForce) {
    const std::string Path = Scratch / "cut.snd";
    const TBytes Cut = CutSnd();
    WriteFileBytes(Path, Cut);
    const std::string Warning =
        "warning: " + Path +
        ": The archive is damaged: its directory lists 900 entries, but the file holds only 20 "
        "of them; 20 entries are cut off, with data outside the file. What is missing reads as "
        "zeros.\n";

    const TRun Listed = Run({"list", Path});
    EXPECT_EQ(Listed.Exit, 0);
    EXPECT_EQ(Listed.Err, Warning);
    EXPECT_EQ(std::count(Listed.Out.begin(), Listed.Out.end(), '\n'), 20);

    const TRun Unpacked = Run({"unpack", Path, Scratch / "dir"});
    EXPECT_EQ(Unpacked.Exit, 0);
    EXPECT_EQ(Unpacked.Err, Warning);
    EXPECT_EQ(FolderNames(Scratch / "dir").size(), 20u);
    EXPECT_EQ(ReadFileBytes(Scratch / "dir/s0.wav"), TBytes(1200, 0)); // zero-filled

    const TRun Refused = Run({"pack", Path, Scratch / "dir"});
    EXPECT_EQ(Refused.Exit, 1);
    EXPECT_EQ(Refused.Err, "Cannot pack over the damaged archive \"" + Path +
                               "\". The archive is damaged: its directory lists 900 entries, "
                               "but the file holds only 20 of them; 20 entries are cut off, "
                               "with data outside the file. What is missing reads as zeros. "
                               "Give --force to replace it anyway.\n");
    ::symlink(Path.c_str(), (Scratch / "link.snd").c_str());
    // The output path differs from the source path but leads to the same file through the link, so
    // comparing the two spellings would not be enough to refuse it.
    EXPECT_EQ(Run({"pack", Path, Scratch / "dir", Scratch / "link.snd"}).Exit, 1);
    EXPECT_EQ(ReadFileBytes(Path), Cut);

    const TRun Elsewhere = Run({"pack", Path, Scratch / "dir", Scratch / "salvaged.snd"});
    EXPECT_EQ(Elsewhere.Exit, 0) << Elsewhere.Err;
    EXPECT_EQ(Elsewhere.Err, Warning);
    EXPECT_EQ(ReadFileBytes(Path), Cut);

    const TRun Forced = Run({"pack", Path, Scratch / "dir", "--force"});
    EXPECT_EQ(Forced.Exit, 0) << Forced.Err;
    EXPECT_EQ(ReadFileBytes(Path), ReadFileBytes(Scratch / "salvaged.snd"));
    // The count in the header drops from 900 to the 20 entries that could be read.
    EXPECT_EQ(Int32At(ReadFileBytes(Path), 0), 20);
}

// Random files named .snd or .vid: a negative first value is no archive; a count of 0
// with data after it is damage, warned about, and never replaced without --force.
TEST_F(CliArchive, RandomFilesNamedAsArchivesAreNeverReplacedUnasked) {
    const std::string Negative = Scratch / "neg.snd";
    // The first four bytes read as the count -1. The r after the last \xff is no hex digit, so the
    // escape ends there.
    const TBytes NegativeBytes = BytesOf("\xff\xff\xff\xffrandom");
    WriteFileBytes(Negative, NegativeBytes);
    const TRun Refused = Run({"list", Negative});
    EXPECT_EQ(Refused.Exit, 1);
    EXPECT_EQ(Refused.Err, "Cannot open archive \"" + Negative +
                               "\". The file begins with a negative entry count, so it is "
                               "not an SND archive.\n");
    ::mkdir((Scratch / "dir").c_str(), 0777);
    EXPECT_EQ(Run({"pack", "--force", Negative, Scratch / "dir"}).Exit, 1);
    EXPECT_EQ(ReadFileBytes(Negative), NegativeBytes);

    const std::string Zero = Scratch / "zero.vid";
    TBytes ZeroBytes(4, 0);
    // resize fills only the added bytes: 4 zeros remain as the count, then come 596 bytes of 0x37.
    ZeroBytes.resize(600, 0x37);
    WriteFileBytes(Zero, ZeroBytes);
    const std::string Damage = "The archive is damaged: its header lists no entries, but 596 "
                               "bytes follow it, which no entry holds.";
    const TRun Listed = Run({"list", Zero});
    EXPECT_EQ(Listed.Exit, 0);
    EXPECT_EQ(Listed.Err, "warning: " + Zero + ": " + Damage + "\n");
    // dir is empty, but an archive without entries needs no files, so the damage is the sole
    // reason for the refusal.
    const TRun Packed = Run({"pack", Zero, Scratch / "dir"});
    EXPECT_EQ(Packed.Exit, 1);
    EXPECT_EQ(Packed.Err, "Cannot pack over the damaged archive \"" + Zero + "\". " + Damage +
                              " Give --force to replace it anyway.\n");
    WriteFileBytes(Scratch / "x.bik", BytesOf("x"));
    const TRun Added = Run({"add", Zero, Scratch / "x.bik"});
    EXPECT_EQ(Added.Exit, 1);
    EXPECT_EQ(Added.Err, "Cannot change the damaged archive \"" + Zero + "\". " + Damage + "\n");
    EXPECT_EQ(ReadFileBytes(Zero), ZeroBytes);
    EXPECT_EQ(Run({"pack", "--force", Zero, Scratch / "dir"}).Exit, 0);
    // What remains is the bare count of 0; the 596 stray bytes are dropped.
    EXPECT_EQ(ReadFileBytes(Zero), TBytes(4, 0));
}

// ---- names in the output ------------------------------------------------------------

TEST_F(CliArchive, ListEscapesNamesSoThatOneEntryIsOneLine) {
    // Control bytes and 0x7f become \x and two hex digits, and a backslash is doubled, so a name
    // holding the literal text \x0a cannot be mistaken for an escaped line feed. Bytes such as
    // 0xe9 stay as they are. Offsets start at 4 + 3 * 44 = 136 and grow by one byte per entry.
    WriteFileBytes(Scratch / "v.vid", BuildVid({{"two\nlines.bik", BytesOf("a")},
                                                {"tab\tback\\slash", BytesOf("b")},
                                                {"\x01\x1f\x7f\xe9t\xe9", BytesOf("c")}}));
    const TRun R = Run({"list", Scratch / "v.vid"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Out, "two\\x0alines.bik\t1\t0\t136\n"
                     "tab\\x09back\\\\slash\t1\t0\t137\n"
                     "\\x01\\x1f\\x7f\xe9t\xe9\t1\t0\t138\n");
}

} // namespace
} // namespace varnholt::test

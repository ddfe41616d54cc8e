// varnholt-cli test, diff, diff --patch and merge, driven as a user would drive them, on
// archives built here byte by byte.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

using TNames = std::vector<std::string>;

// Content that compresses differently at different levels, so that two packings of it
// differ in their bytes.
TBytes Varied(size_t Size, unsigned Seed) {
    TBytes Data(Size);
    unsigned X = Seed;
    for (size_t i = 0; i < Size; ++i) {
        X = X * 1103515245u + 12345u;
        Data[i] = static_cast<uint8_t>((X >> 16) % 7 + 'a' + (i / 50) % 3);
    }
    return Data;
}

void SetInt32At(TBytes& Bytes, size_t Pos, int32_t Value) {
    TBytes Field;
    PutInt32(Field, Value);
    std::copy(Field.begin(), Field.end(), Bytes.begin() + static_cast<std::ptrdiff_t>(Pos));
}

// LOD directory record fields of entry I.
size_t RecordAt(size_t I) {
    return 92 + 32 * I;
}

class CliTools : public ::testing::Test {
protected:
    TChildEnd Run(const std::vector<std::string>& Args) { return RunProgram(VARNHOLT_CLI, Args); }
    std::string File(const std::string& Name, const TBytes& Bytes) {
        return Scratch.Write(Name, Bytes);
    }
    std::string Listing(const std::string& Archive) { return Run({"list", Archive}).Out; }
    // The list line of Name: "NAME\tSIZE\tPACKED\tOFFSET".
    std::string ListLine(const std::string& Archive, const std::string& Name) {
        const std::string L = "\n" + Listing(Archive);
        const auto At = L.find("\n" + Name + "\t");
        return At == std::string::npos ? std::string()
                                       : L.substr(At + 1, L.find('\n', At + 1) - At - 1);
    }
    // The packed size column of a list line.
    static std::string PackedColumn(const std::string& Line) {
        const auto A = Line.find('\t', Line.find('\t') + 1);
        return Line.substr(A + 1, Line.find('\t', A + 1) - A - 1);
    }

    TScratchFolder Scratch;
};

// ---- test ----------------------------------------------------------------------

TEST_F(CliTools, TestNamesExactlyTheDamagedEntriesWithTheirReasons) {
    const TBytes Body = Varied(3000, 1);
    TBytes Lod = BuildLod({{"whole.pcx", Body, true},
                           {"stored.txt", BytesOf("plain")},
                           {"sum.pcx", Body, true},
                           {"short.pcx", Body, true, 6, 3100},
                           {"long.pcx", Body, true, 6, 2900},
                           {"cut.pcx", Body, true},
                           {"tab\tname.pcx", Body, true},
                           {"away.txt", BytesOf("far")},
                           {"empty.txt", TBytes()}});
    // sum.pcx: the last byte of its Adler-32 flipped.
    const size_t SumEnd =
        static_cast<size_t>(Int32At(Lod, RecordAt(2) + 16) + Int32At(Lod, RecordAt(2) + 28));
    Lod[SumEnd - 1] ^= 0x5A;
    // cut.pcx: its packed length ends inside the zlib stream.
    SetInt32At(Lod, RecordAt(5) + 28, Int32At(Lod, RecordAt(5) + 28) - 20);
    // tab\tname.pcx: its packed data runs past the end of the file.
    SetInt32At(Lod, RecordAt(6) + 16, static_cast<int32_t>(Lod.size()) - 10);
    // away.txt: stored data wholly beyond the end.
    SetInt32At(Lod, RecordAt(7) + 16, static_cast<int32_t>(Lod.size()) + 100);
    const std::string Archive = File("damaged.lod", Lod);

    const TChildEnd R = Run({"test", Archive});
    EXPECT_EQ(R.Exit, 1) << R.Err;
    EXPECT_EQ(R.Out, "sum.pcx\tbad check value\n"
                     "short.pcx\tstream short: inflates to 3000 of 3100 bytes\n"
                     "long.pcx\tstream long: inflates to 3000 bytes, not 2900\n"
                     "cut.pcx\tstream short: the packed data ends inside the zlib stream, after "
                     "2966 of 3000 bytes\n"
                     "tab\\x09name.pcx\tdata outside the file\n"
                     "away.txt\tdata outside the file\n");

    // Only the entries the patterns choose are tested.
    const TChildEnd Chosen = Run({"test", Archive, "WHOLE.*", "s*.txt", "*name*"});
    EXPECT_EQ(Chosen.Exit, 1);
    EXPECT_EQ(Chosen.Out, "tab\\x09name.pcx\tdata outside the file\n");
    const TChildEnd Whole = Run({"test", Archive, "whole.pcx", "empty.txt"});
    EXPECT_EQ(Whole.Exit, 0) << Whole.Err;
    EXPECT_EQ(Whole.Out, "");
}

TEST_F(CliTools, TestPassesWholeArchivesOfEveryKindAndRefusesOthers) {
    const std::string Lod =
        File("h3.lod", BuildLod({{"a.pcx", Varied(5000, 2), true}, {"b.txt", BytesOf("b")}}));
    const std::string Snd = File("h3.snd", BuildSnd({{"a.wav", BytesOf("wave")}}));
    const std::string Vid = File("h3.vid", BuildVid({{"a.smk", BytesOf("video")}}));
    for (const std::string& Archive : {Lod, Snd, Vid}) {
        const TChildEnd R = Run({"test", Archive});
        EXPECT_EQ(R.Exit, 0) << Archive << R.Err;
        EXPECT_EQ(R.Out, "") << Archive;
    }
    TBytes Cut = BuildSnd({{"a.wav", BytesOf("wave")}, {"b.wav", BytesOf("more")}});
    Cut.resize(Cut.size() - 2);
    const TChildEnd Damaged = Run({"test", File("cut.snd", Cut)});
    EXPECT_EQ(Damaged.Exit, 1);
    EXPECT_EQ(Damaged.Out, "b.wav\tdata outside the file\n");

    for (const std::string& Refused :
         {Scratch / "missing.lod", File("fake.lod", BytesOf("not an archive")),
          File("notes.zip", BytesOf("PK"))}) {
        const TChildEnd R = Run({"test", Refused});
        EXPECT_EQ(R.Exit, 1) << Refused;
        EXPECT_NE(R.Err, "") << Refused;
    }
}

// ---- diff ----------------------------------------------------------------------

TEST_F(CliTools, DiffOfALodAndItsRepackAtAnotherLevelShowsNoLines) {
    std::vector<TLodEntry> Entries = {{"a.pcx", Varied(20000, 3), true, 1},
                                      {"b.def", Varied(9000, 4), true, 1},
                                      {"c.txt", BytesOf("stored")}};
    const std::string A = File("a.lod", BuildLod(Entries));
    for (TLodEntry& Entry : Entries)
        Entry.Level = 9;
    const std::string B = File("b.lod", BuildLod(Entries));
    ASSERT_NE(ReadFileBytes(A), ReadFileBytes(B)); // the packed bytes differ
    const TChildEnd R = Run({"diff", A, B});
    EXPECT_EQ(R.Exit, 0) << R.Err;
    EXPECT_EQ(R.Out, "");
}

// Both archives hold names that differ in letter case only and names twice; one entry is
// packed in one archive and stored in the other.
struct TDiffPair {
    std::vector<TLodEntry> A = {
        {"Same.txt", BytesOf("same"), true},    {"Gone.txt", BytesOf("gone")},
        {"changed.PCX", Varied(4000, 5), true}, {"x.txt", BytesOf("first")},
        {"X.TXT", BytesOf("second")},           {"size.txt", BytesOf("abc")}};
    std::vector<TLodEntry> B = {{"New.txt", BytesOf("new"), true},
                                {"same.TXT", BytesOf("same")},
                                {"CHANGED.pcx", Varied(4000, 6), true, 9},
                                {"dup.txt", BytesOf("early")},
                                {"x.txt", BytesOf("second")},
                                {"Dup.Txt", BytesOf("late")},
                                {"SIZE.TXT", BytesOf("abd")}};
};

TEST_F(CliTools, DiffMatchesNamesIgnoringCaseAndCountsTheLaterOfTwo) {
    const TDiffPair Pair;
    const std::string A = File("a.lod", BuildLod(Pair.A));
    const std::string B = File("b.lod", BuildLod(Pair.B));
    const TChildEnd R = Run({"diff", A, B});
    EXPECT_EQ(R.Exit, 1) << R.Err;
    EXPECT_EQ(R.Out, "-\tGone.txt\n"
                     "+\tNew.txt\n"
                     "M\tCHANGED.pcx\n"
                     "+\tDup.Txt\n"
                     "M\tSIZE.TXT\n");
    const TChildEnd Back = Run({"diff", B, A});
    EXPECT_EQ(Back.Out, "-\tNew.txt\n"
                        "-\tDup.Txt\n"
                        "+\tGone.txt\n"
                        "M\tchanged.PCX\n"
                        "M\tsize.txt\n");
    // Stored archives compare alike; an SND and a LOD compare by content.
    const std::string Snd = File("a.snd", BuildSnd({{"Same.txt", BytesOf("same")}}));
    const std::string Lod = File("s.lod", BuildLod({{"same.txt", BytesOf("same"), true}}));
    EXPECT_EQ(Run({"diff", Snd, Lod}).Exit, 0);
}

TEST_F(CliTools, DiffOfAMissingOrRefusedArchiveExitsWithTwo) {
    // Of one size, so that only inflating can tell them apart.
    const std::string Good = File("good.lod", BuildLod({{"a.txt", Varied(3000, 12)}}));
    TBytes Bad = BuildLod({{"a.txt", Varied(3000, 7), true}});
    Bad[Bad.size() - 100] ^= 0xFF; // inside the deflate data
    const std::string Invalid = File("invalid.lod", Bad);
    const std::vector<std::vector<std::string>> Cases = {
        {"diff", Good, Scratch / "missing.lod"},
        {"diff", File("fake.lod", BytesOf("nothing here")), Good},
        {"diff", Good, File("notes.zip", BytesOf("PK"))},
        {"diff", Good, Invalid},
        {"diff", "--patch", Scratch / "out.lod", Good, Scratch / "missing.lod"},
    };
    for (const auto& Args : Cases) {
        const TChildEnd R = Run(Args);
        EXPECT_EQ(R.Exit, 2) << Args.back();
        EXPECT_NE(R.Err, "") << Args.back();
    }
    EXPECT_FALSE(PathExists(Scratch / "out.lod"));
    EXPECT_EQ(Run({"diff", Good}).Exit, 2);
}

// ---- diff --patch and merge ------------------------------------------------------

TEST_F(CliTools, MergingAPatchIntoTheFirstArchiveGivesTheSecondsContent) {
    const TDiffPair Pair;
    const std::string A = File("a.lod", BuildLod(Pair.A, TBytes{7, 0, 0, 0}));
    const std::string B = File("b.lod", BuildLod(Pair.B));
    const std::string Patch = Scratch / "patch.lod";
    ASSERT_EQ(Run({"diff", "--patch", Patch, A, B}).Exit, 1);
    // The differing entries in B's order and spelling; packed data as B holds it.
    const std::string L = Listing(Patch);
    TNames Names;
    for (size_t At = 0; At < L.size(); At = L.find('\n', At) + 1)
        Names.push_back(L.substr(At, L.find('\t', At) - At));
    EXPECT_EQ(Names, (TNames{"New.txt", "CHANGED.pcx", "Dup.Txt", "SIZE.TXT"}));
    EXPECT_EQ(PackedColumn(ListLine(Patch, "CHANGED.pcx")),
              PackedColumn(ListLine(B, "CHANGED.pcx")));
    EXPECT_EQ(PackedColumn(ListLine(Patch, "SIZE.TXT")), "0"); // stored in B

    const TChildEnd M = Run({"merge", A, Patch});
    ASSERT_EQ(M.Exit, 0) << M.Err;
    EXPECT_EQ(M.Out, "");
    // Only what B deleted is left over: merging adds and replaces, it never deletes.
    EXPECT_EQ(Run({"diff", A, B}).Out, "-\tGone.txt\n");
    // Replaced in place with A's spelling; the new ones appended in the patch's order.
    const std::string After = Listing(A);
    EXPECT_EQ(After.substr(0, After.find('\t')), "Same.txt");
    EXPECT_NE(ListLine(A, "changed.PCX"), "");
    EXPECT_LT(After.find("size.txt"), After.find("New.txt"));
    EXPECT_LT(After.find("New.txt"), After.find("Dup.Txt"));
    EXPECT_EQ(PackedColumn(ListLine(A, "changed.PCX")), PackedColumn(ListLine(B, "CHANGED.pcx")));
    EXPECT_EQ(ReadFileBytes(A).at(4), 7); // the header kept
    EXPECT_EQ(Run({"test", A}).Exit, 0);
}

TEST_F(CliTools, MergeAddsEachSourceInOrderAcrossKinds) {
    const std::string Target = File("h3.lod", BuildLod({{"a.txt", BytesOf("a"), true}}));
    const std::string Snd =
        File("one.snd", BuildSnd({{"A.TXT", BytesOf("from snd")}, {"b.wav", BytesOf("wave")}}));
    const std::string Lod = File("two.lod", BuildLod({{"B.WAV", BytesOf("from lod")}}));
    const TChildEnd R = Run({"merge", Target, Snd, Lod});
    ASSERT_EQ(R.Exit, 0) << R.Err;
    ASSERT_EQ(Run({"unpack", Target, Scratch / "out"}).Exit, 0);
    EXPECT_EQ(FolderNames(Scratch / "out"), (TNames{"a.txt", "b.wav"}));
    EXPECT_EQ(ReadFileBytes(Scratch / "out/a.txt"), BytesOf("from snd"));
    EXPECT_EQ(ReadFileBytes(Scratch / "out/b.wav"), BytesOf("from lod"));
    EXPECT_NE(PackedColumn(ListLine(Target, "a.txt")), "0"); // compressed as it was

    // A LOD's packed entries reach an SND inflated.
    const std::string Sound = File("h3.snd", BuildSnd({{"x.wav", BytesOf("x")}}));
    ASSERT_EQ(
        Run({"merge", Sound, File("p.lod", BuildLod({{"y.wav", Varied(900, 8), true}}))}).Exit, 0);
    ASSERT_EQ(Run({"extract", Sound, Scratch / "snd", "y.wav"}).Exit, 0);
    EXPECT_EQ(ReadFileBytes(Scratch / "snd/y.wav"), Varied(900, 8));
}

// A merge that fails at any source leaves the target byte for byte as it was, and nothing
// else in its folder.
TEST_F(CliTools, AFailedMergeLeavesTheTargetAsItWas) {
    const TBytes Old = BuildLod({{"a.txt", BytesOf("a"), true}, {"b.pcx", Varied(800, 9), true}});
    const std::string Target = File("h3.lod", Old);
    const std::string Good = File("good.lod", BuildLod({{"b.pcx", BytesOf("new"), true}}));
    TBytes Cut = BuildLod({{"c.txt", Varied(500, 10), true}});
    Cut.resize(Cut.size() - 5);
    TBytes Invalid = BuildLod({{"d.txt", Varied(3000, 11), true}});
    Invalid[Invalid.size() - 100] ^= 0xFF;
    const std::vector<std::string> Sources = {
        Scratch / "missing.lod",
        File("fake.lod", BytesOf("no archive")),
        File("notes.zip", BytesOf("PK")),
        File("long.snd", BuildSnd({{"a-name-much-too-long.wav", BytesOf("x")}})),
        File("cut.lod", Cut),
        File("invalid.lod", Invalid),
    };
    const TNames Before = FolderNames(Scratch.Path());
    for (const std::string& Bad : Sources) {
        const TChildEnd R = Run({"merge", Target, Good, Bad});
        EXPECT_EQ(R.Exit, 1) << Bad;
        EXPECT_NE(R.Err, "") << Bad;
        EXPECT_EQ(ReadFileBytes(Target), Old) << Bad;
        EXPECT_EQ(FolderNames(Scratch.Path()), Before) << Bad;
    }
    EXPECT_EQ(Run({"merge", Scratch / "none.lod", Good}).Exit, 1);
    EXPECT_FALSE(PathExists(Scratch / "none.lod"));
}

} // namespace
} // namespace varnholt::test

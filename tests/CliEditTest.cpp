// varnholt-cli create, add, delete, rename, extract and list with patterns, driven as a
// user would drive them, on archives built here byte by byte.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace varnholt::test {
namespace {

using namespace std::string_literals;
using TNames = std::vector<std::string>;

// Runs the archive commands as child processes and checks exit code, messages, the archive's bytes
// and the files around it. File puts an input into the scratch folder and returns its path, so it
// can stand right inside an argument list. ThreeEntries is the usual starting archive, and Listing
// and unpack show what an edit made of it. Throughout, exit code 1 means that the work could not
// be done in full, and 2 that the command line itself was not accepted.
class CliEdit : public ::testing::Test {
protected:
    TChildEnd Run(const std::vector<std::string>& Args) { return RunProgram(VARNHOLT_CLI, Args); }
    std::string File(const std::string& Name, const TBytes& Bytes) {
        WriteFileBytes(Scratch / Name, Bytes);
        return Scratch / Name;
    }
    std::string Listing(const std::string& Archive) { return Run({"list", Archive}).Out; }

    TBytes ThreeEntries() {
        // The mixed case of "Last.DEF" lets the tests tell an entry's stored spelling from the one
        // given on the command line. The 200 in the header bytes turns up at offset 4 of the file,
        // where the add test looks for it after an edit.
        return BuildLod({{"first.txt", BytesOf("one")},
                         {"mid.pcx", TBytes(400, 'm'), true},
                         {"Last.DEF", TBytes(300, 'l'), true}},
                        TBytes{200, 0, 0, 0});
    }
    TScratchFolder Scratch;
};

TEST_F(CliEdit, CreateHoldsTheFilesInTheOrderGiven) {
    const std::string B = File("b.txt", BytesOf("bee"));
    const std::string A = File("a.wav", BytesOf("ay"));
    // b.txt is given before a.wav, so an archive sorted by name would fail the order check below.
    // NEW.LOD shows that the extension picks the archive kind in any case.
    for (const std::string Name : {"new.snd", "new.vid", "NEW.LOD"}) {
        const TChildEnd R = Run({"create", Scratch / Name, B, A});
        ASSERT_EQ(R.Exit, 0) << Name << R.Err;
        const TChildEnd Unpacked = Run({"unpack", Scratch / Name, Scratch / ("out-" + Name)});
        ASSERT_EQ(Unpacked.Exit, 0) << Unpacked.Err;
        EXPECT_EQ(ReadFileBytes(Scratch / ("out-" + Name + "/b.txt")), BytesOf("bee"));
        const std::string L = Listing(Scratch / Name);
        EXPECT_LT(L.find("b.txt"), L.find("a.wav")) << Name;
    }
    EXPECT_EQ(Run({"create", Scratch / "empty.lod"}).Exit, 0);
    // With no files given the archive is still valid and holds no entries. Deleting every entry of
    // a LOD archive ends at the same 92 bytes.
    EXPECT_EQ(ReadFileBytes(Scratch / "empty.lod").size(), 92u);
}

TEST_F(CliEdit, CreateRefusesAnExistingFileAndLeavesIt) {
    const TBytes Old = ThreeEntries();
    const std::string Archive = File("h3.lod", Old);
    const TChildEnd R = Run({"create", Archive, File("x.txt", BytesOf("x"))});
    EXPECT_EQ(R.Exit, 1);
    EXPECT_EQ(R.Err, "Cannot create \"" + Archive + "\": the file exists.\n");
    EXPECT_EQ(ReadFileBytes(Archive), Old);
    EXPECT_EQ(Run({"create", Scratch / "notes.zip"}).Exit, 2); // no archive kind
}

TEST_F(CliEdit, AddReplacesInPlaceAndAppendsInTheOrderGiven) {
    const std::string Archive = File("h3.lod", ThreeEntries());
    // new.txt is given first yet ends last, as no entry has its name. LAST.def and FIRST.TXT match
    // existing entries when case is ignored, so they change the content while place and stored
    // spelling stay.
    const TChildEnd R = Run({"add", Archive, File("new.txt", BytesOf("new")),
                             File("LAST.def", TBytes(10, 'L')), File("FIRST.TXT", BytesOf("1"))});
    ASSERT_EQ(R.Exit, 0) << R.Err;
    EXPECT_EQ(R.Out, "");
    ASSERT_EQ(Run({"unpack", Archive, Scratch / "out"}).Exit, 0);
    // The expected names stand in byte order, capital L before small f, not in the archive's
    // order.
    EXPECT_EQ(FolderNames(Scratch / "out"),
              (TNames{"Last.DEF", "first.txt", "mid.pcx", "new.txt"}));
    EXPECT_EQ(ReadFileBytes(Scratch / "out/Last.DEF"), TBytes(10, 'L'));
    EXPECT_EQ(ReadFileBytes(Scratch / "out/first.txt"), BytesOf("1"));
    const std::string L = Listing(Archive);
    EXPECT_EQ(L.substr(0, L.find('\t')), "first.txt");
    EXPECT_NE(L.find("\nnew.txt\t3\t"), std::string::npos) << L; // last, compressed
    EXPECT_EQ(ReadFileBytes(Archive).at(4), 200);                // the header kept
}

// Every failing edit leaves the archive byte for byte as it was, and writes nothing else.
TEST_F(CliEdit, AFailedEditLeavesTheArchiveAndTheFolderAsTheyWere) {
    const TBytes Old = ThreeEntries();
    const std::string Archive = File("h3.lod", Old);
    const std::string Good = File("good.txt", BytesOf("g"));
    const std::string Long = File("much-too-long.txt", BytesOf("l"));
    ::mkdir((Scratch / "folder").c_str(), 0777);
    // An empty Err means that some message must appear but its wording is not checked.
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    };
    // Several cases pair a good argument with a bad one: good.txt could be added and *.pcx does
    // match, yet neither may take effect. An edit is done whole or not at all. MID.PCX clashes
    // with mid.pcx because names are compared without regard to case.
    const TCase Cases[] = {
        {{"add", Archive, Good, Long},
         "The name \"much-too-long.txt\" cannot be used: a LOD archive holds names of at most "
         "15 bytes.\n"},
        {{"add", Archive, Good, Scratch / "missing.txt"}, ""},
        {{"add", Archive, Scratch / "folder"}, ""},
        {{"delete", Archive, "*.pcx", "*.wav"}, "No entry matches \"*.wav\".\n"},
        {{"rename", Archive, "none.txt", "x.txt"},
         "Cannot rename \"none.txt\": \"" + Archive + "\" holds no entry of that name.\n"},
        {{"rename", Archive, "first.txt", "MID.PCX"},
         "Cannot rename \"first.txt\" to \"MID.PCX\": another entry has that name.\n"},
        {{"rename", Archive, "first.txt", "a/b.txt"}, ""},
    };
    // Taken after all inputs exist and before the first run, so that any workspace or unfinished
    // archive left behind shows as a difference.
    const TNames Before = FolderNames(Scratch.Path());
    for (const TCase& Case : Cases) {
        const TChildEnd R = Run(Case.Args);
        EXPECT_EQ(R.Exit, 1) << Case.Args[0] << " " << Case.Args.back();
        if (!Case.Err.empty())
            EXPECT_EQ(R.Err, Case.Err);
        else
            EXPECT_NE(R.Err, "") << Case.Args.back();
        EXPECT_EQ(ReadFileBytes(Archive), Old) << Case.Args.back();
        EXPECT_EQ(FolderNames(Scratch.Path()), Before) << Case.Args.back();
    }
}

// A name in a message is escaped as list shows it: a newline in it cannot fake a line.
TEST_F(CliEdit, ErrorMessagesEscapeNamesAsListDoes) {
    const std::string Archive = File("h3.lod", ThreeEntries());
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    };
    const TCase Cases[] = {
        {{"rename", Archive, "no\nsuch.txt", "x.txt"},
         "Cannot rename \"no\\x0asuch.txt\": \"" + Archive + "\" holds no entry of that name.\n"},
        {{"add", Archive, File("tab\tlong-name.txt", BytesOf("t"))},
         "The name \"tab\\x09long-name.txt\" cannot be used: a LOD archive holds names of at "
         "most 15 bytes.\n"},
        // Every backslash of a message shows doubled, the rule's own too.
        {{"rename", Archive, "first.txt", "back\\slash\x1b.txt"},
         "The name \"back\\\\slash\\x1b.txt\" cannot be used: an entry's name is one plain "
         "file name, without \"/\" or \"\\\\\".\n"},
    };
    for (const TCase& Case : Cases) {
        const TChildEnd R = Run(Case.Args);
        EXPECT_EQ(R.Exit, 1);
        EXPECT_EQ(R.Err, Case.Err);
    }
    // rfind with position 0 can match at the very start only, so this checks how the message
    // begins and leaves open what follows it.
    EXPECT_EQ(
        Run({"no\ncommand"}).Err.rfind("varnholt-cli: unknown command \"no\\x0acommand\"\n", 0),
        0u);
}

TEST_F(CliEdit, DeleteRemovesEveryMatchIgnoringCase) {
    const std::string Archive = File("h3.lod", ThreeEntries());
    ASSERT_EQ(Run({"delete", Archive, "*.TXT", "m?d.*"}).Exit, 0);
    // Nine characters are the name and its tab. That Last.DEF now leads the listing means both
    // entries before it are gone, each matched by one of the patterns.
    EXPECT_EQ(Listing(Archive).substr(0, 9), "Last.DEF\t");
    EXPECT_EQ(Run({"delete", Archive, "*"}).Exit, 0);
    EXPECT_EQ(Listing(Archive), "");
    EXPECT_EQ(ReadFileBytes(Archive).size(), 92u);
}

TEST_F(CliEdit, RenameFindsOldInAnyCaseAndTakesACaseChange) {
    const std::string Archive = File("h3.lod", ThreeEntries());
    // The new name equals the old one but for case. The check for a name already taken must
    // therefore not count the entry being renamed, though it refuses MID.PCX for first.txt.
    ASSERT_EQ(Run({"rename", Archive, "MID.pcx", "Mid.PCX"}).Exit, 0);
    ASSERT_EQ(Run({"unpack", Archive, Scratch / "out"}).Exit, 0);
    EXPECT_EQ(ReadFileBytes(Scratch / "out/Mid.PCX"), TBytes(400, 'm'));
    EXPECT_FALSE(PathExists(Scratch / "out/mid.pcx"));
}

TEST_F(CliEdit, ExtractWritesTheMatchesAndNamesAPatternThatMatchesNothing) {
    const std::string Archive = File("h3.lod", ThreeEntries());
    // Unlike delete, extract goes on past a pattern without a match: the other two still yield
    // their files, and the failure shows in the exit code and the message.
    const TChildEnd R = Run({"extract", Archive, Scratch / "out", "*.pcx", "nothing*", "l*"});
    EXPECT_EQ(R.Exit, 1);
    EXPECT_EQ(R.Err, "No entry matches \"nothing*\".\n");
    EXPECT_EQ(FolderNames(Scratch / "out"), (TNames{"Last.DEF", "mid.pcx"}));
    EXPECT_EQ(ReadFileBytes(Scratch / "out/mid.pcx"), TBytes(400, 'm'));
    const TChildEnd All = Run({"extract", Archive, Scratch / "all", "*"});
    EXPECT_EQ(All.Exit, 0) << All.Err;
    EXPECT_EQ(FolderNames(Scratch / "all").size(), 3u);
}

// An entry's name from a hostile archive never leads out of DIR, and a pattern does not
// make it.
TEST_F(CliEdit, ExtractKeepsHostileNamesInside) {
    const std::string Archive =
        File("h.vid", BuildVid({{"../up.bik", BytesOf("up")}, {"ok.bik", BytesOf("ok")}}));
    // Joined to the output folder, "../up.bik" would land in the scratch folder itself, which the
    // last check looks at. The entry is left out and named on the error output, while the command
    // still succeeds with the rest.
    const TChildEnd R = Run({"extract", Archive, Scratch / "out", "*"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_NE(R.Err.find("../up.bik"), std::string::npos);
    EXPECT_EQ(FolderNames(Scratch / "out"), TNames{"ok.bik"});
    EXPECT_FALSE(PathExists(Scratch / "up.bik"));
}

TEST_F(CliEdit, ListWithPatternsShowsOnlyTheMatches) {
    const std::string Archive = File("h3.lod", ThreeEntries());
    const TChildEnd R = Run({"list", Archive, "*.DEF", "FIRST*"});
    EXPECT_EQ(R.Exit, 0);
    // first.txt leads although its pattern was given second: the listing keeps the archive's
    // order, not that of the patterns.
    EXPECT_EQ(R.Out.substr(0, R.Out.find('\t')), "first.txt");
    EXPECT_NE(R.Out.find("\nLast.DEF\t300\t"), std::string::npos);
    EXPECT_EQ(R.Out.find("mid.pcx"), std::string::npos);
    const TChildEnd None = Run({"list", Archive, "*.wav"});
    EXPECT_EQ(None.Exit, 1);
    EXPECT_EQ(None.Out, "");
    EXPECT_EQ(None.Err, "No entry matches \"*.wav\".\n");
}

// An archive that holds one name twice: each edit keeps both entries' bytes; one that names
// them takes the later, whose content the name's file would show.
TEST_F(CliEdit, EditsKeepBothEntriesOfOneName) {
    const TEntrySpec One{"x.wav", BytesOf("ONE-first")}, Two{"x.wav", BytesOf("TWO-second-longer")},
        Keep{"k.wav", BytesOf("keep")};
    const std::string Added = File("z.wav", BytesOf("zz"));
    const std::string Replacing = File("X.WAV", BytesOf("new"));
    struct TCase {
        std::vector<std::string> Args; // after the archive
        std::vector<TEntrySpec> Expected;
    };
    // Renaming or replacing x.wav changes the second of the two and leaves ONE-first alone. In the
    // last case the file is called X.WAV, but the entry keeps its spelling x.wav and its place
    // before k.wav.
    const TCase Cases[] = {
        {{"add", Added}, {One, Two, Keep, {"z.wav", BytesOf("zz")}}},
        {{"delete", "k.*"}, {One, Two}},
        {{"rename", "k.wav", "m.wav"}, {One, Two, {"m.wav", BytesOf("keep")}}},
        {{"rename", "x.wav", "y.wav"}, {One, {"y.wav", BytesOf("TWO-second-longer")}, Keep}},
        {{"add", Replacing}, {One, {"x.wav", BytesOf("new")}, Keep}},
    };
    for (const TCase& Case : Cases) {
        std::vector<std::string> Args = Case.Args;
        SCOPED_TRACE(::testing::PrintToString(Args));
        // Written anew in each round, so no case builds on the edit before it.
        const std::string Archive = File("dup.snd", BuildSnd({One, Two, Keep}));
        // The archive goes in after the command: {"delete", "k.*"} becomes delete, dup.snd, k.*.
        // Args is a copy because the cases are const.
        Args.insert(Args.begin() + 1, Archive);
        const TChildEnd R = Run(Args);
        ASSERT_EQ(R.Exit, 0) << R.Err;
        // Compared with an archive built directly from the expected entries, so the order, the
        // names and the layout must all agree, with no leftover of replaced data.
        EXPECT_EQ(ReadFileBytes(Archive), BuildSnd(Case.Expected));
    }
    // The unpacked folder holds the name once, with the later content: pack keeps the
    // earlier entry's own bytes from the archive.
    const TBytes Original = BuildSnd({One, Two, Keep});
    const std::string Archive = File("dup.snd", Original);
    ASSERT_EQ(Run({"unpack", Archive, Scratch / "dir"}).Exit, 0);
    EXPECT_EQ(ReadFileBytes(Scratch / "dir/x.wav"), BytesOf("TWO-second-longer"));
    const TChildEnd Packed = Run({"pack", Archive, Scratch / "dir"});
    ASSERT_EQ(Packed.Exit, 0) << Packed.Err;
    // Taking the folder's x.wav for both entries would store TWO-second-longer twice and lose
    // ONE-first; equal bytes rule that out.
    EXPECT_EQ(ReadFileBytes(Archive), Original);
}

TEST_F(CliEdit, ADamagedArchiveIsNotChanged) {
    TBytes Cut = ThreeEntries();
    Cut.resize(Cut.size() - 50); // the last entry's data runs out of the file
    const std::string Archive = File("cut.lod", Cut);
    // Adding a new name has no need of the broken entry's content, yet it is refused too: any edit
    // writes the archive anew and would have to carry that entry over.
    const TChildEnd R = Run({"add", Archive, File("x.txt", BytesOf("x"))});
    EXPECT_EQ(R.Exit, 1);
    EXPECT_NE(R.Err.find("Cannot change the damaged archive"), std::string::npos) << R.Err;
    EXPECT_EQ(ReadFileBytes(Archive), Cut);
}

} // namespace
} // namespace varnholt::test

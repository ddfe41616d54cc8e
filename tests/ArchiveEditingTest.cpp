// Editing an archive in its workspace: adding and replacing, deleting, renaming, new empty
// archives, the name rules, the LOD's entry limit and the record of changed entries. Each
// edit is checked where it counts: in the archive that Make writes, read back by a load.
#include "ArchiveTestSupport.h"

#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "model/archives/VideoFile.h"
#include "model/archivetools/ArchiveEditing.h"
#include "model/shared/NamePattern.h"
#include "platform/Errors.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace varnholt::test {
namespace {

using namespace std::string_literals;
using TNames = std::vector<std::string>;

class ArchiveEditing : public ArchiveFixture {
protected:
    std::string Source(const std::string& Name, const TBytes& Bytes) {
        ::mkdir((Scratch / "src").c_str(), 0777);
        WriteFileBytes(Scratch / ("src/" + Name), Bytes);
        return Scratch / ("src/" + Name);
    }

    // Makes the archive and loads what was written into a fresh archive of the same kind.
    std::unique_ptr<THMM3CustomArchive> MakeAndReload(THMM3CustomArchive& Archive,
                                                      THMM3CustomArchiveClass Kind) {
        Archive.SaveToFile(ArchivePath("made"));
        Now.Minute += 1; // a workspace of its own
        auto Reloaded = Kind();
        Reloaded->TempPath = TempRoot();
        Reloaded->LoadFromFile(ArchivePath("made"));
        return Reloaded;
    }

    static TNames Names(const THMM3CustomArchive& Archive) {
        TNames Names;
        for (int i = 0; i < Archive.Count(); ++i)
            Names.push_back(Archive.GetEntry(i)->NameText());
        return Names;
    }

    std::unique_ptr<THMM3CustomArchive> LoadLod() {
        return Load(&THMM3DataFile::Create, BuildLod({{"first.txt", BytesOf("one")},
                                                      {"mid.pcx", TBytes(400, 'm'), true},
                                                      {"Last.DEF", TBytes(300, 'l'), true}}));
    }
};

TEST_F(ArchiveEditing, AddAppendsNewEntriesCompressedInALodAndStoredInAnSnd) {
    auto Lod = LoadLod();
    AddEntryFromFile(*Lod, Source("new.txt", TBytes(2000, 'n')), "new.txt");
    auto Made = MakeAndReload(*Lod, &THMM3DataFile::Create);
    EXPECT_EQ(Names(*Made), (TNames{"first.txt", "mid.pcx", "Last.DEF", "new.txt"}));
    EXPECT_GT(Made->GetEntry(3)->PackedSize, 0);
    EXPECT_LT(Made->GetEntry(3)->PackedSize, 2000);
    EXPECT_EQ(WorkspaceFile(*Made, "new.txt"), TBytes(2000, 'n'));

    auto Snd = Load(&THMM3SoundFile::Create, BuildSnd({{"a\0wav"s, BytesOf("a")}}), "s.snd");
    AddEntryFromFile(*Snd, Source("b.wav", TBytes(2000, 'b')), "b.wav");
    auto MadeSnd = MakeAndReload(*Snd, &THMM3SoundFile::Create);
    EXPECT_EQ(Names(*MadeSnd), (TNames{"a.wav", "b.wav"}));
    EXPECT_EQ(MadeSnd->GetEntry(1)->Size, 2000);
    EXPECT_EQ(ReadFileBytes(ArchivePath("made")).size(), 4 + 2 * 48 + 1 + 2000u);
}

// A name equal to an entry's, in any letter case, replaces that entry's content in place.
TEST_F(ArchiveEditing, ReplacingKeepsPositionStoredNameAndCompression) {
    struct TCase {
        std::string Given;
        int Position;
        std::string Stored;
    };
    for (const TCase& Case : {TCase{"FIRST.TXT", 0, "first.txt"}, TCase{"last.def", 2, "Last.DEF"},
                              TCase{"mid.pcx", 1, "mid.pcx"}}) {
        auto Lod = LoadLod();
        AddEntryFromFile(*Lod, Source(Case.Given, TBytes(777, 'r')), Case.Given);
        EXPECT_EQ(Lod->Count(), 3) << Case.Given;
        auto Made = MakeAndReload(*Lod, &THMM3DataFile::Create);
        ASSERT_EQ(Made->Count(), 3) << Case.Given;
        EXPECT_EQ(Names(*Made), (TNames{"first.txt", "mid.pcx", "Last.DEF"}));
        EXPECT_EQ(WorkspaceFile(*Made, Case.Stored), TBytes(777, 'r')) << Case.Given;
        // A stored entry stays stored, a compressed one compressed.
        EXPECT_EQ(Made->GetEntry(Case.Position)->PackedSize > 0, Case.Position > 0) << Case.Given;
        Now.Hour += 1;
    }
}

TEST_F(ArchiveEditing, DeletingEveryEntryLeavesAnEmptyArchiveAndWorkspace) {
    auto Lod = LoadLod();
    std::vector<THMM3ArchiveEntry*> All;
    for (int i = 0; i < Lod->Count(); ++i)
        All.push_back(Lod->GetEntry(i));
    DeleteEntries(*Lod, All);
    EXPECT_EQ(Lod->Count(), 0);
    EXPECT_EQ(FolderNames(Lod->WorkPath()), TNames{});
    EXPECT_TRUE(Lod->HasChanges());
    auto Made = MakeAndReload(*Lod, &THMM3DataFile::Create);
    EXPECT_EQ(Made->Count(), 0);
    EXPECT_EQ(ReadFileBytes(ArchivePath("made")).size(), 92u);
}

TEST_F(ArchiveEditing, DeletingOneOfTwoEntriesOfOneNameKeepsTheirSharedFile) {
    auto Snd = Load(&THMM3SoundFile::Create,
                    BuildSnd({{"x\0wav"s, BytesOf("one")}, {"x\0wav"s, BytesOf("two")}}), "s.snd");
    DeleteEntries(*Snd, {Snd->GetEntry(0)});
    auto Made = MakeAndReload(*Snd, &THMM3SoundFile::Create);
    EXPECT_EQ(Names(*Made), TNames{"x.wav"});
    EXPECT_EQ(WorkspaceFile(*Made, "x.wav"), BytesOf("two"));
}

// Two entries of one name share a workspace file, which shows the later one's content; the
// earlier one's stays in the archive. No edit, of them or of another entry, gives either
// the other's bytes, in the browser's workspace (a full load) or the command line's (a
// load for editing, which unpacks nothing).
struct TDuplicateCase {
    const char* Label;
    std::function<void(THMM3CustomArchive&, const std::string& NewFile)> Edit;
    std::vector<TEntrySpec> Expected;
};

class DuplicateNames : public ArchiveEditing,
                       public ::testing::WithParamInterface<TDuplicateCase> {};

TEST_P(DuplicateNames, KeepEveryUntouchedEntrysBytes) {
    const TDuplicateCase& Case = GetParam();
    const TBytes Original = BuildSnd({{"x.wav", BytesOf("ONE-first")},
                                      {"x.wav", BytesOf("TWO-second-longer")},
                                      {"k.wav", BytesOf("keep")}});
    const std::string NewFile = Source("new.wav", BytesOf("new"));
    for (const bool ForEditing : {false, true}) {
        SCOPED_TRACE(ForEditing ? "loaded for editing" : "loaded into the workspace");
        WriteFileBytes(ArchivePath("dup.snd"), Original);
        auto Archive = THMM3SoundFile::Create();
        Archive->TempPath = TempRoot();
        if (ForEditing)
            Archive->LoadForEditing(ArchivePath("dup.snd"));
        else
            Archive->LoadFromFile(ArchivePath("dup.snd"));
        // The earlier entry's content is not in the workspace, and shows as such.
        EXPECT_TRUE(Archive->InArchiveOnly(*Archive->GetEntry(0)));
        EXPECT_EQ(Archive->InArchiveOnly(*Archive->GetEntry(1)), ForEditing);
        Case.Edit(*Archive, NewFile);
        Archive->SaveToFile(ArchivePath("dup.snd"));
        EXPECT_EQ(ReadFileBytes(ArchivePath("dup.snd")), BuildSnd(Case.Expected));
        Now.Minute += 1;
    }
}

const TEntrySpec One{"x.wav", BytesOf("ONE-first")};
const TEntrySpec Two{"x.wav", BytesOf("TWO-second-longer")};
const TEntrySpec Keep{"k.wav", BytesOf("keep")};

INSTANTIATE_TEST_SUITE_P(
    ArchiveEditing, DuplicateNames,
    ::testing::Values(
        TDuplicateCase{"Nothing", [](THMM3CustomArchive&, const std::string&) {}, {One, Two, Keep}},
        TDuplicateCase{"AddAThird",
                       [](THMM3CustomArchive& A, const std::string& File) {
                           AddEntryFromFile(A, File, "z.wav");
                       },
                       {One, Two, Keep, {"z.wav", BytesOf("new")}}},
        TDuplicateCase{
            "DeleteAThird",
            [](THMM3CustomArchive& A, const std::string&) { DeleteEntries(A, {A.GetEntry(2)}); },
            {One, Two}},
        TDuplicateCase{"RenameAThird",
                       [](THMM3CustomArchive& A, const std::string&) {
                           RenameEntry(A, *A.GetEntry(2), "m.wav");
                       },
                       {One, Two, {"m.wav", BytesOf("keep")}}},
        TDuplicateCase{"RenameTheEarlier",
                       [](THMM3CustomArchive& A, const std::string&) {
                           RenameEntry(A, *A.GetEntry(0), "y.wav");
                       },
                       {{"y.wav", BytesOf("ONE-first")}, Two, Keep}},
        TDuplicateCase{"RenameTheLater",
                       [](THMM3CustomArchive& A, const std::string&) {
                           RenameEntry(A, *A.GetEntry(1), "y.wav");
                       },
                       {One, {"y.wav", BytesOf("TWO-second-longer")}, Keep}},
        TDuplicateCase{
            "DeleteTheEarlier",
            [](THMM3CustomArchive& A, const std::string&) { DeleteEntries(A, {A.GetEntry(0)}); },
            {Two, Keep}},
        TDuplicateCase{
            "DeleteTheLater",
            [](THMM3CustomArchive& A, const std::string&) { DeleteEntries(A, {A.GetEntry(1)}); },
            {One, Keep}},
        // The name's file is the later one's: adding it replaces that one.
        TDuplicateCase{"AddTheirName",
                       [](THMM3CustomArchive& A, const std::string& File) {
                           AddEntryFromFile(A, File, "X.WAV");
                       },
                       {One, {"x.wav", BytesOf("new")}, Keep}}),
    [](const auto& Info) { return std::string(Info.param.Label); });

// A load takes each workspace file as it was written: every entry reads as unchanged, its
// record being what the file system reports for the file's name (for a name written twice,
// the later entry's file), until another program writes one of them.
TEST_F(ArchiveEditing, ALoadTakesEachFileAsItsNameShowsIt) {
    auto Lod = Load(&THMM3DataFile::Create, BuildLod({{"x.txt", BytesOf("first")},
                                                      {"k.pcx", TBytes(400, 'k'), true},
                                                      {"x.txt", BytesOf("second, longer"), true},
                                                      {"empty.txt", {}}}));
    const auto Recorded = [&](int I) {
        const TEntryRecord* Record = Lod->Changes().Find(*Lod->GetEntry(I));
        return Record != nullptr ? Record->Written : TFileIdentity{};
    };
    EXPECT_FALSE(Lod->HasChanges());
    for (const int I : {1, 2, 3}) {
        SCOPED_TRACE(Lod->GetEntry(I)->NameText());
        const TFileIdentity File = FileIdentityOf(Lod->WorkspaceFileOf(*Lod->GetEntry(I)));
        EXPECT_TRUE(File.Exists);
        EXPECT_EQ(Recorded(I), File);
    }
    EXPECT_EQ(WorkspaceFile(*Lod, "x.txt"), BytesOf("second, longer"));
    WriteFileBytes(Lod->WorkspaceFileOf(*Lod->GetEntry(3)), BytesOf("now"));
    EXPECT_EQ(Lod->ChangedEntries(), (std::vector<char>{0, 0, 0, 1}));
}

TEST_F(ArchiveEditing, RenamingToAChangeOfLetterCaseOnly) {
    auto Lod = LoadLod();
    RenameEntry(*Lod, *Lod->GetEntry(1), "MID.PCX");
    EXPECT_EQ(FolderNames(Lod->WorkPath()), (TNames{"Last.DEF", "MID.PCX", "first.txt"}));
    auto Made = MakeAndReload(*Lod, &THMM3DataFile::Create);
    EXPECT_EQ(Names(*Made), (TNames{"first.txt", "MID.PCX", "Last.DEF"}));
    EXPECT_EQ(WorkspaceFile(*Made, "MID.PCX"), TBytes(400, 'm'));
}

TEST_F(ArchiveEditing, RenamingOntoAnotherEntrysNameIsRefusedAndChangesNothing) {
    auto Lod = LoadLod();
    try {
        RenameEntry(*Lod, *Lod->GetEntry(0), "LAST.def");
        FAIL() << "renamed onto another entry";
    } catch (const EEntryNameError& Error) {
        EXPECT_STREQ(Error.what(),
                     "Cannot rename \"first.txt\" to \"LAST.def\": another entry has that name.");
    }
    EXPECT_EQ(Names(*Lod), (TNames{"first.txt", "mid.pcx", "Last.DEF"}));
    EXPECT_EQ(FolderNames(Lod->WorkPath()), (TNames{"Last.DEF", "first.txt", "mid.pcx"}));
    EXPECT_FALSE(Lod->HasChanges());
}

struct TNameCase {
    THMM3CustomArchiveClass Kind;
    std::string Name;
    const char* Broken;     // the end of the message; nullptr: the name is taken
    std::string Shown = {}; // the name as the message shows it, when not as given
};

class EntryNames : public ArchiveEditing, public ::testing::WithParamInterface<TNameCase> {};

// Names at the limits of each kind's record, and the names no kind takes. A refused name
// changes nothing; a taken one comes back from the next load as it was given.
TEST_P(EntryNames, AreTakenOnlyWhenTheNextLoadGivesThemBack) {
    TNameCase Case = GetParam();
    if (Case.Shown.empty())
        Case.Shown = Case.Name;
    auto Archive = Case.Kind();
    Archive->TempPath = TempRoot();
    Archive->StartEmpty();
    const std::string File = Source("content", BytesOf("data"));
    if (Case.Broken == nullptr) {
        AddEntryFromFile(*Archive, File, Case.Name);
        EXPECT_EQ(Names(*MakeAndReload(*Archive, Case.Kind)), TNames{Case.Name});
        return;
    }
    try {
        AddEntryFromFile(*Archive, File, Case.Name);
        FAIL() << "took " << Case.Name;
    } catch (const EEntryNameError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "The name \"" + Case.Shown + "\" cannot be used: " + Case.Broken);
    }
    EXPECT_EQ(Archive->Count(), 0);
    EXPECT_EQ(FolderNames(Archive->WorkPath()), TNames{});
    EXPECT_EQ(FolderNames(TempRoot()).size(), 2u); // the workspace and its info file
}

const auto Lod = &THMM3DataFile::Create;
const auto Snd = &THMM3SoundFile::Create;
const auto Vid = &THMM3VideoFile::Create;
constexpr const char* kPlain = "an entry's name is one plain file name, without \"/\" or \"\\\".";

INSTANTIATE_TEST_SUITE_P(
    Rules, EntryNames,
    ::testing::Values(
        TNameCase{Lod, "abcdefghijk.pcx", nullptr}, // 15 bytes
        TNameCase{Lod, "abcdefghijkl.pcx", "a LOD archive holds names of at most 15 bytes."},
        TNameCase{Lod, "abcdefghijklmno", nullptr},
        TNameCase{Lod, "a.pcxx",
                  "a LOD archive holds at most 3 characters after the first dot of a name."},
        TNameCase{Lod, "a.b.c", nullptr}, TNameCase{Lod, "\xe9t\xe9.txt", nullptr},
        TNameCase{Snd, std::string(35, 's') + ".wav", nullptr}, // 39 bytes
        TNameCase{Snd, std::string(36, 's') + ".wav",
                  "an SND archive holds names of at most 39 bytes."},
        TNameCase{Snd, "nodot",
                  "an SND archive holds only names with a dot: it stores the first dot as the "
                  "end of the name."},
        TNameCase{Vid, std::string(39, 'v'), nullptr},
        TNameCase{Vid, std::string(40, 'v'), "a VID archive holds names of at most 39 bytes."},
        TNameCase{Vid, "", "an entry's name cannot be empty."},
        TNameCase{Vid, ".", "an entry's name cannot be \".\" or \"..\"."},
        TNameCase{Lod, "..", "an entry's name cannot be \".\" or \"..\"."},
        TNameCase{Vid, "../up.bik", kPlain}, TNameCase{Lod, "a\\b", kPlain},
        TNameCase{Snd, "/abs.wav", kPlain},
        TNameCase{Vid, "nul\0.bik"s, "an entry's name cannot hold a zero byte.", "nul\\x00.bik"}));

TEST_F(ArchiveEditing, RenamingChecksTheNameRulesToo) {
    auto Lod = LoadLod();
    EXPECT_THROW(RenameEntry(*Lod, *Lod->GetEntry(0), "toolongname.text"), EEntryNameError);
    EXPECT_THROW(RenameEntry(*Lod, *Lod->GetEntry(0), "../first.txt"), EEntryNameError);
    EXPECT_EQ(Names(*Lod), (TNames{"first.txt", "mid.pcx", "Last.DEF"}));
}

TEST_F(ArchiveEditing, ALodHoldsAtMostTenThousandEntries) {
    std::vector<TLodEntry> Entries;
    for (int i = 0; i < 9999; ++i)
        Entries.push_back({"e" + std::to_string(i), TBytes()});
    auto Archive = Load(Lod, BuildLod(Entries));
    const std::string File = Source("x", BytesOf("x"));
    AddEntryFromFile(*Archive, File, "last.txt"); // the 10,000th
    try {
        AddEntryFromFile(*Archive, File, "over.txt");
        FAIL() << "took a 10,001st entry";
    } catch (const EEntryNameError& Error) {
        EXPECT_STREQ(Error.what(),
                     "Cannot add \"over.txt\": a LOD archive holds at most 10000 entries.");
    }
    AddEntryFromFile(*Archive, File, "E0"); // replacing is no new entry
    EXPECT_EQ(Archive->Count(), 10000);
    EXPECT_FALSE(PathExists(Archive->WorkPath() + "over.txt"));
    auto Made = MakeAndReload(*Archive, Lod);
    EXPECT_EQ(Made->Count(), 10000);
    EXPECT_EQ(WorkspaceFile(*Made, "e0"), BytesOf("x"));
}

TEST_F(ArchiveEditing, AFolderOrAMissingFileIsNotAdded) {
    auto Lod = LoadLod();
    ::mkdir((Scratch / "folder").c_str(), 0777);
    try {
        AddEntryFromFile(*Lod, Scratch / "folder", "folder");
        FAIL() << "added a folder";
    } catch (const EFOpenError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Cannot add \"" + Scratch / "folder" +
                                                 "\": it is a folder, and only files "
                                                 "can be added.");
    }
    EXPECT_THROW(AddEntryFromFile(*Lod, Scratch / "missing", "missing"), EFOpenError);
    EXPECT_EQ(Lod->Count(), 3);
    EXPECT_EQ(FolderNames(TempRoot()).size(), 2u);
    // A folder is named as one also where its name could be no entry's (SND needs a dot).
    auto Sound = Snd();
    Sound->TempPath = TempRoot();
    Sound->StartEmpty();
    try {
        AddEntryFromFile(*Sound, Scratch / "folder", "folder");
        FAIL() << "added a folder";
    } catch (const EFOpenError& Error) {
        EXPECT_NE(std::string(Error.what()).find("it is a folder"), std::string::npos);
    }
}

TEST_F(ArchiveEditing, ANewArchiveOfEachKindStartsEmptyAndTakesEntries) {
    for (const auto Kind : {Lod, Snd, Vid}) {
        auto Archive = Kind();
        Archive->TempPath = TempRoot();
        Archive->StartEmpty();
        EXPECT_EQ(Archive->Count(), 0);
        EXPECT_EQ(FolderNames(Archive->WorkPath()), TNames{});
        AddEntryFromFile(*Archive, Source("one.wav", BytesOf("1")), "one.wav");
        AddEntryFromFile(*Archive, Source("two.wav", BytesOf("22")), "two.wav");
        auto Made = MakeAndReload(*Archive, Kind);
        EXPECT_EQ(Names(*Made), (TNames{"one.wav", "two.wav"}));
        EXPECT_EQ(WorkspaceFile(*Made, "two.wav"), BytesOf("22"));
        Now.Hour += 1;
    }
}

// A new archive written straight from the files is the one an add to an empty archive and
// a Make write, byte for byte: the same order, one entry for names equal but for case,
// with the last one's content; the same refusals, leaving no file and no workspace.
TEST_F(ArchiveEditing, ANewArchiveFromFilesIsTheOneAnAddAndAMakeWrite) {
    const std::vector<TFileToAdd> Files = {
        {Source("b.txt", TBytes(500, 'b')), "b.txt"},
        {Source("one.wav", BytesOf("1")), "one.wav"},
        {Source("empty.def", TBytes()), "empty.def"},
        {Source("B2.TXT", BytesOf("second")), "B.TXT"},
    };
    for (const auto Kind : {Lod, Snd, Vid}) {
        auto Added = Kind();
        Added->TempPath = TempRoot();
        Added->StartEmpty();
        AddEntriesFromFiles(*Added, Files);
        Added->SaveToFile(ArchivePath("added"));
        auto Created = Kind();
        CreateArchiveFromFiles(*Created, ArchivePath("created"), Files);
        EXPECT_EQ(ReadFileBytes(ArchivePath("created")), ReadFileBytes(ArchivePath("added")));
        EXPECT_EQ(Names(*Created), (TNames{"b.txt", "one.wav", "empty.def"}));
        Added.reset();
        EXPECT_EQ(FolderNames(TempRoot()), TNames{});
        ::unlink(ArchivePath("added").c_str());
        ::unlink(ArchivePath("created").c_str());
        Now.Hour += 1;
    }
    ::mkdir((Scratch / "folder").c_str(), 0777);
    const std::vector<TFileToAdd> Refused[] = {
        {Files[0], {Source("long.txt", BytesOf("l")), "much-too-long-name.txt"}},
        {Files[0], {Scratch / "missing.txt", "missing.txt"}},
        {Files[0], {Scratch / "folder", "folder.txt"}},
    };
    const TNames Before = FolderNames(Scratch.Path());
    for (const auto& Case : Refused) {
        auto Created = Lod();
        EXPECT_ANY_THROW(CreateArchiveFromFiles(*Created, ArchivePath("created"), Case))
            << Case.back().Source;
        EXPECT_EQ(FolderNames(Scratch.Path()), Before) << Case.back().Source;
    }
}

// ---- changed entries ----

void SetTimes(const std::string& Path, const struct stat& Like) {
    const struct timespec Times[2] = {Like.st_atim, Like.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0);
}

TEST_F(ArchiveEditing, ALoadedArchiveHasNoChangedEntries) {
    auto Lod = LoadLod();
    EXPECT_FALSE(Lod->HasChanges());
    for (int i = 0; i < Lod->Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Lod->GetEntry(i);
        EXPECT_FALSE(Lod->Changes().Changed(Entry, Lod->WorkspaceFileOf(Entry)));
        EXPECT_TRUE(Lod->Changes().ContentUnchanged(Entry, Lod->WorkspaceFileOf(Entry)));
        const TEntryRecord* Record = Lod->Changes().Find(Entry);
        ASSERT_NE(Record, nullptr);
        EXPECT_EQ(Record->Origin.Offset, Entry.Offset);
        EXPECT_EQ(Record->Origin.PackedSize, Entry.PackedSize);
    }
}

// Edits by another program: each shows, even one that keeps the size and sets the
// modification time back as it was.
TEST_F(ArchiveEditing, AnOutsideEditShowsWhateverItKeeps) {
    struct TEdit {
        const char* Label;
        void (*Do)(const std::string& Path);
    };
    const TEdit Edits[] = {
        {"rewritten", [](const std::string& Path) { WriteFileBytes(Path, TBytes(400, 'x')); }},
        {"same size, times set back",
         [](const std::string& Path) {
             struct stat Before {};
             ::stat(Path.c_str(), &Before);
             WriteFileBytes(Path, TBytes(400, 'y'));
             SetTimes(Path, Before);
         }},
        {"replaced by another file",
         [](const std::string& Path) {
             WriteFileBytes(Path + ".tmp", TBytes(400, 'm'));
             ::rename((Path + ".tmp").c_str(), Path.c_str());
         }},
        {"removed", [](const std::string& Path) { ::unlink(Path.c_str()); }},
    };
    for (const TEdit& Edit : Edits) {
        auto Lod = LoadLod();
        const THMM3ArchiveEntry& Mid = *Lod->GetEntry(1);
        Edit.Do(Lod->WorkspaceFileOf(Mid));
        EXPECT_TRUE(Lod->Changes().Changed(Mid, Lod->WorkspaceFileOf(Mid))) << Edit.Label;
        EXPECT_FALSE(Lod->Changes().ContentUnchanged(Mid, Lod->WorkspaceFileOf(Mid))) << Edit.Label;
        EXPECT_TRUE(Lod->HasChanges()) << Edit.Label;
        const THMM3ArchiveEntry& First = *Lod->GetEntry(0);
        EXPECT_FALSE(Lod->Changes().Changed(First, Lod->WorkspaceFileOf(First))) << Edit.Label;
        Now.Hour += 1;
    }
}

TEST_F(ArchiveEditing, OperationsMarkTheirEntriesAndMakeClearsTheMarks) {
    auto Lod = LoadLod();
    THMM3ArchiveEntry* Replaced =
        AddEntryFromFile(*Lod, Source("MID.PCX", BytesOf("r")), "MID.PCX");
    THMM3ArchiveEntry* Added = AddEntryFromFile(*Lod, Source("new.txt", BytesOf("n")), "new.txt");
    THMM3ArchiveEntry& Renamed = *Lod->GetEntry(2);
    RenameEntry(*Lod, Renamed, "other.def");
    const THMM3ArchiveEntry& Kept = *Lod->GetEntry(0);
    const TEntryChanges& Changes = Lod->Changes();
    for (const THMM3ArchiveEntry* Entry : {Replaced, Added, &Renamed})
        EXPECT_TRUE(Changes.Changed(*Entry, Lod->WorkspaceFileOf(*Entry))) << Entry->NameText();
    EXPECT_FALSE(Changes.Changed(Kept, Lod->WorkspaceFileOf(Kept)));
    // What the archive holds of a renamed entry is still its content; not so the others'.
    EXPECT_TRUE(Changes.ContentUnchanged(Renamed, Lod->WorkspaceFileOf(Renamed)));
    EXPECT_FALSE(Changes.ContentUnchanged(*Replaced, Lod->WorkspaceFileOf(*Replaced)));
    EXPECT_FALSE(Changes.ContentUnchanged(*Added, Lod->WorkspaceFileOf(*Added)));

    Lod->SaveToFile(ArchivePath("made"));
    EXPECT_FALSE(Lod->HasChanges());
    const TEntryRecord* Record = Changes.Find(*Added);
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(Record->Origin.Offset, Added->Offset); // where Make put it
    EXPECT_EQ(Record->Origin.PackedSize, Added->PackedSize);
}

// ---- name patterns ----

TEST(NamePattern, MatchesShellStyleIgnoringAsciiCase) {
    struct TCase {
        const char* Pattern;
        const char* Name;
        bool Matches;
    };
    const TCase Cases[] = {
        {"*.pcx", "AvWAttak.PCX", true},
        {"*.pcx", "a.pcx.bak", false},
        {"a?c", "ABC", true},
        {"a?c", "ac", false},
        {"[a-c]*", "Bob", true},
        {"[!a-c]*", "bob", false},
        {"[^a-c]*", "dog", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"[]]", "]", true},
        {"[a-", "[a-", true},
        {"\xe9*", "\xe9t\xe9", true},
        {"\xc9*", "\xe9t\xe9", false}, // no locale case
        {"*.[Tt][Xx][Tt]", "readme.TXT", true},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(NameMatchesPattern(Case.Name, Case.Pattern), Case.Matches)
            << Case.Pattern << " on " << Case.Name;
}

} // namespace
} // namespace varnholt::test

// Adding, deleting, merging and extracting as jobs that a cancel or an error stops: at its
// first step, in the middle or at its last, the entry list, the change record, the
// workspace with everything beside it and the folder written to are as they were before.
#include "ArchiveTestSupport.h"
#include "StoppingJob.h"

#include "model/archives/DataFile.h"
#include "model/archivetools/ArchiveEditing.h"
#include "model/archivetools/ArchiveMerge.h"
#include "model/archivetools/EntryExtract.h"
#include "platform/Errors.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace varnholt::test {
namespace {

using namespace std::string_literals;

// What an edit or an extract may change.
struct TEditState {
    std::vector<std::string> Entries; // name, size and packed size of each
    std::vector<char> Changed;        // each entry as the change record judges it
    bool EntriesDeleted = false;
    std::map<std::string, TBytes> Temp; // the workspace, its info file, anything beside
    std::map<std::string, TBytes> Out;  // the folder extracted into

    bool operator==(const TEditState&) const = default;
};

// A failed comparison names the entries and the files with their sizes.
void PrintTo(const TEditState& State, std::ostream* Out) {
    for (const std::string& Entry : State.Entries)
        *Out << "\n  entry " << Entry;
    *Out << "\n  changed:";
    for (const char Changed : State.Changed)
        *Out << ' ' << int(Changed);
    *Out << (State.EntriesDeleted ? ", entries deleted" : "");
    for (const auto* Files : {&State.Temp, &State.Out})
        for (const auto& [Name, Content] : *Files)
            *Out << "\n  " << Name << " (" << Content.size() << " bytes)";
}

class EditJob : public ArchiveFixture {
protected:
    void SetUp() override {
        ArchiveFixture::SetUp();
        std::filesystem::create_directories(Scratch / "src");
        Scratch.Write("src/new1.txt", TBytes(5000, '1'));
        Scratch.Write("src/OLD.PCX", TBytes(700, 'r'));
        Scratch.Write("src/new2.txt", BytesOf("two"));
        Scratch.Write("source.lod", BuildLod({{"m1.txt", TBytes(3000, 'a'), true},
                                              {"Old.pcx", BytesOf("merged"), true},
                                              {"m2.txt", BytesOf("stored")}}));
    }
    void TearDown() override {
        Archive.reset();
        ArchiveFixture::TearDown();
    }

    // A freshly loaded archive and an extract folder that holds a file of an entry's name.
    void Fresh() {
        Archive.reset();
        Now.Minute += 1; // a workspace of its own
        // Packed at level 1: a Make that packed them again, at level 6, would give other bytes.
        Archive =
            Load(&THMM3DataFile::Create, BuildLod({{"keep.txt", VariedBytes(3000, 1), true, 1},
                                                   {"old.pcx", VariedBytes(500, 2), true, 1},
                                                   {"gone.def", BytesOf("def")}}));
        std::filesystem::remove_all(Out);
        std::filesystem::create_directories(Out);
        WriteFileBytes(Out + "old.pcx", BytesOf("there before"));
    }

    TEditState State() const {
        TEditState State;
        for (int i = 0; i < Archive->Count(); ++i) {
            const THMM3ArchiveEntry& Entry = *Archive->GetEntry(i);
            State.Entries.push_back(Entry.NameText() + " " + std::to_string(Entry.Size) + " " +
                                    std::to_string(Entry.PackedSize));
        }
        State.Changed = Archive->ChangedEntries();
        State.EntriesDeleted = Archive->Changes().EntriesDeleted();
        State.Temp = FolderContents(TempRoot());
        State.Out = FolderContents(Out);
        return State;
    }

    std::vector<THMM3ArchiveEntry*> AllEntries() const {
        return {Archive->GetEntry(0), Archive->GetEntry(1), Archive->GetEntry(2)};
    }
    std::string Src(const std::string& Name) const { return Scratch / ("src/" + Name); }

    std::unique_ptr<THMM3CustomArchive> Archive;
    const std::string Out = Scratch / "out/";
};

struct TOperation {
    const char* Name;
    std::function<void(TJob& Job)> Run;
};

// Three steps each; the add and the merge replace an entry's content as well as add.
class EditJobRuns : public EditJob {
protected:
    const std::vector<TOperation> Operations{
        {"add",
         [this](TJob& Job) {
             AddEntriesFromFiles(*Archive,
                                 {{Src("new1.txt"), "new1.txt"},
                                  {Src("OLD.PCX"), "OLD.PCX"},
                                  {Src("new2.txt"), "new2.txt"}},
                                 Job);
         }},
        {"delete", [this](TJob& Job) { DeleteEntries(*Archive, AllEntries(), Job); }},
        {"merge",
         [this](TJob& Job) {
             MergeArchive(*Archive, Scratch / "source.lod", TMergeChoice::Every(), Job);
         }},
        {"extract", [this](TJob& Job) { ExtractEntries(*Archive, AllEntries(), Out, Job); }},
    };
};

TEST_F(EditJobRuns, ACancelAtAnyStepLeavesEverythingAsItWas) {
    for (const TOperation& Operation : Operations) {
        for (const int StopAt : {1, 2, 3}) {
            SCOPED_TRACE(std::string(Operation.Name) + ", cancelled at step " +
                         std::to_string(StopAt));
            Fresh();
            const TEditState Before = State();
            TStoppingJob Job(StopAt);
            EXPECT_THROW(Operation.Run(Job), EJobCancelled);
            EXPECT_EQ(Job.Steps, StopAt);
            EXPECT_EQ(State(), Before);
        }
    }
}

// The counterpart: run to its end, each job tells every step and changes what a cancel
// leaves alone.
TEST_F(EditJobRuns, AnUncancelledJobTellsEachStepAndChangesTheState) {
    for (const TOperation& Operation : Operations) {
        SCOPED_TRACE(Operation.Name);
        Fresh();
        const TEditState Before = State();
        TStoppingJob Job(0);
        Operation.Run(Job);
        EXPECT_EQ(Job.Steps, 3);
        EXPECT_EQ(Job.Last.Index, 3);
        EXPECT_EQ(Job.Last.Total, 3);
        const TEditState After = State();
        EXPECT_NE(After, Before);
        // Nothing of the job's own is left beside the workspace or the targets.
        for (const auto& [Name, Content] : After.Temp)
            EXPECT_EQ(Name.find(".staged"), std::string::npos) << Name;
        for (const auto& [Name, Content] : After.Out)
            EXPECT_EQ(Name.find(".part-"), std::string::npos) << Name;
    }
}

TEST_F(EditJob, AnAddReplacesInPlaceAndAppendsInOrder) {
    Fresh();
    const auto Added = AddEntriesFromFiles(*Archive, {{Src("new1.txt"), "new1.txt"},
                                                      {Src("OLD.PCX"), "OLD.PCX"},
                                                      {Src("new2.txt"), "New1.TXT"}});
    ASSERT_EQ(Added.size(), 3u);
    EXPECT_EQ(Added[0], Added[2]); // one name in two letter cases: one entry, the last content
    EXPECT_EQ(Added[1], Archive->GetEntry(1));
    EXPECT_EQ(State().Entries,
              (std::vector<std::string>{
                  "keep.txt 3000 " + std::to_string(Archive->GetEntry(0)->PackedSize),
                  "old.pcx 700 " + std::to_string(Archive->GetEntry(1)->PackedSize), "gone.def 3 0",
                  "new1.txt 3 1"}));
    EXPECT_EQ(WorkspaceFile(*Archive, "old.pcx"), TBytes(700, 'r'));
    EXPECT_EQ(WorkspaceFile(*Archive, "new1.txt"), BytesOf("two"));
    EXPECT_EQ(Archive->ChangedEntries(), (std::vector<char>{0, 1, 0, 1}));
}

// An error half-way leaves things as a cancel does: every check comes first, the rest is
// undone.
TEST_F(EditJob, AnErrorHalfWayLeavesEverythingAsItWas) {
    struct TCase {
        const char* Name;
        std::function<void()> Prepare; // before the state is taken
        std::function<void()> Run;
    };
    const auto None = [] {};
    const std::vector<TCase> Cases{
        {"an add whose third source is missing", None,
         [this]() {
             AddEntriesFromFiles(*Archive, {{Src("new1.txt"), "new1.txt"},
                                            {Src("OLD.PCX"), "OLD.PCX"},
                                            {Src("missing.txt"), "missing.txt"},
                                            {Src("new2.txt"), "new2.txt"}});
         }},
        {"an add whose third name a LOD cannot hold", None,
         [this]() {
             AddEntriesFromFiles(*Archive, {{Src("new1.txt"), "new1.txt"},
                                            {Src("OLD.PCX"), "OLD.PCX"},
                                            {Src("new2.txt"), "name-far-too-long.txt"}});
         }},
        {"an add of a folder", None,
         [this]() {
             AddEntriesFromFiles(*Archive,
                                 {{Src("new1.txt"), "new1.txt"}, {Scratch / "src", "src.txt"}});
         }},
        {"a merge with a name a LOD cannot hold",
         [this]() {
             Scratch.Write("source.snd", BuildSnd({{"m1\0wav"s, BytesOf("m1")},
                                                   {"a-name-too-long-for-a-lod\0wav"s, {}}}));
         },
         [this]() { MergeArchive(*Archive, Scratch / "source.snd"); }},
        {"an extract whose second workspace file is gone",
         [this]() { std::filesystem::remove(Archive->WorkPath() + "old.pcx"); },
         [this]() { ExtractEntries(*Archive, AllEntries(), Out); }},
        {"an extract onto a folder of an entry's name",
         [this]() { std::filesystem::create_directories(Out + "gone.def"); },
         [this]() { ExtractEntries(*Archive, AllEntries(), Out); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Fresh();
        Case.Prepare();
        const TEditState Before = State();
        EXPECT_THROW(Case.Run(), Exception);
        EXPECT_EQ(State(), Before);
    }
}

// A delete moves files aside and back on a cancel, which moves their change times: the
// change record must still take them as unchanged, so that Make copies their stored bytes.
TEST_F(EditJob, ACancelledDeleteKeepsTheStoredBytesOfWhatItMovedBack) {
    Fresh();
    Archive->SaveToFile(ArchivePath("before.lod"));
    TStoppingJob Job(3);
    EXPECT_THROW(DeleteEntries(*Archive, AllEntries(), Job), EJobCancelled);
    Archive->SaveToFile(ArchivePath("after.lod"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("after.lod")), ReadFileBytes(ArchivePath("before.lod")));
    EXPECT_EQ(Archive->ChangedEntries(), (std::vector<char>{0, 0, 0}));
}

} // namespace
} // namespace varnholt::test

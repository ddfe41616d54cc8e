// SND archives: reading, writing, progress and the edge cases of names and sizes.
#include "ArchiveTestSupport.h"

#include "model/archives/SoundFile.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

using namespace std::string_literals;

class SoundFileTest : public ArchiveFixture {
protected:
    // Every test here that saves does so to the same name, "sounds.snd", so Make replaces the very
    // archive the entries were read from.
    std::unique_ptr<THMM3CustomArchive> LoadSnd(const TBytes& Bytes) {
        return Load(&THMM3SoundFile::Create, Bytes, "sounds.snd");
    }
};

// The directory is a 4-byte count and then 48 bytes an entry: a 40-byte name, the offset and the
// size. Loading must turn that into entries, one workspace file for each, and the info file beside
// the workspace folder.
TEST_F(SoundFileTest, ReadsEntriesIntoTheWorkspaceAndWritesTheInfoFile) {
    auto Archive =
        LoadSnd(BuildSnd({{"ABC.XYZ", BytesOf("first")}, {"readme.txt", BytesOf("2nd")}}));

    ASSERT_EQ(Archive->Count(), 2);
    const THMM3ArchiveEntry& First = *Archive->GetEntry(0);
    EXPECT_EQ(First.NameText(), "ABC.XYZ");
    // The record has no field for a packed size, so it stays 0 and Size alone tells the length.
    EXPECT_EQ(First.PackedSize, 0);
    EXPECT_EQ(First.Size, 5);
    // Data starts right after the directory: 4 + 2 * 48 = 100. The second entry follows the 5
    // bytes of "first", at 105.
    EXPECT_EQ(First.Offset, 4 + 2 * 48);
    EXPECT_EQ(Archive->GetEntry(1)->Offset, 4 + 2 * 48 + 5);

    EXPECT_EQ(Archive->StampName(), "46371.75");
    EXPECT_EQ(Archive->WorkPath(), TempRoot() + "46371.75/");
    // The folder takes the whole stamp, the info file only the part before the point.
    EXPECT_EQ(Archive->InfoFileName(), "46371.inf");
    EXPECT_EQ(WorkspaceFile(*Archive, "ABC.XYZ"), BytesOf("first"));
    EXPECT_EQ(WorkspaceFile(*Archive, "readme.txt"), BytesOf("2nd"));
    // The info file holds the stamp as a length and its characters: the number 8, then the 8 bytes
    // of "46371.75", with no terminator.
    TBytes Info;
    PutInt32(Info, 8);
    PutBytes(Info, "46371.75");
    EXPECT_EQ(ReadFileBytes(TempRoot() + "46371.inf"), Info);
}

TEST_F(SoundFileTest, NotifiesProgressInOrderSkippingEmptyEntriesWhichGetEmptyFiles) {
    TBytes Bytes = BuildSnd({{"a.wav", BytesOf("aa")}, {"b.wav", {}}, {"c.wav", BytesOf("c")}});
    auto Archive = LoadSnd(Bytes);
    using L = TProgressLog::TItem;
    // All headers are reported before any data. The position is the entry's place in the list, not
    // a count of files written: "c.wav" is still 3 of 3 in the data pass, though "b.wav" was
    // skipped there.
    EXPECT_EQ(Log.Items, (std::vector<L>{{"", psPreparing, 0, 0},
                                         {"a.wav", psReadHeader, 1, 3},
                                         {"b.wav", psReadHeader, 2, 3},
                                         {"c.wav", psReadHeader, 3, 3},
                                         {"a.wav", psReadData, 1, 3},
                                         {"c.wav", psReadData, 3, 3}}));
    // An empty file, so that Make keeps the entry as it was.
    EXPECT_EQ(WorkspaceFile(*Archive, "b.wav"), TBytes{});
    Archive->SaveToFile(ArchivePath("sounds.snd"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("sounds.snd")), Bytes);
}

TEST_F(SoundFileTest, MakeWritesContiguousDataThenTheDirectory) {
    // Stored out of order and with a gap; Make lays the data out in list order.
    TBytes Bytes;
    // The s suffix matters: as a plain C string the name would end at its inner NUL, and "wav"
    // would be lost.
    PutInt32(Bytes, 2);
    PutField(Bytes, "one\0wav"s, 40);
    PutInt32(Bytes, 4 + 96 + 10); // after a gap and after the second entry's data
    PutInt32(Bytes, 3);
    PutField(Bytes, "two\0wav"s, 40);
    PutInt32(Bytes, 4 + 96);
    PutInt32(Bytes, 4);
    // With the directory ending at 100, "TWO!" lies at 100, the gap at 104 and "ONE" at 110, which
    // are the offsets given above.
    PutBytes(Bytes, "TWO!"s + "gapgap"s + "ONE"s);
    auto Archive = LoadSnd(Bytes);
    // The edit is longer than the 4 bytes it replaces, so the size must come from the workspace
    // file and not from the record as read.
    WriteFileBytes(Archive->WorkPath() + "two.wav", BytesOf("edited"));
    // Drops what loading reported, so that the list below holds the save's steps alone.
    Log.Items.clear();

    Archive->SaveToFile(ArchivePath("sounds.snd"), Log.Job);

    TBytes Expected;
    PutInt32(Expected, 2);
    PutField(Expected, "one\0wav"s, 40);
    // The gap is gone: "ONE" moves from 110 to 100, and its 3 bytes put the second entry at 103,
    // although that one was stored first before.
    PutInt32(Expected, 100);
    PutInt32(Expected, 3);
    PutField(Expected, "two\0wav"s, 40);
    PutInt32(Expected, 103);
    PutInt32(Expected, 6);
    PutBytes(Expected, "ONEedited");
    EXPECT_EQ(ReadFileBytes(ArchivePath("sounds.snd")), Expected);
    // Saving also brings the entries in memory up to date, so they describe the archive just
    // written.
    EXPECT_EQ(Archive->GetEntry(1)->Size, 6);
    EXPECT_EQ(Archive->GetEntry(1)->Offset, 103);
    using L = TProgressLog::TItem;
    EXPECT_EQ(Log.Items, (std::vector<L>{{"one.wav", psWriteData, 1, 2},
                                         {"two.wav", psWriteData, 2, 2},
                                         {"one.wav", psWriteHeader, 1, 2},
                                         {"two.wav", psWriteHeader, 2, 2}}));
}

// In the stored field the first NUL stands for a dot and the next one ends the name. Field and
// Encoded can differ, as reading loses which dot was the NUL.
struct TNameCase {
    const char* Label;
    std::string Field;   // the 40-byte name field as stored
    std::string Name;    // the name as read
    std::string Encoded; // the field as Make encodes it from the entry's Name
};

class SoundNames : public ArchiveFixture, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(SoundNames, ReadAndWriteBack) {
    const TNameCase& Case = GetParam();
    TBytes Bytes;
    PutInt32(Bytes, 1);
    PutField(Bytes, Case.Field, 40);
    // With one entry the directory ends at 4 + 48 = 52, where the single data byte lies.
    PutInt32(Bytes, 52);
    PutInt32(Bytes, 1);
    PutBytes(Bytes, "x");
    auto Archive = Load(&THMM3SoundFile::Create, Bytes, "n.snd");
    EXPECT_EQ(Archive->GetEntry(0)->NameText(), Case.Name);
    // An entry that keeps its name keeps its field as it was.
    Archive->SaveToFile(ArchivePath("n.snd"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("n.snd")), Bytes);
    // Without the record as read (as after a rename), the field is encoded from Name.
    Archive->GetEntry(0)->KeepsRecord = false;
    Archive->SaveToFile(ArchivePath("n.snd"));
    const TBytes Written = ReadFileBytes(ArchivePath("n.snd"));
    // Skips the 4-byte count and takes the 40 bytes of the first name field.
    EXPECT_EQ(std::string(Written.begin() + 4, Written.begin() + 44), Case.Encoded);
}

// Encoding splits at the first dot: "A.B" NUL "XYZ" reads as "A.B.XYZ" and goes back as "A" NUL
// "B.XYZ". Bytes after the terminator are expected back even when the field is encoded anew, and a
// name that fills all 40 bytes has no terminator to rely on.
INSTANTIATE_TEST_SUITE_P(
    SoundFile, SoundNames,
    ::testing::Values(TNameCase{"Plain", "ABC\0XYZ"s + std::string(33, '\0'), "ABC.XYZ",
                                "ABC\0XYZ"s + std::string(33, '\0')},
                      TNameCase{"GarbageAfterTerminator", "ab\0wav\0junk!"s + std::string(28, 'q'),
                                "ab.wav", "ab\0wav\0junk!"s + std::string(28, 'q')},
                      TNameCase{"DotInBaseMovesTheSeparator", "A.B\0XYZ"s + std::string(33, '\0'),
                                "A.B.XYZ", "A\0B.XYZ"s + std::string(33, '\0')},
                      TNameCase{"FortyCharactersWithoutNul", std::string(40, 'N'),
                                std::string(40, 'N'), std::string(40, 'N')}),
    [](const auto& Info) { return std::string(Info.param.Label); });

struct TEmptyCase {
    const char* Label;
    TBytes Bytes;
    // Whether loading is expected to leave an info file.
    bool InfoFile;
};

class SoundEmpty : public ArchiveFixture, public ::testing::WithParamInterface<TEmptyCase> {};

TEST_P(SoundEmpty, LoadsNoEntriesAndMakeWritesACountOfZero) {
    auto Archive = Load(&THMM3SoundFile::Create, GetParam().Bytes, "e.snd");
    EXPECT_EQ(Archive->Count(), 0);
    EXPECT_EQ(PathExists(TempRoot() + Archive->InfoFileName()), GetParam().InfoFile);
    EXPECT_TRUE(FolderNames(Archive->WorkPath()).empty());
    Archive->SaveToFile(ArchivePath("e.snd"));
    // With no entries the archive is the 4-byte count alone.
    EXPECT_EQ(ReadFileBytes(ArchivePath("e.snd")), TBytes(4, 0));
}

INSTANTIATE_TEST_SUITE_P(SoundFile, SoundEmpty,
                         ::testing::Values(TEmptyCase{"CountZero", {0, 0, 0, 0}, true}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

// The record claims 8 bytes at 52 but the file ends after 3. Loading goes on, and the workspace
// file gets the full claimed size, with five zeros after "abc".
TEST_F(SoundFileTest, DataBeyondTheEndIsFilledWithZeros) {
    TBytes Bytes;
    PutInt32(Bytes, 1);
    PutField(Bytes, "cut\0wav"s, 40);
    PutInt32(Bytes, 52);
    PutInt32(Bytes, 8);
    PutBytes(Bytes, "abc");
    auto Archive = LoadSnd(Bytes);
    EXPECT_EQ(WorkspaceFile(*Archive, "cut.wav"), (TBytes{'a', 'b', 'c', 0, 0, 0, 0, 0}));
}

// The one workspace file of a name that two entries share shows the later one's data; the
// earlier one's stays in the archive, and Make copies it from there as it is.
TEST_F(SoundFileTest, DuplicateNamesKeepTheirOwnData) {
    const TBytes Original = BuildSnd({{"same.wav", BytesOf("one")}, {"same.wav", BytesOf("two!")}});
    auto Archive = LoadSnd(Original);
    EXPECT_EQ(WorkspaceFile(*Archive, "same.wav"), BytesOf("two!"));
    EXPECT_TRUE(Archive->InArchiveOnly(*Archive->GetEntry(0)));
    // An empty path tells that no workspace file belongs to this entry, although one of its name
    // exists.
    EXPECT_EQ(Archive->WorkspaceFileOf(*Archive->GetEntry(0)), "");
    EXPECT_FALSE(Archive->InArchiveOnly(*Archive->GetEntry(1)));
    // The shared file differs from the first entry's data, which must not count as an edit of it.
    EXPECT_FALSE(Archive->HasChanges());
    Archive->SaveToFile(ArchivePath("sounds.snd"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("sounds.snd")), Original);
    // Still so from the archive that Make wrote; an edit of the file is the later one's.
    WriteFileBytes(Archive->WorkPath() + "same.wav", BytesOf("TWO"));
    // One flag for each entry, in list order.
    EXPECT_EQ(Archive->ChangedEntries(), (std::vector<char>{0, 1}));
    Archive->SaveToFile(ArchivePath("sounds.snd"));
    const TBytes Written = ReadFileBytes(ArchivePath("sounds.snd"));
    // The data ends the file, so the last 6 bytes are both entries: "one" copied from the archive,
    // then the edited "TWO".
    EXPECT_EQ(TBytes(Written.end() - 6, Written.end()), BytesOf("oneTWO"));
    // Written over by another program: the earlier entry's data is nowhere to copy from.
    WriteFileBytes(ArchivePath("sounds.snd"), Original);
    // Original has the same "one" at the same offset, 100, yet Make must refuse: what counts is
    // that the file changed since it was read, not what those bytes are now.
    try {
        Archive->SaveToFile(ArchivePath("sounds.snd"));
        FAIL() << "made without the earlier entry's data";
    } catch (const EFOpenError& Error) {
        EXPECT_STREQ(Error.what(), "Cannot copy the entry \"same.wav\": its content is not in "
                                   "the workspace, and the archive it was read from is gone or "
                                   "has changed since.");
    }
    EXPECT_EQ(ReadFileBytes(ArchivePath("sounds.snd")), Original);
}

TEST_F(SoundFileTest, MakeStopsAtAnEntryWithoutWorkspaceFileAndKeepsTheOldArchive) {
    const TBytes Original = BuildSnd({{"a.wav", BytesOf("aa")}, {"gone.wav", BytesOf("g")}});
    auto Archive = LoadSnd(Original);
    // Has to succeed, or the save below would meet no fault at all.
    ASSERT_TRUE(DeleteFile(Archive->WorkPath() + "gone.wav"));
    try {
        Archive->SaveToFile(ArchivePath("sounds.snd"));
        FAIL() << "Make succeeded without the workspace file";
    } catch (const EFOpenError& Error) {
        EXPECT_STREQ(Error.what(), ("Cannot open file \"" + Archive->WorkPath() +
                                    "gone.wav\". No such file or directory")
                                       .c_str());
    }
    EXPECT_EQ(ReadFileBytes(ArchivePath("sounds.snd")), Original);
    // Only the workspace root and the archive remain, so the failed save left no temporary beside
    // them.
    EXPECT_EQ(FolderNames(Scratch.Path()), (std::vector<std::string>{"Temp", "sounds.snd"}));
}

} // namespace
} // namespace varnholt::test

// hiscore.dat: record layout, loads of any length, byte-exact round trips, the setters'
// limits, and saves that fail without harming the file.
#include "PCXTestImages.h"
#include "TestFiles.h"

#include "model/datafiles/HiScoreFile.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sys/file.h>

namespace varnholt::test {
namespace {

TBytes CountingBytes(size_t Size) {
    TBytes Bytes(Size);
    std::iota(Bytes.begin(), Bytes.end(), uint8_t{1}); // no zero before byte 255
    return Bytes;
}

bool AllZero(const THHM3HiScoreRecord& Rec) {
    const auto* P = reinterpret_cast<const uint8_t*>(&Rec);
    return std::all_of(P, P + sizeof Rec, [](uint8_t B) { return B == 0; });
}

TBytes SavedBytes(THHM3HiScoreFile& File) {
    TMemoryStream Stream;
    File.SaveToStream(Stream);
    return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

class HiScoreFileTest : public ::testing::Test {
protected:
    TScratchFolder Folder;
    std::string Name = Folder / "hiscore.dat";
    THHM3HiScoreFile File;
};

TEST_F(HiScoreFileTest, NewAndZeroLengthFilesHold22ZeroRecords) {
    for (int i = 0; i < File.RecordCount(); ++i)
        EXPECT_TRUE(AllZero(File.Company[i]) && AllZero(File.Standart[i]));
    WriteFileBytes(Name, CountingBytes(2200));
    File.LoadFromFile(Name);
    WriteFileBytes(Name, {});
    File.LoadFromFile(Name);
    EXPECT_EQ(File.RecordCount(), 11);
    for (int i = 0; i < File.RecordCount(); ++i) {
        THHM3HiScoreRecord Company, Standart;
        File.GetCompanyRecord(i, Company);
        File.GetStandartRecord(i, Standart);
        EXPECT_TRUE(AllZero(Company) && AllZero(Standart)) << i;
    }
}

TEST_F(HiScoreFileTest, A1150ByteFileFillsCompanyAndCutsStandartRecordZeroInItsMap) {
    const TBytes Bytes = CountingBytes(1150);
    WriteFileBytes(Name, Bytes);
    File.LoadFromFile(Name);
    EXPECT_EQ(0, std::memcmp(File.Company.data(), Bytes.data(), 1100));
    const THHM3HiScoreRecord& First = File.Standart[0];
    EXPECT_EQ(0, std::memcmp(First.Player.data(), Bytes.data() + 1100, 41));
    EXPECT_EQ(0, std::memcmp(First.Map.data(), Bytes.data() + 1141, 9));
    EXPECT_TRUE(std::all_of(First.Map.begin() + 9, First.Map.end(), [](char C) { return C == 0; }));
    EXPECT_EQ(First.HiScore + First.Days + First.Heroes + First.Reserved, 0u);
    for (int i = 1; i < 11; ++i)
        EXPECT_TRUE(AllZero(File.Standart[i])) << i;
}

TEST_F(HiScoreFileTest, SavingALoadedFileWritesTheSameBytesAndDropsWhatFollows2200) {
    const TBytes Original = CountingBytes(2200);
    TBytes Longer = Original;
    Longer.insert(Longer.end(), {9, 9, 9});
    for (const TBytes& Content : {Original, Longer}) {
        WriteFileBytes(Name, Content);
        File.LoadFromFile(Name);
        File.SaveToFile(Name);
        EXPECT_EQ(ReadFileBytes(Name), Original);
    }
}

TEST_F(HiScoreFileTest, SetterWritesEachFieldAtItsOffsetInTheFile) {
    File.Standart[3].Reserved = 0xA1B2C3D4;
    File.SetStandartRecord(3, "Anna", "Steadwick", 7, 1234, 5);
    const TBytes Bytes = SavedBytes(File);
    ASSERT_EQ(Bytes.size(), 2200u);
    const size_t At = 1100 + 3 * 100;
    EXPECT_EQ(std::string(Bytes.begin() + At, Bytes.begin() + At + 5), std::string("Anna\0", 5));
    EXPECT_EQ(std::string(Bytes.begin() + At + 41, Bytes.begin() + At + 50), "Steadwick");
    EXPECT_EQ(Int32At(Bytes, At + 84), 1234); // HiScore
    EXPECT_EQ(Int32At(Bytes, At + 88), 7);    // Days
    EXPECT_EQ(Int32At(Bytes, At + 92), 5);    // Heroes
    EXPECT_EQ(static_cast<uint32_t>(Int32At(Bytes, At + 96)), 0xA1B2C3D4u);
    EXPECT_TRUE(std::all_of(Bytes.begin(), Bytes.begin() + At, [](uint8_t B) { return B == 0; }));
}

TEST_F(HiScoreFileTest, HiScoreIsLimitedTo32767AsAnUnsignedNumber) {
    const struct {
        uint32_t Given, Stored;
    } Cases[] = {{32768, 32767},       {32767, 32767},       {0, 0},
                 {4294967295u, 32767}, {0x80000000u, 32767}, {100, 100}};
    for (const auto& Case : Cases) {
        File.SetCompanyRecord(0, "", "", 0, Case.Given, 0);
        EXPECT_EQ(File.Company[0].HiScore, Case.Stored) << Case.Given;
    }
}

TEST_F(HiScoreFileTest, DaysAndHeroesKeepAny32BitValue) {
    File.SetCompanyRecord(10, "p", "m", -1, 1, INT32_MIN);
    EXPECT_EQ(File.Company[10].Days, 4294967295u);
    EXPECT_EQ(File.Company[10].Heroes, 0x80000000u);
}

TEST_F(HiScoreFileTest, NamesAreCutToTheirFieldsAndReadUpToTheirFirstZero) {
    const std::string P41(41, 'p'), P45 = std::string(41, 'q') + "rstu", M50(50, 'm');
    File.SetCompanyRecord(1, P41, "Map", 0, 0, 0);
    EXPECT_EQ(File.Company[1].PlayerName(), P41); // no terminating zero, read whole
    EXPECT_EQ(File.Company[1].MapName(), "Map");
    File.SetCompanyRecord(1, P45, M50, 0, 0, 0);
    EXPECT_EQ(File.Company[1].PlayerName(), P45.substr(0, 41));
    EXPECT_EQ(File.Company[1].MapName(), M50.substr(0, 43));
    File.SetCompanyRecord(1, "ab", "cd", 0, 0, 0); // a shorter name leaves no trace of the old
    EXPECT_TRUE(std::all_of(File.Company[1].Player.begin() + 2, File.Company[1].Player.end(),
                            [](char C) { return C == 0; }));
    File.Company[1].Map[1] = 0;
    File.Company[1].Map[2] = 'x';
    EXPECT_EQ(File.Company[1].MapName(), "c");
}

TEST_F(HiScoreFileTest, AnIndexOutsideTheTableIsRefused) {
    THHM3HiScoreRecord Rec;
    for (int Index : {-1, 11}) {
        EXPECT_THROW(File.GetCompanyRecord(Index, Rec), EListError);
        EXPECT_THROW(File.SetStandartRecord(Index, "", "", 0, 0, 0), EListError);
    }
}

TEST_F(HiScoreFileTest, AFileThatCannotBeOpenedRaisesAndKeepsTheContent) {
    File.SetCompanyRecord(0, "kept", "", 0, 0, 0);
    try {
        File.LoadFromFile(Folder / "missing.dat");
        FAIL() << "no error";
    } catch (const EFOpenError& Error) {
        EXPECT_NE(std::string(Error.what()).find("Cannot open file \"" + Folder / "missing.dat"),
                  std::string::npos);
    }
    EXPECT_EQ(File.Company[0].PlayerName(), "kept");
}

// Both data objects save through a temporary file: a save that fails leaves the old file.
TEST_F(HiScoreFileTest, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    const TBytes Old = CountingBytes(2200);
    WriteFileBytes(Name, Old);
    File.SetCompanyRecord(0, "new", "", 0, 0, 0);
    {
        TFileStream Holder(Name, TFileMode::fmOpenReadExclusive); // another user of the file
        EXPECT_THROW(File.SaveToFile(Name), EFCreateError);
    }
    EXPECT_THROW(File.SaveToFile(Folder / "no/such/folder/hiscore.dat"), EFCreateError);
    EXPECT_EQ(ReadFileBytes(Name), Old);
    EXPECT_EQ(FolderNames(Folder.Path()), std::vector<std::string>{"hiscore.dat"});
    EXPECT_EQ(File.Company[0].PlayerName(), "new");

    TShortStream Full(1500);
    EXPECT_THROW(File.SaveToStream(Full), EWriteError);
}

} // namespace
} // namespace varnholt::test

// varnholt-cli's image and high-score commands, run as a separate process.
#include "BmpTestImages.h"
#include "ChildProcess.h"
#include "PCXTestImages.h"
#include "TestFiles.h"

#include "model/HiScoreFile.h"
#include "imaging/BmpFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace varnholt::test {
namespace {

class CliImageTest : public ::testing::Test {
protected:
    TScratchFolder Folder;

    TChildEnd Run(const std::vector<std::string>& Args) {
        LastRun = RunProgram(VARNHOLT_CLI, Args);
        return LastRun;
    }
    // What the last run wrote to standard error.
    const std::string& Errors() const { return LastRun.Err; }
    TChildEnd LastRun;
    std::string Put(const std::string& Name, const TBytes& Bytes) {
        WriteFileBytes(Folder / Name, Bytes);
        return Folder / Name;
    }
};

TEST_F(CliImageTest, PcxInfoPrintsTheStatusText) {
    const struct {
        const char* Name;
        TBytes Content;
        const char* Text;
    } Cases[] = {
        {"eight.pcx", PCX8(320, 200, TBytes(64000, 1), RampPalette()), "320x200 8 bits\n"},
        {"rgb.pcx", PCX24(3, 1, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), "3x1 24 bits\n"},
        {"invalid.pcx", TBytes(40, 1), "0x0 unknown pixel format\n"},
    };
    for (const auto& Case : Cases) {
        const TChildEnd R = Run({"pcx-info", Put(Case.Name, Case.Content)});
        EXPECT_EQ(R.Exit, 0) << Case.Name;
        EXPECT_EQ(R.Out, Case.Text);
    }
    EXPECT_EQ(Run({"pcx-info", Folder / "missing.pcx"}).Out, "0x0 unknown pixel format\n");
}

TEST_F(CliImageTest, PcxToBmpWritesTheExportOrFailsWithoutOutput) {
    for (const TBytes& File : {PCX8(3, 2, {1, 2, 3, 4, 5, 6}, RampPalette()),
                               PCX24(2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}})}) {
        THMM3PCXImage Image;
        LoadImage(Image, File);
        ASSERT_EQ(Run({"pcx-to-bmp", Put("in.pcx", File), Folder / "out.bmp"}).Exit, 0);
        EXPECT_EQ(ReadFileBytes(Folder / "out.bmp"), BitmapBytes(Image));
    }
    for (const std::string& In : {Put("bad.pcx", TBytes(20, 0)), Folder / "missing.pcx"}) {
        const TChildEnd R = Run({"pcx-to-bmp", In, Folder / "none.bmp"});
        EXPECT_EQ(R.Exit, 1);
        EXPECT_FALSE(Errors().empty());
        EXPECT_FALSE(PathExists(Folder / "none.bmp"));
    }
}

TEST_F(CliImageTest, BmpToPcxTakesBackWhatPcxToBmpWrote) {
    for (const TBytes& File :
         {PCX8(5, 3, TBytes(15, 200), RampPalette()), PCX24(1, 2, {{10, 20, 30}, {40, 50, 60}})}) {
        ASSERT_EQ(Run({"pcx-to-bmp", Put("in.pcx", File), Folder / "mid.bmp"}).Exit, 0);
        ASSERT_EQ(Run({"bmp-to-pcx", Folder / "mid.bmp", Folder / "out.pcx"}).Exit, 0);
        EXPECT_EQ(ReadFileBytes(Folder / "out.pcx"), File);
    }
}

TEST_F(CliImageTest, BmpToPcxFailsOnWhatIsNoBitmapAndLeavesTheOutputAlone) {
    const TBytes Old = PCX24(1, 1, {{1, 2, 3}});
    const std::string Out = Put("out.pcx", Old);
    TBytes EmptyBmp = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40};
    EmptyBmp.resize(54, 0);
    // A 2 x 2 picture at 24 bits is 70 bytes; cut to 60 or 62 it lacks half its pixels.
    TBytes CutShort = Bmp(24, 2, 2, {}, [](int x, int y) { return 0x405060u * (x + y + 1); });
    CutShort.resize(62);
    for (const std::string& In :
         {Put("text.bmp", BytesOf("not a bitmap at all, just some text")), Put("in.pcx", Old),
          Put("empty.bmp", EmptyBmp), Folder / "missing.bmp", Put("cut62.bmp", CutShort),
          Put("cut60.bmp", TBytes(CutShort.begin(), CutShort.begin() + 60))}) {
        const TChildEnd R = Run({"bmp-to-pcx", In, Out});
        EXPECT_EQ(R.Exit, 1) << In;
        EXPECT_FALSE(Errors().empty());
        EXPECT_EQ(ReadFileBytes(Out), Old) << In;
    }
    EXPECT_EQ(Errors(), std::string(kBitmapCutShortText) + "\n");
    const std::vector<std::string> Left = {"cut60.bmp", "cut62.bmp", "empty.bmp",
                                           "in.pcx",    "out.pcx",   "text.bmp"};
    EXPECT_EQ(FolderNames(Folder.Path()), Left); // no temporary left behind
    // Nor is an output made where none was.
    EXPECT_EQ(Run({"bmp-to-pcx", Folder / "cut60.bmp", Folder / "new.pcx"}).Exit, 1);
    EXPECT_FALSE(PathExists(Folder / "new.pcx"));
}

// Under valgrind's memcheck, every byte that the import writes must be defined: a pixel
// that the bitmap does not give would show as an uninitialised byte passed to write().
TEST_F(CliImageTest, BmpToPcxWritesNoUndefinedByte) {
#ifndef VARNHOLT_MEMCHECK
    GTEST_SKIP() << "valgrind is not installed, or the build uses AddressSanitizer";
#else
    constexpr int kMemcheckFound = 99;
    TBytes Whole = Bmp(24, 2, 2, {}, [](int x, int y) { return 0x405060u * (x + y + 1); });
    const struct {
        const char* Name;
        TBytes File;
        int Exit;
    } Cases[] = {
        {"whole.bmp", Whole, 0},
        {"cut.bmp", TBytes(Whole.begin(), Whole.begin() + 62), 1},
        // Run-length codes that skip the rest of the bottom row and part of the top one.
        {"skips.bmp", RleBmp(8, 4, 2, {0xFF0000, 0x00FF00}, {2, 1, 0, 0, 0, 2, 2, 0, 1, 1, 0, 1}),
         0},
    };
    for (const auto& Case : Cases) {
        const std::string Out = Folder / (std::string(Case.Name) + ".pcx");
        const TChildEnd R = RunProgram(
            VARNHOLT_MEMCHECK,
            {"--tool=memcheck", "-q", "--error-exitcode=" + std::to_string(kMemcheckFound),
             VARNHOLT_CLI, "bmp-to-pcx", Put(Case.Name, Case.File), Out});
        EXPECT_EQ(R.Exit, Case.Exit) << Case.Name << "\n" << R.Err;
        EXPECT_EQ(PathExists(Out), Case.Exit == 0) << Case.Name;
    }
#endif
}

TEST_F(CliImageTest, PcxConvertSwitchesThePixelFormat) {
    const TPCXPalette Ramp = RampPalette();
    ASSERT_EQ(Run({"pcx-convert", Put("in.pcx", PCX8(2, 1, {3, 3}, Ramp)), Folder / "24.pcx"}).Exit,
              0);
    EXPECT_EQ(ReadFileBytes(Folder / "24.pcx"), PCX24(2, 1, {Ramp[3], Ramp[3]}));
    ASSERT_EQ(Run({"pcx-convert", Folder / "24.pcx", Folder / "8.pcx"}).Exit, 0);
    TPCXPalette One{};
    One[0] = Ramp[3];
    EXPECT_EQ(ReadFileBytes(Folder / "8.pcx"), PCX8(2, 1, {0, 0}, One));
    EXPECT_EQ(Run({"pcx-convert", Put("bad.pcx", {1, 2}), Folder / "no.pcx"}).Exit, 1);
    EXPECT_FALSE(PathExists(Folder / "no.pcx"));
}

class CliHiScoreTest : public CliImageTest {
protected:
    std::string Name = Folder / "hiscore.dat";

    void SetUp() override {
        THHM3HiScoreFile File;
        File.SetCompanyRecord(0, "Gelu", "Dragon Orb", 120, 999, 3);
        File.Company[0].Reserved = 4000000000u;
        File.Company[1].Days = 4294967295u;
        File.SetStandartRecord(10, "Catherine", std::string("Erathia\0Lost", 12), 1, 2, 3);
        File.SaveToFile(Name);
    }
    THHM3HiScoreRecord Record(bool Company, int Index) {
        THHM3HiScoreFile File;
        File.LoadFromFile(Name);
        return Company ? File.Company[Index] : File.Standart[Index];
    }
};

TEST_F(CliHiScoreTest, HiScoreListsBothTablesAsTheGridShowsThem) {
    const TChildEnd R = Run({"hiscore", Name});
    ASSERT_EQ(R.Exit, 0);
    std::vector<std::string> Lines;
    std::istringstream In(R.Out);
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);
    ASSERT_EQ(Lines.size(), 22u);
    EXPECT_EQ(Lines[0], "Company\t0\tGelu\tDragon Orb\t120\t999\t3\t4000000000");
    EXPECT_EQ(Lines[1], "Company\t1\t\t\t4294967295\t0\t0\t0");
    EXPECT_EQ(Lines[10], "Company\t10\t\t\t0\t0\t0\t0");
    EXPECT_EQ(Lines[11], "Standart\t0\t\t\t0\t0\t0\t0");
    EXPECT_EQ(Lines[21], "Standart\t10\tCatherine\tErathia\t1\t2\t3\t0");
    EXPECT_EQ(Run({"hiscore", Folder / "missing.dat"}).Exit, 1);
    EXPECT_NE(Errors().find("Cannot open file"), std::string::npos);
}

TEST_F(CliHiScoreTest, HiScoreEscapesNamesSoThatOneRecordIsOneLine) {
    THHM3HiScoreFile File;
    File.SetCompanyRecord(2, "Line\nBreak\\", "Tab\tMap\x7f\xe9", 1, 2, 3);
    File.SaveToFile(Name);
    const TChildEnd R = Run({"hiscore", Name});
    ASSERT_EQ(R.Exit, 0);
    EXPECT_EQ(std::count(R.Out.begin(), R.Out.end(), '\n'), 22);
    EXPECT_NE(R.Out.find("\nCompany\t2\tLine\\x0aBreak\\\\\tTab\\x09Map\\x7f\xe9\t1\t2\t3\t0\n"),
              std::string::npos)
        << R.Out;
}

TEST_F(CliHiScoreTest, HiScoreSetConvertsNumbersAsTheGridDoes) {
    const struct {
        const char *Days, *Score, *Heroes;
        uint32_t StoredDays, StoredScore, StoredHeroes;
    } Cases[] = {
        {"5", "32768", "7", 5, 32767, 7},
        {"-1", "-5", " -1", 4294967295u, 32767, 4294967295u},
        {"", "32767", "abc", 120, 32767, 3},    // no number: the stored value stays
        {"4294967295", "0", "$1F", 120, 0, 31}, // beyond 32 bits signed: stays
        {"0x10", "x7FFF", "+2147483647", 16, 32767, 2147483647u},
    };
    for (const auto& Case : Cases) {
        SetUp();
        const TChildEnd R = Run(
            {"hiscore-set", Name, "Company", "0", "P", "M", Case.Days, Case.Score, Case.Heroes});
        ASSERT_EQ(R.Exit, 0) << Errors();
        const THHM3HiScoreRecord Rec = Record(true, 0);
        EXPECT_EQ(Rec.Days, Case.StoredDays) << Case.Days;
        EXPECT_EQ(Rec.HiScore, Case.StoredScore) << Case.Score;
        EXPECT_EQ(Rec.Heroes, Case.StoredHeroes) << Case.Heroes;
        EXPECT_EQ(Rec.Reserved, 4000000000u);
    }
}

TEST_F(CliHiScoreTest, HiScoreSetCutsNamesAndTouchesOnlyItsRecord) {
    const TBytes Before = ReadFileBytes(Name);
    ASSERT_EQ(Run({"hiscore-set", Name, "Standart", "4", std::string(50, 'p'), std::string(50, 'm'),
                   "1", "2", "3"})
                  .Exit,
              0);
    const THHM3HiScoreRecord Rec = Record(false, 4);
    EXPECT_EQ(Rec.PlayerName(), std::string(41, 'p'));
    EXPECT_EQ(Rec.MapName(), std::string(43, 'm'));
    TBytes After = ReadFileBytes(Name);
    ASSERT_EQ(After.size(), 2200u);
    std::fill(After.begin() + 1500, After.begin() + 1600, 0);
    EXPECT_EQ(After, Before);
}

TEST_F(CliHiScoreTest, HiScoreSetRefusesBadArgumentsAndMissingFiles) {
    const TBytes Before = ReadFileBytes(Name);
    const std::vector<std::string> Usage[] = {
        {"hiscore-set", Name, "Campaign", "0", "p", "m", "1", "2", "3"},
        {"hiscore-set", Name, "Company", "11", "p", "m", "1", "2", "3"},
        {"hiscore-set", Name, "Company", "-1", "p", "m", "1", "2", "3"},
        {"hiscore-set", Name, "Company", "one", "p", "m", "1", "2", "3"},
        {"hiscore-set", Name, "Company", "0", "p", "m", "1", "2"},
    };
    for (const auto& Args : Usage)
        EXPECT_EQ(Run(Args).Exit, 2) << Args[2] << " " << Args[3];
    EXPECT_EQ(ReadFileBytes(Name), Before);
    EXPECT_EQ(
        Run({"hiscore-set", Folder / "missing.dat", "Company", "0", "p", "m", "1", "2", "3"}).Exit,
        1);
    EXPECT_FALSE(PathExists(Folder / "missing.dat"));
}

} // namespace
} // namespace varnholt::test

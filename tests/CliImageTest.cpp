// varnholt-cli's image and high-score commands, run as a separate process.
#include "BmpTestImages.h"
#include "ChildProcess.h"
#include "PCXTestImages.h"
#include "PngTestImages.h"
#include "TestFiles.h"

#include "imaging/PngFile.h"
#include "model/datafiles/HiScoreFile.h"
#include "model/images/BmpFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace varnholt::test {
namespace {

// Runs the command-line program as a child process on files in a scratch folder and checks its
// exit code, its output streams and the bytes it leaves on disk. A test stores input with Put,
// passes the returned path to Run, and compares the result with images built in memory by the test
// helpers. Run keeps its result in LastRun, which Errors reads, so Errors speaks of the latest Run
// alone. The derived high-score fixture adds a seeded score file that its tests list, edit and
// reload. Failing commands are also checked for leaving existing output untouched and creating
// none.
class CliImageTest : public ::testing::Test {
protected:
    TScratchFolder Folder;

    TChildEnd Run(const std::vector<std::string>& Args) {
        // Each call replaces LastRun, so read Errors() before the next Run if its text matters. A
        // child started directly through RunProgram does not change it.
        LastRun = RunProgram(VARNHOLT_CLI, Args);
        return LastRun;
    }
    // What the last run wrote to standard error.
    const std::string& Errors() const { return LastRun.Err; }
    TChildEnd LastRun;
    // Returns the full path so that a call can stand directly in an argument list. Tests reuse
    // names such as in.pcx, and the later content is then what the next command reads.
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
    // A missing file gives the same text as an unreadable one, so this output alone cannot tell
    // the two apart.
    EXPECT_EQ(Run({"pcx-info", Folder / "missing.pcx"}).Out, "0x0 unknown pixel format\n");
}

TEST_F(CliImageTest, PcxToBmpWritesTheExportOrFailsWithoutOutput) {
    for (const TBytes& File : {PCX8(3, 2, {1, 2, 3, 4, 5, 6}, RampPalette()),
                               PCX24(2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}})}) {
        // The expected bitmap is made in this process from the same bytes, so the test ties the
        // command to the library's export and not to a stored file.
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
    // The widths are chosen so that bitmap rows need padding to a multiple of four bytes: 5 pixels
    // at 8 bits take 8 bytes, and 1 pixel at 24 bits takes 4. The padding must be gone again for
    // the files to match byte for byte.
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
    // These fifteen bytes give the signature, a file size of 54, a pixel offset of 54 and the low
    // byte of a header size of 40. The resize below fills the rest with zeros, so the headers are
    // whole but width, height and bit depth are all 0.
    TBytes EmptyBmp = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40};
    EmptyBmp.resize(54, 0);
    // A 2 x 2 picture at 24 bits is 70 bytes; cut to 60 or 62 it lacks half its pixels.
    TBytes CutShort = Bmp(24, 2, 2, {}, [](int x, int y) { return 0x405060u * (x + y + 1); });
    // The headers take 54 bytes and each row 8, that is 6 for two pixels and 2 of padding. 62
    // bytes therefore end exactly after the first stored row, while 60 also lose that row's
    // padding.
    CutShort.resize(62);
    // The whole list, with its Put calls, is built before the first run. Keep cut60.bmp last,
    // because the check of the exact message after the loop reads the errors of the last run.
    for (const std::string& In :
         {Put("text.bmp", BytesOf("not a bitmap at all, just some text")), Put("in.pcx", Old),
          Put("empty.bmp", EmptyBmp), Folder / "missing.bmp", Put("cut62.bmp", CutShort),
          Put("cut60.bmp", TBytes(CutShort.begin(), CutShort.begin() + 60))}) {
        const TChildEnd R = Run({"bmp-to-pcx", In, Out});
        EXPECT_EQ(R.Exit, 1) << In;
        EXPECT_FALSE(Errors().empty());
        // Out held a valid picture beforehand, so a command that emptied or replaced it before
        // finding the input bad would be caught here.
        EXPECT_EQ(ReadFileBytes(Out), Old) << In;
    }
    EXPECT_EQ(Errors(), std::string(kBitmapCutShortText) + "\n");
    // The comparison depends on order as well as content. There is no missing.bmp because that
    // path was only named and never written.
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
    // Valgrind exits with this code when it has found an error and otherwise passes on the
    // program's own code. It must differ from the 0 and 1 expected below, or a finding could pass
    // for a normal result.
    constexpr int kMemcheckFound = 99;
    TBytes Whole = Bmp(24, 2, 2, {}, [](int x, int y) { return 0x405060u * (x + y + 1); });
    // In skips.bmp the codes read: 2 1 sets two pixels, 0 0 ends the bottom row, 0 2 2 0 moves two
    // pixels right, 1 1 sets one pixel, and 0 1 ends the picture. In a row of four this leaves
    // pixels 2 and 3 of the bottom row and 0, 1 and 3 of the top row without a value, and the
    // import must still define them.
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
        // Each case has an output name of its own, so a file from an earlier case cannot satisfy
        // or spoil the check for existence.
        const std::string Out = Folder / (std::string(Case.Name) + ".pcx");
        const TChildEnd R = RunProgram(
            VARNHOLT_MEMCHECK,
            {"--tool=memcheck", "-q", "--error-exitcode=" + std::to_string(kMemcheckFound),
             VARNHOLT_CLI, "bmp-to-pcx", Put(Case.Name, Case.File), Out});
        // One comparison covers both questions: 99 here means that memcheck complained, and any
        // other mismatch means that the command itself ended differently. R.Err then holds the
        // report.
        EXPECT_EQ(R.Exit, Case.Exit) << Case.Name << "\n" << R.Err;
        EXPECT_EQ(PathExists(Out), Case.Exit == 0) << Case.Name;
    }
#endif
}

// The way back does not restore the first file. Both pixels start with index 3, become the colour
// Ramp[3], and return as index 0, because the 8-bit palette is built anew from the colours in the
// picture.
TEST_F(CliImageTest, PcxConvertSwitchesThePixelFormat) {
    const TPCXPalette Ramp = RampPalette();
    ASSERT_EQ(Run({"pcx-convert", Put("in.pcx", PCX8(2, 1, {3, 3}, Ramp)), Folder / "24.pcx"}).Exit,
              0);
    EXPECT_EQ(ReadFileBytes(Folder / "24.pcx"), PCX24(2, 1, {Ramp[3], Ramp[3]}));
    ASSERT_EQ(Run({"pcx-convert", Folder / "24.pcx", Folder / "8.pcx"}).Exit, 0);
    // Value-initialised, so the 255 entries after the first are black, as the converted file must
    // have them.
    TPCXPalette One{};
    One[0] = Ramp[3];
    EXPECT_EQ(ReadFileBytes(Folder / "8.pcx"), PCX8(2, 1, {0, 0}, One));
    EXPECT_EQ(Run({"pcx-convert", Put("bad.pcx", {1, 2}), Folder / "no.pcx"}).Exit, 1);
    EXPECT_FALSE(PathExists(Folder / "no.pcx"));
}

TEST_F(CliImageTest, PcxToPngWritesAnIndexedOrAnRgbPngOrFailsWithoutOutput) {
    const TPCXPalette Ramp = RampPalette();
    const TBytes Indices = {0, 255, 7, 7, 128, 1};
    ASSERT_EQ(Run({"pcx-to-png", Put("in.pcx", PCX8(3, 2, Indices, Ramp)), Folder / "8.png"}).Exit,
              0);
    const TBytes Indexed = ReadFileBytes(Folder / "8.png");
    // The header must be the first chunk. Its last two numbers are the bit depth, 8, and the PNG
    // colour type, 3 for indexed pixels; the 24-bit picture further down must give type 2, plain
    // RGB.
    EXPECT_EQ(PngChunks(Indexed).front().second, PngIhdr(3, 2, 8, 3));
    // PLTE holds red, green and blue bytes in turn, 256 * 3 = 768 of them. Viewing the palette as
    // raw bytes relies on TPCXColor being exactly three bytes in that order.
    const auto* P = reinterpret_cast<const uint8_t*>(Ramp.data());
    EXPECT_EQ(PngChunkData(Indexed, "PLTE"), TBytes(P, P + 768));
    EXPECT_EQ(PngPixelBytes(Indexed, 3, 2, 1), Indices);

    const TBytes Rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7};
    ASSERT_EQ(Run({"pcx-to-png", Put("in.pcx", PCX24(2, 2, Rgb)), Folder / "24.png"}).Exit, 0);
    const TBytes Colour = ReadFileBytes(Folder / "24.png");
    EXPECT_EQ(PngChunks(Colour).front().second, PngIhdr(2, 2, 8, 2));
    EXPECT_TRUE(PngChunkData(Colour, "PLTE").empty());
    EXPECT_EQ(PngPixelBytes(Colour, 2, 2, 3), Rgb);

    for (const std::string& In : {Put("bad.pcx", TBytes(20, 0)), Folder / "missing.pcx"}) {
        const TChildEnd R = Run({"pcx-to-png", In, Folder / "none.png"});
        EXPECT_EQ(R.Exit, 1);
        EXPECT_FALSE(Errors().empty());
        EXPECT_FALSE(PathExists(Folder / "none.png"));
    }
}

TEST_F(CliImageTest, PngToPcxTakesBackWhatPcxToPngWrote) {
    TPCXPalette Palette = RampPalette();
    // An import that looked indices up by colour would merge these two entries and fail the
    // comparison below.
    Palette[9] = Palette[200]; // two entries of one colour keep their own indices
    TBytes Indices(40 * 30);
    // Every third pixel gets 9, and the others run through many values modulo 256. At i = 56 the
    // product 1736 wraps to 200, so both indices of the shared colour do occur in the picture.
    for (size_t i = 0; i < Indices.size(); ++i)
        Indices[i] = static_cast<uint8_t>(i % 3 == 0 ? 9 : i * 31);
    TBytes Rgb(3 * 5 * 4);
    for (size_t i = 0; i < Rgb.size(); ++i)
        Rgb[i] = static_cast<uint8_t>(i * 13);
    for (const TBytes& File : {PCX8(40, 30, Indices, Palette), PCX24(5, 4, Rgb)}) {
        ASSERT_EQ(Run({"pcx-to-png", Put("in.pcx", File), Folder / "mid.png"}).Exit, 0);
        ASSERT_EQ(Run({"png-to-pcx", Folder / "mid.png", Folder / "out.pcx"}).Exit, 0);
        EXPECT_EQ(ReadFileBytes(Folder / "out.pcx"), File);
        // An ordinary round trip must not warn either, so standard error has to be empty, not
        // merely free of failures.
        EXPECT_EQ(Errors(), "");
    }
}

TEST_F(CliImageTest, PngToPcxKeepsIndicesAndTakesColoursOfEveryKind) {
    // Entries from Count on stay black, which is what the import must put in the palette places
    // that the PNG does not give.
    const auto Palette = [](int Count) {
        TPCXPalette P{};
        for (int i = 0; i < Count; ++i)
            P[i] = TPCXColor{static_cast<uint8_t>(10 + i), 20, static_cast<uint8_t>(250 - i)};
        return P;
    };
    // Height is left at the default of TPngSpec; the expected pictures are all one row of three
    // pixels.
    const auto Spec = [](int ColourType, int BitDepth, std::vector<uint16_t> Samples) {
        TPngSpec S;
        S.ColourType = ColourType;
        S.BitDepth = BitDepth;
        S.Width = 3;
        S.Samples = std::move(Samples);
        return S;
    };
    // Packs the same colours as the Palette lambda into 0xRRGGBB form: entry 0 is 10, 20, 250
    // there and 0x0A14FA here. Change both together.
    const auto WithPalette = [&](TPngSpec S, int Count) {
        for (int i = 0; i < Count; ++i)
            S.Palette.push_back(static_cast<uint32_t>((10 + i) << 16 | 20 << 8 | (250 - i)));
        return S;
    };
    // Indexed input keeps its indices at every depth, while grey and RGB become 24 bits. Small
    // grey samples are stretched to the full range, so 5 of 15 gives 85. 16-bit samples keep their
    // high byte without rounding: 0x12FF gives 0x12 and 0x0080 gives 0. Alpha is dropped and the
    // colour beneath it kept, with a warning if a pixel is not fully opaque; 0xFFFE already
    // counts, though its high byte is 0xFF.
    const struct {
        const char* What;
        TPngSpec Png;
        TBytes Pcx;
        bool Warns;
    } Cases[] = {
        {"indexed 1-bit", WithPalette(Spec(3, 1, {1, 0, 1}), 2), PCX8(3, 1, {1, 0, 1}, Palette(2)),
         false},
        {"indexed 2-bit", WithPalette(Spec(3, 2, {3, 2, 0}), 4), PCX8(3, 1, {3, 2, 0}, Palette(4)),
         false},
        {"indexed 4-bit", WithPalette(Spec(3, 4, {15, 9, 4}), 16),
         PCX8(3, 1, {15, 9, 4}, Palette(16)), false},
        {"indexed 8-bit, 5 colours", WithPalette(Spec(3, 8, {4, 0, 2}), 5),
         PCX8(3, 1, {4, 0, 2}, Palette(5)), false},
        {"grey 4-bit", Spec(0, 4, {0, 5, 15}),
         PCX24(3, 1, {{0, 0, 0}, {85, 85, 85}, {255, 255, 255}}), false},
        {"grey 16-bit", Spec(0, 16, {0x12FF, 0xFF00, 0x0080}),
         PCX24(3, 1, {{0x12, 0x12, 0x12}, {0xFF, 0xFF, 0xFF}, {0, 0, 0}}), false},
        {"RGB 8-bit", Spec(2, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
         PCX24(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), false},
        {"RGB 16-bit", Spec(2, 16, {0x01FF, 0x0280, 0x0301, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF}),
         PCX24(3, 1, {{1, 2, 3}, {0, 0, 0}, {255, 255, 255}}), false},
        {"RGBA opaque", Spec(6, 8, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}),
         PCX24(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), false},
        {"RGBA with a see-through pixel", Spec(6, 8, {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 255}),
         PCX24(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), true},
        {"grey + alpha 16-bit", Spec(4, 16, {0x4000, 0xFFFF, 0x8000, 0xFFFE, 0xC000, 0xFFFF}),
         PCX24(3, 1, {{0x40, 0x40, 0x40}, {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}}), true},
    };
    for (const auto& Case : Cases) {
        const std::string Out = Folder / "out.pcx";
        ASSERT_EQ(Run({"png-to-pcx", Put("in.png", PngBytes(Case.Png)), Out}).Exit, 0)
            << Case.What << ": " << Errors();
        EXPECT_EQ(ReadFileBytes(Out), Case.Pcx) << Case.What;
        // Calling rfind with position 0 tests for a prefix, so Warns says whether standard error
        // starts with a warning.
        EXPECT_EQ(Errors().rfind("warning: ", 0) == 0, Case.Warns) << Case.What << ": " << Errors();
    }
}

TEST_F(CliImageTest, PngToPcxFailsOnWhatIsNoPngOrIsDamagedAndLeavesTheOutputAlone) {
    const TBytes Old = PCX24(1, 1, {{1, 2, 3}});
    const std::string Out = Put("out.pcx", Old);
    TPngSpec S;
    S.ColourType = 2;
    S.Width = 4;
    S.Height = 4;
    // PngSamples is given the spec, so colour type and size have to be set before this call.
    S.Samples = PngSamples(S);
    const TBytes Good = PngBytes(S);
    TBytes Damaged = Good;
    // The signature takes 8 bytes, the IHDR chunk 25, and the next chunk's length and type 8, so
    // its data starts at 41 and byte 45 is the fifth of it. The chunk's checksum no longer fits.
    Damaged[45] ^= 1; // within the first IDAT chunk
    // The header promises 200000 * 200000 pixels of 8 bytes, 320 GB, while the data inflates to
    // 100 bytes. The command has to fail with an ordinary error.
    const TBytes Huge = PngOf(PngIhdr(200000, 200000, 16, 6), Deflate(TBytes(100, 0)));
    // Whole chunks, but data that does not inflate.
    const TBytes Nonsense = PngOf(PngIhdr(4, 4, 8, 2), TBytes(30, 0xEE));
    // Keep cut.png last, since the exact message is checked after the loop. Cutting 20 bytes
    // removes the 12-byte IEND chunk and the last 8 bytes of the chunk before it.
    for (const std::string& In :
         {Put("text.png", BytesOf("not a PNG at all, just some text")), Put("in.pcx", Old),
          Folder / "missing.png", Put("damaged.png", Damaged), Put("huge.png", Huge),
          Put("nonsense.png", Nonsense), Put("cut.png", TBytes(Good.begin(), Good.end() - 20))}) {
        const TChildEnd R = Run({"png-to-pcx", In, Out});
        EXPECT_EQ(R.Exit, 1) << In;
        EXPECT_FALSE(Errors().empty()) << In;
        EXPECT_EQ(ReadFileBytes(Out), Old) << In;
    }
    EXPECT_EQ(Errors(), std::string(kPngCutShortText) + "\n");
    EXPECT_EQ(Run({"png-to-pcx", Folder / "damaged.png", Folder / "new.pcx"}).Exit, 1);
    EXPECT_FALSE(PathExists(Folder / "new.pcx"));
}

class CliHiScoreTest : public CliImageTest {
protected:
    // Folder belongs to the base class and is therefore ready when this initialiser runs.
    std::string Name = Folder / "hiscore.dat";

    // Seeds values that show mistakes in conversion: numbers above the signed 32-bit range, and a
    // map name with a zero byte inside, whose length of 12 must be given or the string would end
    // at Erathia. Records not set here are expected to be empty.
    void SetUp() override {
        THHM3HiScoreFile File;
        File.SetCompanyRecord(0, "Gelu", "Dragon Orb", 120, 999, 3);
        File.Company[0].Reserved = 4000000000u;
        File.Company[1].Days = 4294967295u;
        File.SetStandartRecord(10, "Catherine", std::string("Erathia\0Lost", 12), 1, 2, 3);
        File.SaveToFile(Name);
    }
    // Loads the file afresh on each call, so it sees what the child process wrote. Index runs from
    // 0 to 10 and is not checked.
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
    // The map name ends at its zero byte, so Lost is not listed.
    EXPECT_EQ(Lines[21], "Standart\t10\tCatherine\tErathia\t1\t2\t3\t0");
    EXPECT_EQ(Run({"hiscore", Folder / "missing.dat"}).Exit, 1);
    EXPECT_NE(Errors().find("Cannot open file"), std::string::npos);
}

TEST_F(CliHiScoreTest, HiScoreEscapesNamesSoThatOneRecordIsOneLine) {
    // Saving a new object replaces the seeded file, so record 2 is the only one with content.
    THHM3HiScoreFile File;
    File.SetCompanyRecord(2, "Line\nBreak\\", "Tab\tMap\x7f\xe9", 1, 2, 3);
    File.SaveToFile(Name);
    const TChildEnd R = Run({"hiscore", Name});
    ASSERT_EQ(R.Exit, 0);
    EXPECT_EQ(std::count(R.Out.begin(), R.Out.end(), '\n'), 22);
    // Control characters and 0x7f become \x and two hex digits, and a backslash is doubled so that
    // it cannot be taken for the start of an escape. The byte 0xe9 passes unchanged. The line
    // breaks at both ends make the search match a whole line.
    EXPECT_NE(R.Out.find("\nCompany\t2\tLine\\x0aBreak\\\\\tTab\\x09Map\\x7f\xe9\t1\t2\t3\t0\n"),
              std::string::npos)
        << R.Out;
}

TEST_F(CliHiScoreTest, HiScoreSetConvertsNumbersAsTheGridDoes) {
    // Scores outside 0 to 32767 end as 32767, even -5, while -1 in the other columns wraps to
    // 4294967295. Hexadecimal is accepted with $, x or 0x in front, so $1F gives 31.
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
        // Seeds the file again for each case, so that a value that stays is the seeded 120 or 3
        // and not a leftover of the case before.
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
    // Records are 100 bytes each, 22 * 100 = 2200. Standart 4 comes after the 11 Company records,
    // as number 15, at bytes 1500 to 1599. It was all zeros before the command, so clearing it
    // must give back the old file.
    std::fill(After.begin() + 1500, After.begin() + 1600, 0);
    EXPECT_EQ(After, Before);
}

TEST_F(CliHiScoreTest, HiScoreSetRefusesBadArgumentsAndMissingFiles) {
    const TBytes Before = ReadFileBytes(Name);
    // Wrong arguments must give exit code 2, unlike the 1 for a file that cannot be opened. Index
    // 11 is the first beyond the table, and the last row lacks one number.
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

// Files that are not archives, archives cut short or damaged, entries of size 0, and packed
// data whose check value fails: what a load refuses, reports or still salvages.
#include "ArchiveTestSupport.h"

#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "model/archives/VideoFile.h"
#include "model/shared/Compression.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

using namespace std::string_literals;

// ---- the header check --------------------------------------------------------------

struct THeaderCase {
    const char* Label;
    THMM3CustomArchiveClass Kind;
    TBytes Bytes;
    std::string Reason;
};

TBytes LodWithWrongMagic() {
    TBytes Bytes = BuildLod({{"a.txt", BytesOf("a")}});
    Bytes[0] = 'X';
    return Bytes;
}

// A LOD header with Count and Tail bytes after it.
TBytes LodWithCount(int32_t Count, size_t Tail) {
    TBytes Bytes = BuildLod({});
    Bytes[8] = static_cast<uint8_t>(Count);
    for (size_t i = 9; i < 12; ++i)
        Bytes[i] = static_cast<uint8_t>(Count >> (8 * (i - 8)));
    Bytes.resize(Bytes.size() + Tail, 0x42);
    return Bytes;
}

class HeaderCheck : public ArchiveFixture, public ::testing::WithParamInterface<THeaderCase> {};

TEST_P(HeaderCheck, RefusesTheFileNamingItAndTheReason) {
    const THeaderCase& Case = GetParam();
    WriteFileBytes(ArchivePath("bad"), Case.Bytes);
    auto Archive = Case.Kind();
    Archive->TempPath = TempRoot();
    try {
        Archive->LoadFromFile(ArchivePath("bad"));
        FAIL() << "a file that fails the header check was opened";
    } catch (const EArchiveHeaderError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "Cannot open archive \"" + ArchivePath("bad") + "\". " + Case.Reason);
    }
    EXPECT_EQ(Archive->Count(), 0);
    EXPECT_FALSE(PathExists(TempRoot() + Archive->InfoFileName()));
    EXPECT_TRUE(FolderNames(Archive->WorkPath()).empty());
    EXPECT_EQ(ReadFileBytes(ArchivePath("bad")), Case.Bytes);
}

const std::string kShortLod = "The file is shorter than 8 bytes, too short for a LOD archive.";
const std::string kNoMagic =
    "The file does not begin with \"LOD\" and a zero byte, so it is not a LOD archive.";

INSTANTIATE_TEST_SUITE_P(
    Archives, HeaderCheck,
    ::testing::Values(
        THeaderCase{"EmptyLod", &THMM3DataFile::Create, {}, kShortLod},
        THeaderCase{"SevenByteLod", &THMM3DataFile::Create, BytesOf("LOD\0abc"s), kShortLod},
        THeaderCase{"WrongMagic", &THMM3DataFile::Create, LodWithWrongMagic(), kNoMagic},
        THeaderCase{"RandomBytesAsLod", &THMM3DataFile::Create,
                    BytesOf("\x93\x11random bytes, not an archive"), kNoMagic},
        THeaderCase{"EmptySnd",
                    &THMM3SoundFile::Create,
                    {},
                    "The file is shorter than 4 bytes, too short for an SND archive."},
        THeaderCase{"ThreeByteSnd",
                    &THMM3SoundFile::Create,
                    {1, 0, 0},
                    "The file is shorter than 4 bytes, too short for an SND archive."},
        THeaderCase{"ThreeByteVid",
                    &THMM3VideoFile::Create,
                    {7, 7, 7},
                    "The file is shorter than 4 bytes, too short for a VID archive."},
        // About half of all files begin with a negative 32-bit value.
        THeaderCase{"CountNegativeSnd",
                    &THMM3SoundFile::Create,
                    {0xff, 0xff, 0xff, 0xff},
                    "The file begins with a negative entry count, so it is not an SND archive."},
        THeaderCase{"RandomBytesAsVid", &THMM3VideoFile::Create,
                    BytesOf("\x93\x11\x00\x80random bytes, not an archive"s),
                    "The file begins with a negative entry count, so it is not a VID archive."},
        THeaderCase{"CountNegativeLod", &THMM3DataFile::Create, LodWithCount(-1, 10),
                    "The file's header holds a negative entry count, so it is not a LOD "
                    "archive."}),
    [](const auto& Info) { return std::string(Info.param.Label); });

// ---- damage: records or data the file does not hold ----------------------------------

// The first Length bytes of an SND archive of Count one-kilobyte entries.
TBytes CutSnd(int Count, size_t Length) {
    std::vector<TEntrySpec> Entries;
    for (int i = 0; i < Count; ++i)
        Entries.push_back({"s" + std::to_string(i) + ".wav", TBytes(1024, 0x41)});
    TBytes Bytes = BuildSnd(Entries);
    Bytes.resize(Length);
    return Bytes;
}

TBytes Without(TBytes Bytes, size_t Tail) {
    Bytes.resize(Bytes.size() - Tail);
    return Bytes;
}

struct TDamageCase {
    const char* Label;
    THMM3CustomArchiveClass Kind;
    TBytes Bytes;
    int32_t Missing;
    int32_t Cut;
    std::string Text; // empty: no damage
    int64_t Unlisted = 0;
};

class Damage : public ArchiveFixture, public ::testing::WithParamInterface<TDamageCase> {};

TEST_P(Damage, IsCountedAndNamedWhileWhatIsThereStillUnpacks) {
    const TDamageCase& Case = GetParam();
    auto Archive = Load(Case.Kind, Case.Bytes);
    EXPECT_EQ(Archive->Damage().MissingRecords, Case.Missing);
    EXPECT_EQ(Archive->Damage().CutEntries, Case.Cut);
    EXPECT_EQ(Archive->Damage().UnlistedBytes, Case.Unlisted);
    EXPECT_EQ(ArchiveDamageText(Archive->Damage()), Case.Text);
    // Zero-filled to their full size, for salvaging.
    for (int i = 0; i < Archive->Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive->GetEntry(i);
        if (Entry.Size < 0)
            continue; // never unpacked
        EXPECT_EQ(static_cast<int32_t>(WorkspaceFile(*Archive, Entry.NameText()).size()),
                  Entry.Size);
    }

    // The directory alone, as the command-line tool reads it, finds the same.
    auto Listed = Case.Kind();
    Listed->ReadDirectoryFromFile(ArchivePath());
    EXPECT_EQ(Listed->Damage().MissingRecords, Case.Missing);
    EXPECT_EQ(Listed->Damage().CutEntries, Case.Cut);
    EXPECT_EQ(Listed->Damage().UnlistedBytes, Case.Unlisted);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, Damage,
    ::testing::Values(
        // 900 entries, of which the first 1,000 bytes hold 20 records and no data.
        TDamageCase{"SndCutToItsFirstKilobyte", &THMM3SoundFile::Create, CutSnd(900, 1000), 880, 20,
                    "The archive is damaged: its directory lists 900 entries, but the file "
                    "holds only 20 of them; 20 entries are cut off, with data outside the "
                    "file. What is missing reads as zeros."},
        TDamageCase{"SndLastEntryCut", &THMM3SoundFile::Create, Without(CutSnd(3, 3220), 100), 0, 1,
                    "The archive is damaged: 1 entry is cut off, with data outside the file. "
                    "What is missing reads as zeros."},
        TDamageCase{"VidDirectoryCut", &THMM3VideoFile::Create,
                    Without(BuildVid({{"a.bik", {}}, {"b.bik", {}}}), 40), 1, 0,
                    "The archive is damaged: its directory lists 2 entries, but the file holds "
                    "only 1 of them. What is missing reads as zeros."},
        TDamageCase{
            "LodPackedDataCut", &THMM3DataFile::Create,
            Without(BuildLod({{"a.txt", BytesOf("a")}, {"p.pcx", TBytes(5000, 'p'), true}}), 5), 0,
            1,
            "The archive is damaged: 1 entry is cut off, with data outside the file. "
            "What is missing reads as zeros."},
        TDamageCase{"Intact", &THMM3DataFile::Create,
                    BuildLod({{"a.txt", BytesOf("a")}, {"p.pcx", TBytes(5000, 'p'), true}}), 0, 0,
                    ""},
        // A count of 0 in a file that holds more than its header: lost records, or no
        // archive at all; a bare header is a new, empty archive.
        TDamageCase{"CountZeroWithData", &THMM3SoundFile::Create, BytesOf("\0\0\0\0RIFF"s), 0, 0,
                    "The archive is damaged: its header lists no entries, but 4 bytes follow "
                    "it, which no entry holds.",
                    4},
        TDamageCase{"CountZeroWithDataVid", &THMM3VideoFile::Create, TBytes(1000, 0), 0, 0,
                    "The archive is damaged: its header lists no entries, but 996 bytes follow "
                    "it, which no entry holds.",
                    996},
        TDamageCase{"CountZeroWithDataLod", &THMM3DataFile::Create, LodWithCount(0, 1), 0, 0,
                    "The archive is damaged: its header lists no entries, but 1 byte follows it, "
                    "which no entry holds.",
                    1},
        TDamageCase{"CountZeroAlone", &THMM3SoundFile::Create, TBytes(4, 0), 0, 0, ""}),
    [](const auto& Info) { return std::string(Info.param.Label); });

// Make over the damaged archive it read would lose what the file holds beyond the
// directory's reach: it needs leave, which one Make uses up.
TEST_F(ArchiveFixture, MakeOverADamagedArchiveNeedsLeave) {
    for (const TBytes& Bytes : {CutSnd(3, 3000), BytesOf("\0\0\0\0RIFF"s)}) {
        auto Archive = Load(&THMM3SoundFile::Create, Bytes, "d.snd");
        try {
            Archive->SaveToFile(ArchivePath("d.snd"));
            FAIL() << "replaced a damaged archive unasked";
        } catch (const EArchiveDamageError& Error) {
            EXPECT_EQ(std::string(Error.what()), "Cannot replace the damaged archive \"" +
                                                     ArchivePath("d.snd") + "\". " +
                                                     ArchiveDamageText(Archive->Damage()));
        }
        EXPECT_EQ(ReadFileBytes(ArchivePath("d.snd")), Bytes);
        Archive->ReplaceDamaged = true;
        Archive->SaveToFile(ArchivePath("d.snd"));
        EXPECT_FALSE(Archive->ReplaceDamaged);
        EXPECT_FALSE(Archive->Damage().Any()); // the file is whole now
        auto Again = THMM3SoundFile::Create();
        Again->ReadDirectoryFromFile(ArchivePath("d.snd"));
        EXPECT_FALSE(Again->Damage().Any());
        Now.Minute += 1;
    }
}

// ---- entries of size 0 ------------------------------------------------------------

TEST_F(ArchiveFixture, SizeZeroGetsAnEmptyFileButANegativeSizeNone) {
    TBytes Bytes;
    PutInt32(Bytes, 3);
    for (const auto& [Field, Size] : std::vector<std::pair<std::string, int32_t>>{
             {"zero\0wav"s, 0}, {"neg\0wav"s, -3}, {"one\0wav"s, 1}}) {
        PutField(Bytes, Field, 40);
        PutInt32(Bytes, 148);
        PutInt32(Bytes, Size);
    }
    PutBytes(Bytes, "1");
    auto Archive = Load(&THMM3SoundFile::Create, Bytes);
    EXPECT_EQ(FolderNames(Archive->WorkPath()), (std::vector<std::string>{"one.wav", "zero.wav"}));
    EXPECT_EQ(WorkspaceFile(*Archive, "zero.wav"), TBytes{});
    EXPECT_THROW(Archive->SaveToFile(ArchivePath()), EFOpenError); // at neg.wav, as before
    EXPECT_EQ(ReadFileBytes(ArchivePath()), Bytes);
}

// ---- the check value of packed data ---------------------------------------------------

struct TCheckCase {
    const char* Label;
    int SizeField;       // the directory's Size of the packed entry
    int DroppedTail;     // bytes of its stream's end that PackedSize leaves out
    bool FlipCheckValue; // the stream's last byte (of its Adler-32) is changed
    bool Fails;          // the load ends with "Error"
};

class PackedCheck : public ArchiveFixture, public ::testing::WithParamInterface<TCheckCase> {};

TEST_P(PackedCheck, IsVerifiedWhereTheStreamHoldsIt) {
    const TCheckCase& Case = GetParam();
    TBytes Data(3000);
    for (size_t i = 0; i < Data.size(); ++i)
        Data[i] = static_cast<uint8_t>(i * 31 % 251);
    TBytes Bytes = BuildLod({{"p.pcx", Data, true}, {"after.txt", BytesOf("after")}});
    const size_t Record = 92, Stream = 92 + 64;
    const int32_t Packed = Int32At(Bytes, Record + 28);
    if (Case.FlipCheckValue)
        Bytes[Stream + static_cast<size_t>(Packed) - 1] ^= 0x01;
    const auto Set = [&](size_t Pos, int32_t Value) {
        for (size_t i = 0; i < 4; ++i)
            Bytes[Pos + i] = static_cast<uint8_t>(static_cast<uint32_t>(Value) >> (8 * i));
    };
    Set(Record + 20, Case.SizeField);
    Set(Record + 28, Packed - Case.DroppedTail); // the reader takes no more than this
    WriteFileBytes(ArchivePath("c.lod"), Bytes);

    THMM3DataFile Lod;
    Lod.TempPath = TempRoot();
    if (Case.Fails) {
        try {
            Lod.LoadFromFile(ArchivePath("c.lod"));
            FAIL() << "a stream failing its check value was taken";
        } catch (const EZDecompressionError& Error) {
            EXPECT_STREQ(Error.what(), "Error");
        }
        EXPECT_TRUE(FolderNames(Lod.WorkPath()).empty());
        return;
    }
    Lod.LoadFromFile(ArchivePath("c.lod"));
    TBytes Expected = Data;
    Expected.resize(static_cast<size_t>(Case.SizeField), 0);
    EXPECT_EQ(ReadFileBytes(Lod.WorkPath() + "p.pcx"), Expected);
    EXPECT_EQ(ReadFileBytes(Lod.WorkPath() + "after.txt"), BytesOf("after"));
}

INSTANTIATE_TEST_SUITE_P(
    DataFile, PackedCheck,
    ::testing::Values(
        TCheckCase{"Intact", 3000, 0, false, false},
        TCheckCase{"CheckValueWrong", 3000, 0, true, true},
        // Only the first bytes are kept, but the whole stream is checked.
        TCheckCase{"CheckValueWrongBeyondASmallSize", 10, 0, true, true},
        TCheckCase{"OutputBeyondSizeDiscarded", 10, 0, false, false},
        // A stream that ends early has no check value to verify: zero-filled as before.
        TCheckCase{"StreamEndsBeforeItsCheckValue", 3000, 4, false, false},
        TCheckCase{"StreamEndsEarlyAndSizeIsLarger", 4000, 4, false, false}),
    [](const auto& Info) { return std::string(Info.param.Label); });

} // namespace
} // namespace varnholt::test

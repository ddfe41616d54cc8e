// LOD archives: header, names, compressed entries, writing, and CompressStream.
#include "ArchiveTestSupport.h"

#include "model/archives/DataFile.h"
#include "model/archivetools/ArchiveEditing.h"
#include "model/shared/Compression.h"

#include <gtest/gtest.h>
#include <numeric>

namespace varnholt::test {
namespace {

using namespace std::string_literals;

// Builds LOD archives in memory, loads them into a workspace folder and compares that folder, or
// the archive written back from it, with expected bytes. The offsets in the tests follow one
// layout: a 92-byte header (4 bytes of magic, 4 of header value, 4 of count, 80 of header block),
// then 32-byte records with the name at 0, data offset at 16, Size at 20, filler at 24 and
// PackedSize at 28, then the data. A PackedSize of 0 marks a stored entry. Compressible's output
// depends on the size alone, so an expected archive can be rebuilt byte for byte. The last group
// runs CompressStream on memory streams, without an archive.
TBytes Compressible(size_t Size) {
    TBytes Data(Size);
    // The 20-character phrase repeats, raised by 0, 1 or 2 in turn for every 997 bytes: byte 997
    // falls on the 'o' of "fox" and becomes 'p'. The text packs well without being one plain
    // repetition.
    for (size_t i = 0; i < Size; ++i)
        Data[i] = static_cast<uint8_t>("the quick brown fox "[i % 20] + (i / 997) % 3);
    return Data;
}

class DataFileTest : public ArchiveFixture {
protected:
    // The fixture owns the loaded archive, so the reference is good until the next LoadLod or the
    // end of the test. The file is named data.lod, which is the path the tests save over and read
    // back.
    THMM3DataFile& LoadLod(const TBytes& Bytes) {
        Archive = Load(&THMM3DataFile::Create, Bytes, "data.lod");
        // The cast is unchecked and relies on Create, passed in the line above, making a
        // THMM3DataFile.
        return static_cast<THMM3DataFile&>(*Archive);
    }
    std::unique_ptr<THMM3CustomArchive> Archive;
};

TEST_F(DataFileTest, ReadsStoredAndPackedEntriesAndKeepsTheHeader) {
    TBytes HeaderValue{0xC8, 0, 0, 0};
    TBytes HeaderBlock(80);
    // The bytes run from 1 to 80, all different, so a block that is shifted or cut on its way
    // through the load cannot compare equal.
    std::iota(HeaderBlock.begin(), HeaderBlock.end(), 1);
    const TBytes Big = Compressible(100000);
    THMM3DataFile& Lod = LoadLod(BuildLod(
        {{"plain.txt", BytesOf("stored text")}, {"big.pcx", Big, true}}, HeaderValue, HeaderBlock));

    ASSERT_EQ(Lod.Count(), 2);
    EXPECT_EQ(Lod.GetEntry(0)->PackedSize, 0);
    EXPECT_EQ(Lod.GetEntry(1)->PackedSize, static_cast<int32_t>(Deflate(Big).size()));
    EXPECT_EQ(Lod.GetEntry(1)->Size, 100000);
    EXPECT_EQ(WorkspaceFile(Lod, "plain.txt"), BytesOf("stored text"));
    EXPECT_EQ(WorkspaceFile(Lod, "big.pcx"), Big);
    EXPECT_EQ(TBytes(Lod.HeaderValue.begin(), Lod.HeaderValue.end()), HeaderValue);
    EXPECT_EQ(TBytes(Lod.HeaderBlock.begin(), Lod.HeaderBlock.end()), HeaderBlock);

    // The info file's expected content is the text's length as a 32-bit 8, the 8 characters of the
    // text, then the 4-byte header value and the 80-byte header block: 96 bytes in all.
    TBytes Info;
    PutInt32(Info, 8);
    PutBytes(Info, "46371.75");
    Info.insert(Info.end(), HeaderValue.begin(), HeaderValue.end());
    Info.insert(Info.end(), HeaderBlock.begin(), HeaderBlock.end());
    EXPECT_EQ(ReadFileBytes(TempRoot() + Lod.InfoFileName()), Info);
}

TEST_F(DataFileTest, MakeRecompressesExactlyThePackedEntriesAtTheDefaultLevel) {
    TBytes HeaderBlock(80, 0xAB);
    const TBytes Original = BuildLod({{"a.def", Compressible(5000), true},
                                      {"b.txt", BytesOf("keep me plain")},
                                      {"c.msk", Compressible(70000), true}},
                                     TBytes{1, 2, 3, 4}, HeaderBlock);
    THMM3DataFile& Lod = LoadLod(Original);
    const TBytes Edited = Compressible(3000);
    WriteFileBytes(Lod.WorkPath() + "a.def", Edited);
    // Empties the log so that the comparison below sees nothing but what SaveToFile reports.
    Log.Items.clear();

    Lod.SaveToFile(ArchivePath("data.lod"), Log.Job);

    // a.def shrinks from 5000 to 3000 bytes unpacked, so the data after it moves and the later
    // records need new offsets. The whole-file comparison covers these as well as the packed
    // bytes.
    const TBytes Expected = BuildLod({{"a.def", Edited, true},
                                      {"b.txt", BytesOf("keep me plain")},
                                      {"c.msk", Compressible(70000), true}},
                                     TBytes{1, 2, 3, 4}, HeaderBlock);
    EXPECT_EQ(ReadFileBytes(ArchivePath("data.lod")), Expected);
    EXPECT_EQ(Lod.GetEntry(0)->Size, 3000);
    EXPECT_EQ(Lod.GetEntry(0)->PackedSize, static_cast<int32_t>(Deflate(Edited).size()));
    using L = TProgressLog::TItem;
    // All data is reported before the first header record, and the position starts again at 1 for
    // the second stage.
    EXPECT_EQ(Log.Items, (std::vector<L>{{"a.def", psWriteData, 1, 3},
                                         {"b.txt", psWriteData, 2, 3},
                                         {"c.msk", psWriteData, 3, 3},
                                         {"a.def", psWriteHeader, 1, 3},
                                         {"b.txt", psWriteHeader, 2, 3},
                                         {"c.msk", psWriteHeader, 3, 3}}));
}

// A LOD as the game's own writer leaves it: names with bytes after their terminator (or
// none within the extension's three characters) and records whose bytes 24 to 27 are
// filled. Built here field by field, not by the program's writer.
TBytes ForeignLod(const std::vector<std::string>& Fields) {
    const std::vector<TBytes> Data = {BytesOf("x"), Deflate(Compressible(900)), BytesOf("z")};
    TBytes Bytes;
    PutBytes(Bytes, "LOD\0"s);
    PutInt32(Bytes, 200);
    PutInt32(Bytes, 3);
    PutField(Bytes, "", 80);
    // Data starts after the three records, at 92 + 96 = 188. The first entry is 1 byte long, so
    // the second begins at 189, and the third follows the second's packed length, not its 900
    // bytes.
    int32_t Offset = 92 + 32 * 3;
    for (size_t i = 0; i < Fields.size(); ++i) {
        const bool Packed = i == 1;
        PutField(Bytes, Fields[i], 16);
        PutInt32(Bytes, Offset);
        PutInt32(Bytes, Packed ? 900 : 1);
        PutInt32(Bytes, 0x55555550 + static_cast<int32_t>(i)); // unused by the readers
        PutInt32(Bytes, Packed ? static_cast<int32_t>(Data[i].size()) : 0);
        Offset += static_cast<int32_t>(Data[i].size());
    }
    for (const TBytes& Entry : Data)
        Bytes.insert(Bytes.end(), Entry.begin(), Entry.end());
    return Bytes;
}

TEST_F(DataFileTest, NamesAreCutAfterTheExtensionButTheRecordIsWrittenBackAsRead) {
    // Each literal fills the 16-byte field exactly, and the s suffix keeps the zeros inside it.
    // The first has junk straight after its extension, the second has no terminator at all, and
    // the third has junk behind its terminator.
    const std::vector<std::string> Fields = {"A.BMPXJUNK\0\0\0\0\0\0"s, "SIXTEEN_CHARS.AB"s,
                                             "DOT.TXT\0garbage\0"s};
    const TBytes Original = ForeignLod(Fields);
    THMM3DataFile& Lod = LoadLod(Original);
    EXPECT_EQ(Lod.GetEntry(0)->NameText(), "A.BMP");
    EXPECT_EQ(Lod.GetEntry(1)->NameText(), "SIXTEEN_CHARS.AB");
    EXPECT_EQ(Lod.GetEntry(2)->NameText(), "DOT.TXT");

    // Make without a change, twice, and pack of the unchanged folder: byte for byte.
    Lod.SaveToFile(ArchivePath("data.lod"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("data.lod")), Original);
    Lod.SaveToFile(ArchivePath("data.lod"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("data.lod")), Original);
    THMM3DataFile Unpacker, Packer;
    Unpacker.UnpackToFolder(ArchivePath("data.lod"), Scratch / "dir");
    Packer.ReadDirectoryFromFile(ArchivePath("data.lod"));
    // Packer has only read the directory, which gives it the names and records; the content comes
    // from the folder Unpacker filled.
    Packer.SaveToFileFrom(ArchivePath("packed.lod"), Scratch / "dir");
    EXPECT_EQ(ReadFileBytes(ArchivePath("packed.lod")), Original);

    // An entry that keeps its name keeps its record's bytes, its content replaced or not;
    // a renamed one gets its name alone and zeros.
    WriteFileBytes(Lod.WorkPath() + "A.BMP", BytesOf("new"));
    RenameEntry(Lod, *Lod.GetEntry(2), "OTHER.TXT");
    Lod.SaveToFile(ArchivePath("data.lod"));
    const TBytes Written = ReadFileBytes(ArchivePath("data.lod"));
    // The records start at 92, 124 and 156, and each name field is the first 16 bytes of its
    // record.
    EXPECT_EQ(std::string(Written.begin() + 92, Written.begin() + 108), Fields[0]);
    EXPECT_EQ(std::string(Written.begin() + 124, Written.begin() + 140), Fields[1]);
    EXPECT_EQ(std::string(Written.begin() + 156, Written.begin() + 172),
              "OTHER.TXT\0\0\0\0\0\0\0"s);
    EXPECT_EQ(Int32At(Written, 92 + 24), 0x55555550);
    EXPECT_EQ(Int32At(Written, 124 + 24), 0x55555551);
    EXPECT_EQ(Int32At(Written, 156 + 24), 0);
}

struct TEmptyLodCase {
    const char* Label;
    TBytes Bytes;
    // Whether the load is expected to leave an info file in the temp folder.
    bool InfoFile;
};

class DataFileEmpty : public ArchiveFixture, public ::testing::WithParamInterface<TEmptyLodCase> {};

TEST_P(DataFileEmpty, LoadsNoEntriesAndMakeWritesTheBareHeader) {
    auto Archive = Load(&THMM3DataFile::Create, GetParam().Bytes, "e.lod");
    EXPECT_EQ(Archive->Count(), 0);
    EXPECT_EQ(PathExists(TempRoot() + Archive->InfoFileName()), GetParam().InfoFile);
    EXPECT_TRUE(PathExists(Archive->WorkPath()));
    Archive->SaveToFile(ArchivePath("e.lod"));
    const TBytes Written = ReadFileBytes(ArchivePath("e.lod"));
    // 92 bytes is the header alone: 4 + 4 + 4 + 80, with no record or data after it.
    ASSERT_EQ(Written.size(), 92u);
    EXPECT_EQ(std::string(Written.begin(), Written.begin() + 4), "LOD\0"s);
    EXPECT_EQ(Int32At(Written, 8), 0);
}

INSTANTIATE_TEST_SUITE_P(DataFile, DataFileEmpty,
                         ::testing::Values(TEmptyLodCase{"CountZero", BuildLod({}), true}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

TEST_F(DataFileTest, CorruptPackedDataStopsTheLoadWithError) {
    TBytes Bytes = BuildLod({{"good.txt", BytesOf("fine")},
                             {"bad.pcx", Compressible(1000), true},
                             {"later.txt", BytesOf("never")}});
    // The data starts at 92 + 96, after three records; 4 skips "fine", and 2 more skips the zlib
    // header, so the flipped bytes belong to the compressed data itself.
    Bytes[92 + 96 + 4 + 2] ^= 0xFF; // inside the deflate data of bad.pcx
    Bytes[92 + 96 + 4 + 3] ^= 0xFF;
    WriteFileBytes(ArchivePath("data.lod"), Bytes);
    // A local object outlives the exception, so its entry list and workspace can still be examined
    // afterwards.
    THMM3DataFile Lod;
    Lod.TempPath = TempRoot();
    try {
        Lod.LoadFromFile(ArchivePath("data.lod"));
        FAIL() << "corrupt data loaded";
    } catch (const EZDecompressionError& Error) {
        EXPECT_STREQ(Error.what(), "Error");
    }
    // The directory is read in full before any data is unpacked, so all three entries are listed
    // although the load failed at the second. The file written before the failure stays, and no
    // info file appears.
    EXPECT_EQ(Lod.Count(), 3);
    EXPECT_EQ(FolderNames(Lod.WorkPath()), std::vector<std::string>{"good.txt"});
    EXPECT_FALSE(PathExists(TempRoot() + Lod.InfoFileName()));
}

TEST_F(DataFileTest, PackedDataShorterOrLongerThanSize) {
    const TBytes Data = Compressible(4000);
    TBytes Bytes = BuildLod({{"short.pcx", Data, true}, {"long.pcx", Data, true}});
    // Record the first as 5000 bytes unpacked and the second as 10 bytes.
    const size_t First = 92, Second = 92 + 32;
    // 5000 is 0x1388, stored low byte first. The upper two bytes of the field are already 0,
    // because the original 4000 fits in 16 bits.
    Bytes[First + 20] = 0x88;
    Bytes[First + 21] = 0x13; // 5000
    Bytes[Second + 20] = 10;
    // 4000 is 0x0FA0, so without clearing this byte the size would read as 0x0F0A, or 3850,
    // instead of 10.
    Bytes[Second + 21] = 0;
    THMM3DataFile& Lod = LoadLod(Bytes);
    TBytes Padded = Data;
    Padded.resize(5000, 0);
    EXPECT_EQ(WorkspaceFile(Lod, "short.pcx"), Padded);
    EXPECT_EQ(WorkspaceFile(Lod, "long.pcx"), TBytes(Data.begin(), Data.begin() + 10));
}

TEST_F(DataFileTest, PackedEntryWithoutSizeGetsAnEmptyFileAndMakeKeepsIt) {
    // As Make writes a packed entry whose file became empty.
    TBytes Bytes = BuildLod({{"zero.pcx", {}, true}, {"next.txt", BytesOf("n")}});
    THMM3DataFile& Lod = LoadLod(Bytes);
    // Even empty input compresses to a few bytes of stream, so PackedSize stays above 0 and the
    // entry still counts as packed with a Size of 0.
    EXPECT_GT(Lod.GetEntry(0)->PackedSize, 0);
    EXPECT_EQ(Lod.GetEntry(0)->Size, 0);
    EXPECT_EQ(WorkspaceFile(Lod, "zero.pcx"), TBytes{});
    Lod.SaveToFile(ArchivePath("data.lod"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("data.lod")), Bytes);
}

TEST_F(DataFileTest, EmptiedPackedEntryIsWrittenAsTheCompressedFormOfNothing) {
    THMM3DataFile& Lod = LoadLod(BuildLod({{"a.pcx", Compressible(100), true}}));
    WriteFileBytes(Lod.WorkPath() + "a.pcx", {});
    Lod.SaveToFile(ArchivePath("data.lod"));
    // The entry must stay packed: stored, it would have a PackedSize of 0 and no data, and would
    // load as a plain entry from then on.
    EXPECT_EQ(ReadFileBytes(ArchivePath("data.lod")), BuildLod({{"a.pcx", {}, true}}));
    EXPECT_EQ(Lod.GetEntry(0)->PackedSize, static_cast<int32_t>(Deflate({}).size()));
}

TEST_F(DataFileTest, ManyEntriesRoundTripInListOrder) {
    // Enough entries for both threads to work ahead of the one being written.
    std::vector<TLodEntry> Entries;
    // Every third entry is stored and the others are packed. Sizes jump about between 100 and
    // 20099 bytes, for example 8019 for entry 1 and 3857 for entry 3, so neighbours take unequal
    // time to compress.
    for (int i = 0; i < 300; ++i)
        Entries.push_back({"e" + std::to_string(i) + (i % 3 ? ".pcx" : ".txt"),
                           Compressible(static_cast<size_t>(100 + (i * 7919) % 20000)),
                           i % 3 != 0});
    THMM3DataFile& Lod = LoadLod(BuildLod(Entries));
    // Changes entries 0, 50, 100 and so on to 250, of which 0 and 150 are stored and the rest
    // packed. Entries is changed along with the workspace, so it also describes the expected
    // archive.
    for (int i = 0; i < 300; i += 50) {
        Entries[static_cast<size_t>(i)].Data = Compressible(static_cast<size_t>(i + 1));
        WriteFileBytes(Lod.WorkPath() + Entries[static_cast<size_t>(i)].Name,
                       Entries[static_cast<size_t>(i)].Data);
    }
    Lod.SaveToFile(ArchivePath("data.lod"), Log.Job);
    EXPECT_EQ(ReadFileBytes(ArchivePath("data.lod")), BuildLod(Entries));
    const auto Written = Log.OfStage(psWriteData);
    ASSERT_EQ(Written.size(), 300u);
    // Progress must count 1 to 300 without a gap or swap, even when entries are compressed ahead
    // of their turn.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(std::get<2>(Written[static_cast<size_t>(i)]), i + 1);
}

TEST_F(DataFileTest, AFailedLoadKeepsTheEarlierDataOfARepeatedName) {
    // The second "a.txt" would overwrite the first, but the load stops before it.
    TBytes Bytes = BuildLod({{"a.txt", BytesOf("first")},
                             {"bad.pcx", Compressible(2000), true},
                             {"a.txt", BytesOf("second")},
                             {"c.txt", BytesOf("after")}});
    // The stream starts at 92 + 128 + 5, after four records and "first"; 3 more bytes pass the
    // 2-byte zlib header and the first byte of compressed data.
    Bytes[92 + 128 + 5 + 3] ^= 0xFF; // corrupt bad.pcx's compressed data
    WriteFileBytes(ArchivePath("data.lod"), Bytes);
    // Each round uses a new object on the same file, giving a write that runs ahead of list order,
    // which could depend on timing, twenty chances to show.
    for (int Round = 0; Round < 20; ++Round) {
        THMM3DataFile Lod;
        Lod.TempPath = TempRoot();
        EXPECT_THROW(Lod.LoadFromFile(ArchivePath("data.lod")), EZDecompressionError);
        EXPECT_EQ(FolderNames(Lod.WorkPath()), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(ReadFileBytes(Lod.WorkPath() + "a.txt"), BytesOf("first"));
    }
}

struct TLevelCase {
    TCompressionLevel Level;
    int ZLibLevel;
    // Stored blocks (level 0) follow how the input arrives, so only the content is compared.
    bool SameBytesAsOneCall;
};

class CompressStreamLevels : public ::testing::TestWithParam<TLevelCase> {};

TEST_P(CompressStreamLevels, MakesTheSameStreamAsZLibAtThatLevel) {
    const TBytes Data = Compressible(300000);
    TMemoryStream Source, Dest;
    Source.Write(Data.data(), static_cast<int64_t>(Data.size()));
    // Writing leaves the position at the end, so the stream is rewound for reading.
    Source.SetPosition(0);
    int Blocks = 0;
    CompressStream(Source, Dest, GetParam().Level, [&](TCompressionStream& Sender) {
        ++Blocks;
        // The callback comes each time another 65536 bytes of output are complete, counted in
        // compressed bytes, not in source bytes.
        EXPECT_EQ(Sender.CompressedBytes(), Blocks * 65536);
    });
    const TBytes Made(Dest.Memory(), Dest.Memory() + Dest.Size());
    EXPECT_EQ(Inflate(Made, Data.size()), Data);
    if (GetParam().SameBytesAsOneCall) {
        EXPECT_EQ(Made, Deflate(Data, GetParam().ZLibLevel));
    }
    // A last, partly filled block brings no callback. Level 0 output is slightly more than 300000
    // bytes, which makes 4 calls, at 65536 to 262144.
    EXPECT_EQ(Blocks, static_cast<int>(Made.size() / 65536));
}

INSTANTIATE_TEST_SUITE_P(Compression, CompressStreamLevels,
                         ::testing::Values(TLevelCase{TCompressionLevel::clNone, 0, false},
                                           TLevelCase{TCompressionLevel::clFastest, 1, true},
                                           TLevelCase{TCompressionLevel::clDefault, 6, true},
                                           TLevelCase{TCompressionLevel::clMax, 9, true}));

} // namespace
} // namespace varnholt::test

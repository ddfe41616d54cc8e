// Archives built to do harm: names that leave the workspace, counts and sizes far beyond
// the file, offsets before the archive's start, a packed entry that inflates without end.
// Each loads quickly, writes only inside its workspace, and reports what the format says.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"

#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "model/archives/VideoFile.h"
#include "platform/Errors.h"

#include <climits>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace varnholt::test {
namespace {

using namespace std::string_literals;

TBytes SndRecords(const std::vector<std::tuple<std::string, int32_t, int32_t>>& Records,
                  int32_t Count, const std::string& Tail) {
    TBytes Bytes;
    PutInt32(Bytes, Count);
    for (const auto& [Field, Offset, Size] : Records) {
        PutField(Bytes, Field, 40);
        PutInt32(Bytes, Offset);
        PutInt32(Bytes, Size);
    }
    PutBytes(Bytes, Tail);
    return Bytes;
}

TBytes LodRecords(const std::vector<std::tuple<std::string, int32_t, int32_t, int32_t>>& Records,
                  int32_t Count, const TBytes& Tail) {
    TBytes Bytes;
    PutBytes(Bytes, "LOD\0"s);
    PutInt32(Bytes, 200);
    PutInt32(Bytes, Count);
    PutField(Bytes, "", 80);
    for (const auto& [Name, Offset, Size, Packed] : Records) {
        PutField(Bytes, Name, 16);
        PutInt32(Bytes, Offset);
        PutInt32(Bytes, Size);
        PutInt32(Bytes, 0);
        PutInt32(Bytes, Packed);
    }
    Bytes.insert(Bytes.end(), Tail.begin(), Tail.end());
    return Bytes;
}

TBytes Padded(TBytes Bytes, size_t Size) {
    Bytes.resize(Size, 0xEE);
    return Bytes;
}

// A packed entry that fails only at its very end, its check value, after a long inflate,
// followed by small entries that the second thread unpacks meanwhile.
TBytes FailingLateAheadOfOthers() {
    std::vector<TLodEntry> Entries = {{"slow.bin", TBytes(128 << 20, 0), true}};
    for (int i = 0; i < 40; ++i)
        Entries.push_back({"e" + std::to_string(i) + ".txt", BytesOf("quick")});
    TBytes Bytes = BuildLod(Entries);
    const auto End = static_cast<size_t>(Int32At(Bytes, 92 + 16) + Int32At(Bytes, 92 + 28));
    Bytes[End - 1] ^= 0x01;
    return Bytes;
}

struct THostileCase {
    const char* Label;
    THMM3CustomArchiveClass Kind;
    std::function<TBytes()> Build;
    int ListedEntries;
    std::vector<std::string> WorkspaceFiles; // what the workspace holds afterwards
    bool LoadFails = false;                  // the load ends with the decompression error
};

class HostileArchive : public ArchiveFixture, public ::testing::WithParamInterface<THostileCase> {
protected:
    // Every path below the scratch folder, relative to it.
    std::vector<std::string> Everything(const std::string& Folder = "") const {
        std::vector<std::string> Found;
        for (const std::string& Name : FolderNames(Scratch / Folder)) {
            const std::string Relative = Folder + Name;
            Found.push_back(Relative);
            struct stat St {};
            if (::lstat((Scratch / Relative).c_str(), &St) == 0 && S_ISDIR(St.st_mode))
                for (const std::string& Inner : Everything(Relative + "/"))
                    Found.push_back(Inner);
        }
        return Found;
    }
};

TEST_P(HostileArchive, StaysInsideItsWorkspace) {
    const THostileCase& Case = GetParam();
    WriteFileBytes(ArchivePath("hostile"), Case.Build());
    auto Archive = Case.Kind();
    Archive->TempPath = TempRoot();
    if (Case.LoadFails)
        EXPECT_THROW(Archive->LoadFromFile(ArchivePath("hostile")), EZDecompressionError);
    else
        Archive->LoadFromFile(ArchivePath("hostile"));

    EXPECT_EQ(Archive->Count(), Case.ListedEntries);
    EXPECT_EQ(FolderNames(Archive->WorkPath()), Case.WorkspaceFiles);
    std::vector<std::string> Expected = {"Temp", "Temp/46371.75", "hostile"};
    for (const std::string& Name : Case.WorkspaceFiles)
        Expected.push_back("Temp/46371.75/" + Name);
    if (!Case.LoadFails)
        Expected.push_back("Temp/46371.inf");
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Everything(), Expected);
    for (const std::string& Name : Case.WorkspaceFiles) {
        struct stat St {};
        ASSERT_EQ(::stat((Archive->WorkPath() + Name).c_str(), &St), 0);
        EXPECT_LT(St.st_blocks * 512, 4 << 20) << Name << ": zeros must not take disk space";
    }
}

// The load's peak memory, measured in a child process against a child that does nothing,
// grows by no more than the file's size and a constant: buffers, zlib states and the
// helper thread's stack, never an amount the file's numbers ask for.
TEST_P(HostileArchive, MemoryStaysWithinTheFileSizeAndAConstant) {
    const THostileCase& Case = GetParam();
    const TBytes Bytes = Case.Build();
    WriteFileBytes(ArchivePath("hostile"), Bytes);
    auto Archive = Case.Kind();
    Archive->TempPath = TempRoot();
    const TChildEnd Idle = RunInChild([] { return 0; });
    const TChildEnd Loaded = RunInChild([&] {
        try {
            Archive->LoadFromFile(ArchivePath("hostile"));
        } catch (const EZDecompressionError&) {
        }
        return 0;
    });
    ASSERT_EQ(Loaded.Exit, 0) << Loaded.Err;
    const long GrowthKiB = Loaded.PeakRssKiB - Idle.PeakRssKiB;
    RecordProperty("PeakRssGrowthKiB", std::to_string(GrowthKiB));
    std::printf("%s: %zu bytes, peak memory %ld KiB, %ld KiB above an idle child\n", Case.Label,
                Bytes.size(), Loaded.PeakRssKiB, GrowthKiB);
    const long ConstantKiB = 16 << 10;
    EXPECT_LE(GrowthKiB, long(Bytes.size() / 1024) + ConstantKiB);
}

const int32_t Max = INT32_MAX;

INSTANTIATE_TEST_SUITE_P(
    Archives, HostileArchive,
    ::testing::Values(
        THostileCase{"NamesLeavingTheFolder",
                     &THMM3VideoFile::Create,
                     [] {
                         TBytes B;
                         PutInt32(B, 7);
                         const char* Names[] = {"../up.txt", "/abs.txt", "a\\b.txt", "..",
                                                ".",         "",         "ok.txt"};
                         for (int i = 0; i < 7; ++i) {
                             PutField(B, Names[i], 40);
                             PutInt32(B, 4 + 7 * 44 + i);
                         }
                         PutBytes(B, "1234567");
                         return B;
                     },
                     7,
                     {"ok.txt"}},
        THostileCase{"SndNameOfDotsBecomesDotDot",
                     &THMM3SoundFile::Create,
                     [] {
                         return SndRecords({{".\0"s, 52, 1}, {"sub/x\0wav"s, 52, 1}}, 2, "x");
                     },
                     2,
                     {}},
        THostileCase{"HugeCountInAHundredBytes",
                     &THMM3SoundFile::Create,
                     // The second record is the padding: a negative offset and size.
                     [] {
                         return Padded(SndRecords({{"a\0wav"s, 0, 4}}, Max, ""), 100);
                     },
                     2,
                     {"a.wav"}},
        THostileCase{"HugeCountLod",
                     &THMM3DataFile::Create,
                     [] { return Padded(LodRecords({}, Max, {}), 100); },
                     0,
                     {}},
        THostileCase{"HugeSizes",
                     &THMM3SoundFile::Create,
                     [] {
                         return SndRecords({{"big\0wav"s, 52, Max}}, 1, "data");
                     },
                     1,
                     {"big.wav"}},
        THostileCase{"HugePackedSize",
                     &THMM3DataFile::Create,
                     [] {
                         return LodRecords({{"p.txt", 124, 5, Max}}, 1, Deflate(BytesOf("hello")));
                     },
                     1,
                     {"p.txt"}},
        THostileCase{"NegativeOffsets",
                     &THMM3SoundFile::Create,
                     [] {
                         return SndRecords({{"neg\0wav"s, -1000000, 1000010}}, 1, "tail");
                     },
                     1,
                     {"neg.wav"}},
        THostileCase{"NegativeOffsetOfPackedData",
                     &THMM3DataFile::Create,
                     [] {
                         return LodRecords({{"n.txt", -4, 5, 30}}, 1, Deflate(BytesOf("hi")));
                     },
                     1,
                     {},
                     true},
        THostileCase{"InflatesFarBeyondItsSize",
                     &THMM3DataFile::Create,
                     [] {
                         return LodRecords({{"bomb.bin", 124, Max, 1 << 20}}, 1,
                                           Deflate(TBytes(64 << 20, 0), 9));
                     },
                     1,
                     {"bomb.bin"}},
        THostileCase{"InflatesFarBeyondASmallSize",
                     &THMM3DataFile::Create,
                     [] {
                         const TBytes Bomb = Deflate(TBytes(64 << 20, 0), 9);
                         return LodRecords({{"bomb.bin", 124, 100, int32_t(Bomb.size())}}, 1, Bomb);
                     },
                     1,
                     {"bomb.bin"}},
        // The entries unpacked ahead of the failing one lose their files again.
        THostileCase{"FailsAfterLaterEntriesWereUnpacked",
                     &THMM3DataFile::Create,
                     FailingLateAheadOfOthers,
                     41,
                     {},
                     true}),
    [](const auto& Info) { return std::string(Info.param.Label); });

TEST_F(ArchiveFixture, HugeSizeIsSparseAndNegativeOffsetsReadAsZeros) {
    auto Big = Load(&THMM3SoundFile::Create, SndRecords({{"big\0wav"s, 52, Max}}, 1, "data"));
    struct stat St {};
    ASSERT_EQ(::stat((Big->WorkPath() + "big.wav").c_str(), &St), 0);
    EXPECT_EQ(St.st_size, Max);
    Big.reset();
    auto Negative = Load(&THMM3SoundFile::Create, SndRecords({{"n\0wav"s, -3, 8}}, 1, ""));
    TBytes Expected = {0, 0, 0, 1, 0, 0, 0, 'n'};
    EXPECT_EQ(WorkspaceFile(*Negative, "n.wav"), Expected);
}

TEST_F(ArchiveFixture, MakeRefusesNamesThatAreNotPlainFileNames) {
    TBytes Bytes;
    PutInt32(Bytes, 1);
    PutField(Bytes, "../up.txt", 40);
    PutInt32(Bytes, 48);
    PutBytes(Bytes, "data");
    auto Archive = Load(&THMM3VideoFile::Create, Bytes, "v.vid");
    WriteFileBytes(TempRoot() + "up.txt", BytesOf("not from the workspace"));
    try {
        Archive->SaveToFile(ArchivePath("v.vid"));
        FAIL();
    } catch (const EFOpenError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Cannot open file \"" + Archive->WorkPath() +
                                                 "../up.txt\". The file name is not valid.");
    }
    EXPECT_EQ(ReadFileBytes(ArchivePath("v.vid")), Bytes);
}

} // namespace
} // namespace varnholt::test

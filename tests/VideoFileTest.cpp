// VID archives: sizes derived from offsets, progress totals, writing.
#include "ArchiveTestSupport.h"

#include "model/archives/VideoFile.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

using namespace std::string_literals;

class VideoFileTest : public ArchiveFixture {
protected:
    std::unique_ptr<THMM3CustomArchive> LoadVid(const TBytes& Bytes) {
        return Load(&THMM3VideoFile::Create, Bytes, "video.vid");
    }
    // A directory of the given offsets followed by Tail as the data area.
    static TBytes Directory(const std::vector<std::pair<std::string, int32_t>>& Records,
                            const std::string& Tail) {
        TBytes Bytes;
        PutInt32(Bytes, static_cast<int32_t>(Records.size()));
        for (const auto& [Name, Offset] : Records) {
            PutField(Bytes, Name, 40);
            PutInt32(Bytes, Offset);
        }
        PutBytes(Bytes, Tail);
        return Bytes;
    }
};

TEST_F(VideoFileTest, SizesFollowFromOffsetsAndTheLastRunsToTheEnd) {
    // Data area at 92: "AAAA" + gap "gg" belong to the first, trailing "zz" to the last.
    auto Archive = LoadVid(Directory({{"a.bik", 92}, {"b.bik", 98}}, "AAAAggBBBzz"));
    ASSERT_EQ(Archive->Count(), 2);
    EXPECT_EQ(Archive->GetEntry(0)->Size, 6);
    EXPECT_EQ(Archive->GetEntry(1)->Size, 5);
    EXPECT_EQ(WorkspaceFile(*Archive, "a.bik"), BytesOf("AAAAgg"));
    EXPECT_EQ(WorkspaceFile(*Archive, "b.bik"), BytesOf("BBBzz"));

    using L = TProgressLog::TItem;
    EXPECT_EQ(Log.Items, (std::vector<L>{{"", psPreparing, 0, 0},
                                         {"a.bik", psReadHeader, 1, 3},
                                         {"b.bik", psReadHeader, 2, 3},
                                         {"a.bik", psReadData, 1, 2},
                                         {"b.bik", psReadData, 2, 2}}));

    Archive->SaveToFile(ArchivePath("video.vid"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("video.vid")),
              Directory({{"a.bik", 92}, {"b.bik", 98}}, "AAAAggBBBzz"));
}

TEST_F(VideoFileTest, SingleEntryTakesTheWholeRest) {
    auto Archive = LoadVid(Directory({{"only.smk", 48}}, "0123456789"));
    EXPECT_EQ(Archive->GetEntry(0)->Size, 10);
    EXPECT_EQ(WorkspaceFile(*Archive, "only.smk"), BytesOf("0123456789"));
}

TEST_F(VideoFileTest, EqualOffsetsGiveAnEmptyEntryThatMakeKeeps) {
    const TBytes Original = Directory({{"x.bik", 92}, {"y.bik", 92}}, "data");
    auto Archive = LoadVid(Original);
    EXPECT_EQ(Archive->GetEntry(0)->Size, 0);
    EXPECT_EQ(Archive->GetEntry(1)->Size, 4);
    EXPECT_EQ(WorkspaceFile(*Archive, "x.bik"), TBytes{});
    Archive->SaveToFile(ArchivePath("video.vid"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("video.vid")), Original);
}

TEST_F(VideoFileTest, NameBytesAfterTheTerminatorSurviveMake) {
    const std::string Field = "intro.bik\0leftover"s + std::string(22, '\x7f');
    auto Archive = LoadVid(Directory({{Field, 48}}, "movie"));
    EXPECT_EQ(Archive->GetEntry(0)->NameText(), "intro.bik");
    Archive->SaveToFile(ArchivePath("video.vid"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("video.vid")), Directory({{Field, 48}}, "movie"));
}

TEST_F(VideoFileTest, EmptyArchive) {
    auto Zero = LoadVid(TBytes(4, 0));
    EXPECT_EQ(Zero->Count(), 0);
    EXPECT_TRUE(PathExists(TempRoot() + Zero->InfoFileName()));
    Zero->SaveToFile(ArchivePath("video.vid"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("video.vid")), TBytes(4, 0));
}

} // namespace
} // namespace varnholt::test

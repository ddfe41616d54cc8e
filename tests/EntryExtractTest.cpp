// Writing entries out of a workspace into a folder: the file of the entry's name, a link of
// that name replaced rather than followed, and a failed copy that leaves the folder as it
// was, without a part of the copy.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"

#include "model/archives/DataFile.h"
#include "model/archivetools/ArchiveEditing.h"
#include "model/archivetools/EntryExtract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt::test {
namespace {

class EntryExtract : public ArchiveFixture {
protected:
    void SetUp() override {
        ArchiveFixture::SetUp();
        Lod = Load(&THMM3DataFile::Create, BuildLod({{"big.txt", TBytes(100000, 'b'), true},
                                                     {"small.pcx", BytesOf("small")}}));
        ::mkdir(Out.c_str(), 0777);
    }
    void TearDown() override {
        Lod.reset();
        ArchiveFixture::TearDown();
    }

    std::vector<std::string> OutNames() const { return FolderNames(Out); }

    std::unique_ptr<THMM3CustomArchive> Lod;
    const std::string Out = Scratch / "out";
};

TEST_F(EntryExtract, WritesTheWorkspaceFileUnderTheEntrysName) {
    WriteFileBytes(Lod->WorkPath() + "small.pcx", BytesOf("edited"));
    ExtractEntry(*Lod, *Lod->GetEntry(1), Out); // the folder without its "/"
    ExtractEntry(*Lod, *Lod->GetEntry(0), Out + "/");
    EXPECT_EQ(OutNames(), (std::vector<std::string>{"big.txt", "small.pcx"}));
    EXPECT_EQ(ReadFileBytes(Out + "/small.pcx"), BytesOf("edited"));
    EXPECT_EQ(ReadFileBytes(Out + "/big.txt"), TBytes(100000, 'b'));
    // A new file, not a private one: readable as any file the user creates.
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    struct stat St {};
    ASSERT_EQ(::stat((Out + "/small.pcx").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0666 & ~Mask);
}

TEST_F(EntryExtract, ReplacesALinkOfTheNameNotWhatItPointsTo) {
    const std::string Elsewhere = Scratch.Write("elsewhere", BytesOf("keep"));
    ASSERT_EQ(::symlink(Elsewhere.c_str(), (Out + "/small.pcx").c_str()), 0);
    ExtractEntry(*Lod, *Lod->GetEntry(1), Out);
    EXPECT_EQ(ReadFileBytes(Elsewhere), BytesOf("keep"));
    struct stat St {};
    ASSERT_EQ(::lstat((Out + "/small.pcx").c_str(), &St), 0);
    EXPECT_TRUE(S_ISREG(St.st_mode));
    EXPECT_EQ(ReadFileBytes(Out + "/small.pcx"), BytesOf("small"));
}

TEST_F(EntryExtract, ANameThatIsNoPlainFileNameGetsNoFile) {
    for (const char* Name : {"../up.txt", "a\\b.txt", "..", ""}) {
        THMM3ArchiveEntry Entry{};
        std::snprintf(Entry.Name, sizeof Entry.Name, "%s", Name);
        EXPECT_THROW(ExtractEntry(*Lod, Entry, Out), EEntryNameError) << Name;
    }
    EXPECT_EQ(OutNames(), std::vector<std::string>{});
    EXPECT_FALSE(PathExists(Scratch / "up.txt"));
}

// The old file stays whole and no part of the copy is left, whichever step fails.
TEST_F(EntryExtract, AFailedCopyLeavesTheFolderAsItWas) {
    WriteFileBytes(Out + "/big.txt", BytesOf("old"));
    const std::function<void()> Faults[] = {[] { LimitFileSizeQuietly(50000); }, FailRenames};
    for (const auto& Fault : Faults) {
        const TChildEnd End = RunInChild(
            [&] {
                try {
                    ExtractEntry(*Lod, *Lod->GetEntry(0), Out);
                    return 0;
                } catch (const Exception& Error) {
                    std::fprintf(stderr, "%s\n", Error.what());
                    return 1;
                }
            },
            Fault);
        EXPECT_EQ(End.Exit, 1) << End.Err;
        EXPECT_EQ(OutNames(), std::vector<std::string>{"big.txt"});
        EXPECT_EQ(ReadFileBytes(Out + "/big.txt"), BytesOf("old"));
    }
}

} // namespace
} // namespace varnholt::test

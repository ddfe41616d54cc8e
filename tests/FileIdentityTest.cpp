// File identities taken many at a time, from one open handle of their folder: each is the
// identity that a look-up of the file by its full name gives.
#include "TestFiles.h"

#include "platform/FileIdentity.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnholt::test {
namespace {

// A long list is looked up by two threads, each half of it: every name still gets its own.
TEST(FileIdentitiesIn, GivesForEachNameWhatTheLookUpByFullNameGives) {
    TScratchFolder Folder;
    WriteFileBytes(Folder / "plain", TBytes(5, 1));
    WriteFileBytes(Folder / "other", TBytes(7, 2));
    ASSERT_EQ(::mkdir((Folder / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("plain", (Folder / "link").c_str()), 0);
    const std::vector<std::string> Kinds = {"plain", "missing", "folder", "link", "", "other"};
    const std::vector<bool> Exists = {true, false, false, false, false, true};

    for (const size_t Rounds : {size_t{1}, size_t{500}}) {
        SCOPED_TRACE(Rounds);
        std::vector<std::string> Names;
        for (size_t Round = 0; Round < Rounds; ++Round)
            Names.insert(Names.end(), Kinds.begin(), Kinds.end());
        const std::vector<TFileIdentity> Identities = FileIdentitiesIn(Folder / "", Names);
        ASSERT_EQ(Identities.size(), Names.size());
        for (size_t i = 0; i < Names.size(); ++i) {
            EXPECT_EQ(Identities[i].Exists, Exists[i % Kinds.size()]) << i << " " << Names[i];
            if (!Names[i].empty()) {
                EXPECT_EQ(Identities[i], FileIdentityOf(Folder / Names[i])) << i << " " << Names[i];
            }
        }
        EXPECT_NE(Identities[0], Identities[5]);
        EXPECT_EQ(Identities.back().Size, 7);
    }
}

TEST(FileIdentitiesIn, AMissingFolderHoldsNoFiles) {
    TScratchFolder Folder;
    const std::vector<TFileIdentity> Identities =
        FileIdentitiesIn(Folder / "gone/", {"plain", "other"});
    ASSERT_EQ(Identities.size(), 2u);
    EXPECT_FALSE(Identities[0].Exists);
    EXPECT_FALSE(Identities[1].Exists);
}

} // namespace
} // namespace varnholt::test

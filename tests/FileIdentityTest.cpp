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

TEST(FileIdentitiesIn, GivesForEachNameWhatTheLookUpByFullNameGives) {
    TScratchFolder Folder;
    WriteFileBytes(Folder / "plain", TBytes(5, 1));
    WriteFileBytes(Folder / "other", TBytes(7, 2));
    ASSERT_EQ(::mkdir((Folder / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("plain", (Folder / "link").c_str()), 0);
    const std::vector<std::string> Names = {"plain", "missing", "folder", "link", "", "other"};
    const std::vector<bool> Exists = {true, false, false, false, false, true};

    const std::vector<TFileIdentity> Identities = FileIdentitiesIn(Folder / "", Names);
    ASSERT_EQ(Identities.size(), Names.size());
    for (size_t i = 0; i < Names.size(); ++i) {
        EXPECT_EQ(Identities[i].Exists, Exists[i]) << Names[i];
        if (!Names[i].empty()) {
            EXPECT_EQ(Identities[i], FileIdentityOf(Folder / Names[i])) << Names[i];
        }
    }
    EXPECT_NE(Identities[0], Identities[5]);
    EXPECT_EQ(Identities[5].Size, 7);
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

// A folder's watch reports what editors do to the files in it, and nothing when nothing
// happens; one watch serves any number of files.
#include "TestFiles.h"

#include "platform/FolderWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

using namespace varnholt;
using namespace varnholt::test;

namespace {

// True when the watch has news within a second, taken with TakeChanges.
bool ReportsChange(TFolderWatch& Watch) {
    pollfd Wait{Watch.Handle(), POLLIN, 0};
    return ::poll(&Wait, 1, 1000) == 1 && Watch.TakeChanges();
}

void Write(const std::string& Path, const std::string& Text,
           std::ios::openmode Mode = std::ios::binary) {
    std::ofstream(Path, Mode) << Text;
}

struct TCase {
    const char* What;
    std::function<void(const std::string& Folder)> Do;
};

} // namespace

TEST(FolderWatch, ReportsWhatEditorsDoToItsFiles) {
    const TCase Cases[] = {
        {"a file created", [](const std::string& F) { Write(F + "/new.txt", "x"); }},
        {"a file written in place",
         [](const std::string& F) { Write(F + "/a.txt", "more", std::ios::app); }},
        {"a file replaced under its name",
         [](const std::string& F) {
             Write(F + "/a.txt.tmp", "new content");
             std::rename((F + "/a.txt.tmp").c_str(), (F + "/a.txt").c_str());
         }},
        {"a file given new times",
         [](const std::string& F) {
             const timespec Times[2] = {{1, 0}, {1, 0}};
             ::utimensat(AT_FDCWD, (F + "/a.txt").c_str(), Times, 0);
         }},
        {"a file removed", [](const std::string& F) { std::remove((F + "/a.txt").c_str()); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TScratchFolder Folder;
        Write(Folder / "a.txt", "original");
        TFolderWatch Watch(Folder.Path());
        ASSERT_GE(Watch.Handle(), 0);
        EXPECT_FALSE(Watch.TakeChanges()); // nothing yet
        Case.Do(Folder.Path());
        EXPECT_TRUE(ReportsChange(Watch));
        EXPECT_FALSE(Watch.TakeChanges()); // taken
    }
}

TEST(FolderWatch, ReadingAFileIsNoChangeAndAMissingFolderHasNoWatch) {
    TScratchFolder Folder;
    Write(Folder / "a.txt", "original");
    TFolderWatch Watch(Folder.Path());
    ASSERT_GE(Watch.Handle(), 0);
    std::string Text;
    std::ifstream(Folder / "a.txt") >> Text;
    EXPECT_EQ(Text, "original");
    pollfd Wait{Watch.Handle(), POLLIN, 0};
    EXPECT_EQ(::poll(&Wait, 1, 100), 0);

    TFolderWatch Nowhere(Folder / "missing");
    EXPECT_EQ(Nowhere.Handle(), -1);
    EXPECT_FALSE(Nowhere.TakeChanges());
}

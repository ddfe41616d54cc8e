// The workspace root shared by copies of the program: each copy's session folder, and the
// start-up wipe that removes what earlier runs left but spares the sessions of live copies.
#include "TestFiles.h"

#include "platform/FileSystem.h"
#include "platform/WorkspaceLock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace varnholt;
using namespace varnholt::test;

namespace {

std::string Unslashed(const std::string& Folder) {
    return Folder.substr(0, Folder.size() - 1);
}

std::string NameOf(const std::string& Folder) {
    const std::string Path = Unslashed(Folder);
    return Path.substr(Path.rfind('/') + 1);
}

} // namespace

TEST(WorkspaceSessionTest, WipeSparesLiveSessionsOnly) {
    TScratchFolder Root;
    ForceDirectories(Root / "stale/sub");
    WriteFileBytes(Root / "stale/sub/entry.txt", BytesOf("left by an earlier run"));
    WriteFileBytes(Root / "stale.info", BytesOf("info"));
    auto Live = TWorkspaceSession::Create(Root.Path());
    ASSERT_NE(Live, nullptr);
    WriteFileBytes(Live->Path() + "sprites.lod.dir", BytesOf("in use"));
    auto Ended = TWorkspaceSession::Create(Root.Path());
    ASSERT_NE(Ended, nullptr);
    const std::string EndedPath = Ended->Path();
    WriteFileBytes(EndedPath + "left.txt", BytesOf("a copy that was killed"));
    Ended.reset(); // the lock goes with the copy; its non-empty folder stays behind

    ASSERT_TRUE(PathExists(EndedPath + "left.txt"));
    EXPECT_TRUE(WipeWorkspaceRoot(Root.Path()));

    EXPECT_EQ(FolderNames(Root.Path()), std::vector<std::string>{NameOf(Live->Path())});
    EXPECT_EQ(ReadFileBytes(Live->Path() + "sprites.lod.dir"), BytesOf("in use"));
}

TEST(WorkspaceSessionTest, LockHeldByAnotherProcessIsRespected) {
    TScratchFolder Root;
    int Ready[2], Done[2];
    ASSERT_EQ(pipe(Ready), 0);
    ASSERT_EQ(pipe(Done), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // The other copy: takes its session, says so, and keeps it until told to end.
        auto Session = TWorkspaceSession::Create(Root.Path());
        char Byte = Session ? 'y' : 'n';
        (void)!write(Ready[1], &Byte, 1);
        (void)!read(Done[0], &Byte, 1);
        _exit(0);
    }
    char Byte = 0;
    ASSERT_EQ(read(Ready[0], &Byte, 1), 1);
    ASSERT_EQ(Byte, 'y');
    const std::vector<std::string> Before = FolderNames(Root.Path());
    ASSERT_EQ(Before.size(), 1u);

    WipeWorkspaceRoot(Root.Path());
    EXPECT_EQ(FolderNames(Root.Path()), Before);

    ASSERT_EQ(write(Done[1], "x", 1), 1);
    int Status = 0;
    waitpid(Child, &Status, 0);
    // That copy ended without its clean-up (as a killed one does): the next wipe takes it.
    WipeWorkspaceRoot(Root.Path());
    EXPECT_TRUE(FolderNames(Root.Path()).empty());
    for (int Handle : {Ready[0], Ready[1], Done[0], Done[1]})
        close(Handle);
}

TEST(WorkspaceSessionTest, WipeNeverFollowsLinks) {
    TScratchFolder Root;
    TScratchFolder Elsewhere;
    WriteFileBytes(Elsewhere / "precious.txt", BytesOf("not ours"));
    ASSERT_EQ(symlink(Unslashed(Elsewhere.Path()).c_str(), (Root / "link").c_str()), 0);
    WipeWorkspaceRoot(Root.Path());
    EXPECT_TRUE(FolderNames(Root.Path()).empty());
    EXPECT_EQ(ReadFileBytes(Elsewhere / "precious.txt"), BytesOf("not ours"));
}

TEST(WorkspaceSessionTest, SessionsAreDistinctAndNeedAWritableRoot) {
    TScratchFolder Root;
    auto First = TWorkspaceSession::Create(Root.Path());
    auto Second = TWorkspaceSession::Create(Root.Path());
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    EXPECT_NE(First->Path(), Second->Path());
    EXPECT_TRUE(DirectoryExists(First->Path()));
    EXPECT_EQ(TWorkspaceSession::Create(Root / "missing"), nullptr);
    EXPECT_TRUE(IsWritableFolder(Root.Path()));
    EXPECT_FALSE(IsWritableFolder(Root / "missing"));
}

// Two copies of the program running at once, as separate processes sharing one workspace
// root: the second's start-up leaves the first's live workspace alone, and closing either
// removes its own workspace only.
#include "ChildProcess.h"
#include "TestFiles.h"

#include "model/shared/FileRoutines.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace varnholt::test {
namespace {

// The inode of every folder that process Pid holds an flock on.
std::vector<ino_t> LockedInodes(int Pid) {
    std::vector<ino_t> Inodes;
    std::ifstream Locks("/proc/locks");
    for (std::string Line; std::getline(Locks, Line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"
        std::istringstream Fields(Line);
        std::string Number, Kind, Mode, Access, Owner, Device;
        Fields >> Number >> Kind >> Mode >> Access >> Owner >> Device;
        if (Kind == "FLOCK" && Owner == std::to_string(Pid))
            Inodes.push_back(std::stoul(Device.substr(Device.rfind(':') + 1)));
    }
    return Inodes;
}

class TwoCopies : public ::testing::Test {
protected:
    void SetUp() override {
        // The program keeps its workspace root beside itself, so each test gets its own.
        ForceDirectories(Scratch / "bin");
        Program = Scratch / "bin/varnholt";
        if (::link(VARNHOLT_GUI, Program.c_str()) != 0) {
            WriteFileBytes(Program, ReadFileBytes(VARNHOLT_GUI));
            ::chmod(Program.c_str(), 0755);
        }
        Root = Scratch / "bin/Temp/";
        // The copies remember their frame: in the scratch folder, not the user's settings.
        ::setenv("XDG_CONFIG_HOME", (Scratch / "config").c_str(), 1);
    }

    // The session folder a copy holds locked, once it has one (empty when it never does).
    // Folders in Earlier were there before the copy started: its start-up wipe locks such a
    // folder for a moment while it deletes it, but it is never the copy's session.
    std::string SessionOf(const TRunningProgram& Copy, const std::vector<std::string>& Earlier) {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < Deadline) {
            const std::vector<ino_t> Locked = LockedInodes(Copy.Pid());
            for (const std::string& Name : FolderNames(Root)) {
                struct stat St {};
                if (std::find(Earlier.begin(), Earlier.end(), Name) == Earlier.end() &&
                    ::lstat((Root + Name).c_str(), &St) == 0 && S_ISDIR(St.st_mode) &&
                    std::find(Locked.begin(), Locked.end(), St.st_ino) != Locked.end())
                    return Root + Name + "/";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    TScratchFolder Scratch;
    std::string Program;
    std::string Root;
};

TEST_F(TwoCopies, KeepTheirWorkspacesApart) {
    // What a copy that was killed left behind goes with the next start-up.
    ForceDirectories(Root + "session-killed");
    WriteFileBytes(Root + "session-killed/entry.txt", BytesOf("left by a killed copy"));

    const std::vector<std::string> BeforeFirst = FolderNames(Root);
    TRunningProgram First(Program, {});
    const std::string FirstSession = SessionOf(First, BeforeFirst);
    ASSERT_FALSE(FirstSession.empty()) << "the first copy took no session folder";
    EXPECT_FALSE(PathExists(Root + "session-killed"));
    // An archive's workspace, as the first copy has it while a browser is open.
    ForceDirectories(FirstSession + "sprites.lod.d");
    WriteFileBytes(FirstSession + "sprites.lod.d/entry.txt", BytesOf("being edited"));

    const std::vector<std::string> BeforeSecond = FolderNames(Root);
    TRunningProgram Second(Program, {});
    const std::string SecondSession = SessionOf(Second, BeforeSecond);
    ASSERT_FALSE(SecondSession.empty()) << "the second copy took no session folder";
    EXPECT_NE(SecondSession, FirstSession);
    EXPECT_EQ(ReadFileBytes(FirstSession + "sprites.lod.d/entry.txt"), BytesOf("being edited"));

    // Closed by the system's request, the second copy ends cleanly and takes only its own.
    const TChildEnd SecondEnd = Second.Stop(SIGTERM);
    EXPECT_EQ(SecondEnd.Exit, 0) << SecondEnd.Err;
    EXPECT_FALSE(PathExists(SecondSession));
    EXPECT_EQ(ReadFileBytes(FirstSession + "sprites.lod.d/entry.txt"), BytesOf("being edited"));

    // The first, its workspace emptied as its browser would on closing, leaves nothing.
    DeleteDirectory(FirstSession + "sprites.lod.d");
    const TChildEnd FirstEnd = First.Stop(SIGTERM);
    EXPECT_EQ(FirstEnd.Exit, 0) << FirstEnd.Err;
    EXPECT_TRUE(FolderNames(Root).empty());
}

} // namespace
} // namespace varnholt::test

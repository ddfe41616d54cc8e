// Ctrl+C (SIGINT), SIGTERM and SIGHUP while varnholt-cli changes an archive: the command
// stops, removes what it made (its workspace beside the archive, the unfinished new
// archive) and exits with 128 plus the signal's number; the archive stays as it was.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace varnholt::test {
namespace {

using TNames = std::vector<std::string>;

// A pipe with a name, standing in for a file the command reads: opening it for reading
// waits for a writer, so when the test's own open for writing goes through, the command is
// at that open (and goes on from there).
class TSlowFile {
public:
    explicit TSlowFile(const std::string& Path) : FPath(Path) { ::mkfifo(Path.c_str(), 0600); }
    ~TSlowFile() { Release(); }
    // True once the command opened the file for reading.
    bool Opened() {
        if (FWriter < 0)
            FWriter = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return FWriter >= 0;
    }
    // Ends the file (the command, which takes its size as 0, may have closed it already).
    void Release() {
        if (FWriter >= 0)
            ::close(FWriter);
        FWriter = -1;
    }

private:
    std::string FPath;
    int FWriter = -1;
};

struct TCancelCase {
    const char* Label;
    int Signal;
};

class CliCancel : public ::testing::TestWithParam<TCancelCase> {
protected:
    // Runs varnholt-cli with Args; once UnderWay holds (asked again with the command
    // stopped, so that it cannot run past it meanwhile), sends the signal, lets the command
    // go on and Release what it waits for, and returns how it ended.
    TChildEnd Interrupt(const std::vector<std::string>& Args, const std::function<bool()>& UnderWay,
                        const std::function<void()>& Release = {}) {
        TRunningProgram Cli(VARNHOLT_CLI, Args);
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool Sent = false;
        while (!Sent && std::chrono::steady_clock::now() < Deadline) {
            if (!UnderWay()) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            ::kill(Cli.Pid(), SIGSTOP);
            if (UnderWay()) {
                ::kill(Cli.Pid(), GetParam().Signal);
                Sent = true;
            }
            ::kill(Cli.Pid(), SIGCONT);
        }
        EXPECT_TRUE(Sent) << "the command was never seen under way";
        if (Release)
            Release();
        return Cli.Stop(0);
    }

    // True while a workspace of an edit lies in Folder beside the archive, which is still
    // the file it was (a save that completed has put a new file in its place).
    static std::function<bool()> EditUnderWay(const std::string& Folder,
                                              const std::string& Archive) {
        struct stat Before {};
        ::stat(Archive.c_str(), &Before);
        return [Folder, Archive, Inode = Before.st_ino] {
            struct stat Now {};
            bool Workspace = false;
            for (const std::string& Name : FolderNames(Folder))
                Workspace = Workspace || Name.rfind(".varnholt-edit-", 0) == 0;
            return Workspace && ::stat(Archive.c_str(), &Now) == 0 && Now.st_ino == Inode;
        };
    }

    void ExpectCancelled(const TChildEnd& End, const std::string& Folder, const TNames& Before) {
        EXPECT_EQ(End.Signal, 0) << "ended by the signal instead of stopping";
        EXPECT_EQ(End.Exit, 128 + GetParam().Signal) << End.Err;
        EXPECT_EQ(FolderNames(Folder), Before);
    }

    TScratchFolder Scratch;
};

// Enough entries that loading and writing them takes a while.
TBytes ManyEntries() {
    std::vector<TEntrySpec> Entries;
    for (int i = 0; i < 20000; ++i)
        Entries.push_back(
            {"e" + std::to_string(i) + ".wav", TBytes(1024, static_cast<uint8_t>(i))});
    return BuildSnd(Entries);
}

// One command that writes the archive. A command that reads a file of its own is held at
// it (a named pipe, SlowFile); the others are caught while their workspace is there. Rest
// follows the archive's name; "@" starts a name in the command's folder.
struct TCommandCase {
    const char* Command;
    std::vector<std::string> Rest;
    const char* SlowFile; // nullptr: none
};

const TCommandCase kCommands[] = {
    {"pack", {"@dir"}, "dir/a.wav"},          {"add", {"@slow.wav"}, "slow.wav"},
    {"merge", {"@src.snd"}, nullptr},         {"delete", {"e7.wav"}, nullptr},
    {"rename", {"e7.wav", "x.wav"}, nullptr},
};

// Whichever step the request comes at, the archive stays byte for byte as it was, nothing
// stays beside it, and the command ends with 128 plus the signal.
TEST_P(CliCancel, EveryWritingCommandLeavesTheArchiveAndItsFolderAsTheyWere) {
    const TBytes Many = ManyEntries();
    const TBytes Few = BuildSnd({{"a.wav", BytesOf("aa")}, {"b.wav", BytesOf("bb")}});
    for (const TCommandCase& Case : kCommands) {
        SCOPED_TRACE(Case.Command);
        const std::string Folder = Scratch / (std::string(Case.Command) + "/");
        ::mkdir(Folder.c_str(), 0700);
        // pack reads every entry's file from the folder: a few entries are enough.
        const bool Pack = std::string(Case.Command) == "pack";
        const TBytes& Original = Pack ? Few : Many;
        const std::string Archive = Folder + "h.snd";
        WriteFileBytes(Archive, Original);
        if (Pack) {
            ::mkdir((Folder + "dir").c_str(), 0700);
            WriteFileBytes(Folder + "dir/b.wav", BytesOf("new"));
        }
        WriteFileBytes(Folder + "src.snd", BuildSnd({{"new.wav", BytesOf("merged")}}));
        std::optional<TSlowFile> Slow;
        if (Case.SlowFile != nullptr)
            Slow.emplace(Folder + Case.SlowFile);
        std::vector<std::string> Args = {Case.Command, Archive};
        for (const std::string& Item : Case.Rest)
            Args.push_back(Item[0] == '@' ? Folder + Item.substr(1) : Item);
        const TNames Before = FolderNames(Folder);

        const TChildEnd End =
            Slow ? Interrupt(
                       Args, [&] { return Slow->Opened(); }, [&] { Slow->Release(); })
                 : Interrupt(Args, EditUnderWay(Folder, Archive));
        ExpectCancelled(End, Folder, Before);
        EXPECT_EQ(ReadFileBytes(Archive), Original);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CliCancel,
                         ::testing::Values(TCancelCase{"CtrlC", SIGINT},
                                           TCancelCase{"Terminate", SIGTERM}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

} // namespace
} // namespace varnholt::test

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

    // True while a workspace of an edit lies beside the archive, which is still the file
    // it was (a save that completed has put a new file in its place).
    std::function<bool()> EditUnderWay(const std::string& Archive) {
        struct stat Before {};
        ::stat(Archive.c_str(), &Before);
        return [this, Archive, Inode = Before.st_ino] {
            struct stat Now {};
            bool Workspace = false;
            for (const std::string& Name : FolderNames(Scratch.Path()))
                Workspace = Workspace || Name.rfind(".varnholt-edit-", 0) == 0;
            return Workspace && ::stat(Archive.c_str(), &Now) == 0 && Now.st_ino == Inode;
        };
    }

    void ExpectCancelled(const TChildEnd& End, const TNames& Before) {
        EXPECT_EQ(End.Signal, 0) << "ended by the signal instead of stopping";
        EXPECT_EQ(End.Exit, 128 + GetParam().Signal) << End.Err;
        EXPECT_EQ(FolderNames(Scratch.Path()), Before);
    }

    TScratchFolder Scratch;
};

// Enough entries that writing them takes a while.
TBytes ManyEntries() {
    std::vector<TEntrySpec> Entries;
    for (int i = 0; i < 20000; ++i)
        Entries.push_back(
            {"e" + std::to_string(i) + ".wav", TBytes(1024, static_cast<uint8_t>(i))});
    return BuildSnd(Entries);
}

TEST_P(CliCancel, AddLeavesNothingBesideTheArchive) {
    const TBytes Original = BuildSnd({{"a.wav", BytesOf("aa")}});
    const std::string Archive = Scratch.Write("h.snd", Original);
    TSlowFile Slow(Scratch / "slow.wav");
    const TNames Before = FolderNames(Scratch.Path());
    const TChildEnd End = Interrupt(
        {"add", Archive, Scratch / "slow.wav"}, [&] { return Slow.Opened(); },
        [&] { Slow.Release(); });
    ExpectCancelled(End, Before);
    EXPECT_EQ(ReadFileBytes(Archive), Original);
}

TEST_P(CliCancel, PackLeavesNothingBesideTheArchive) {
    const TBytes Original = BuildSnd({{"a.wav", BytesOf("aa")}, {"b.wav", BytesOf("bb")}});
    const std::string Archive = Scratch.Write("h.snd", Original);
    ::mkdir((Scratch / "dir").c_str(), 0700);
    TSlowFile Slow(Scratch / "dir/a.wav");
    WriteFileBytes(Scratch / "dir/b.wav", BytesOf("new"));
    const TNames Before = FolderNames(Scratch.Path());
    const TChildEnd End = Interrupt(
        {"pack", Archive, Scratch / "dir"}, [&] { return Slow.Opened(); }, [&] { Slow.Release(); });
    ExpectCancelled(End, Before);
    EXPECT_EQ(ReadFileBytes(Archive), Original);
}

// Nothing that the command reads can hold it: it is caught between two steps. A request
// that comes too late to stop the save still ends the command so; the archive is whole.
TEST_P(CliCancel, DeleteAndRenameLeaveNothingBesideTheArchive) {
    const TBytes Original = ManyEntries();
    const std::vector<std::string> Edits[] = {{"delete", "e7.wav"}, {"rename", "e7.wav", "x.wav"}};
    for (const std::vector<std::string>& Edit : Edits) {
        SCOPED_TRACE(Edit[0]);
        const std::string Archive = Scratch.Write("many.snd", Original);
        std::vector<std::string> Args = Edit;
        Args.insert(Args.begin() + 1, Archive);
        const TNames Before = FolderNames(Scratch.Path());
        const TChildEnd End = Interrupt(Args, EditUnderWay(Archive));
        ExpectCancelled(End, Before);
        const TBytes After = ReadFileBytes(Archive);
        if (After != Original) { // saved before the request came: the whole edit is there
            EXPECT_EQ(After.size(),
                      Edit[0] == "delete" ? Original.size() - 48 - 1024 : Original.size());
            EXPECT_EQ(Int32At(After, 0), Edit[0] == "delete" ? 19999 : 20000);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CliCancel,
                         ::testing::Values(TCancelCase{"CtrlC", SIGINT},
                                           TCancelCase{"Terminate", SIGTERM}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

} // namespace
} // namespace varnholt::test

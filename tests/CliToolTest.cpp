// varnholt-cli as a whole: its version, its help, and the progress line of long commands,
// which shows on a terminal only.
#include "ArchiveImages.h"
#include "ChildProcess.h"
#include "TestFiles.h"

#include "ProgressLine.h"
#include "model/archives/SoundFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace varnholt::test {
namespace {

using cli::TProgressLine;

// Checks the command-line program's version, help and progress display, first on the progress line
// by itself and then on the real program. The line tests write to a memory stream and set the
// clock by hand, so redraw times and rates are exact, also when an archive job drives the line.
// The command tests start the program through RunCli and, where progress matters, use Prepare to
// connect its standard error to a pseudo-terminal that the test reads afterwards. Without that
// terminal the same commands must leave standard error empty.
TChildEnd RunCli(const std::vector<std::string>& Args,
                 const std::function<void()>& Prepare = nullptr) {
    return RunProgram(VARNHOLT_CLI, Args, Prepare);
}

// What a TProgressLine wrote, caught in memory.
class TCapture {
public:
    TCapture() : FFile(::open_memstream(&FBuffer, &FSize)) {}
    // The stream has to be closed first, because it still uses the buffer; after that the buffer
    // belongs to the caller and must be freed.
    ~TCapture() {
        std::fclose(FFile);
        std::free(FBuffer);
    }
    // A copy would close the same stream and free the same buffer a second time.
    TCapture(const TCapture&) = delete;
    TCapture& operator=(const TCapture&) = delete;
    std::FILE* File() const { return FFile; }
    // The buffer pointer and size are brought up to date only by a flush or close, so reading them
    // without the flush could give old text. Can be called repeatedly while the line is still
    // being written.
    std::string Text() {
        std::fflush(FFile);
        return std::string(FBuffer, FSize);
    }

private:
    // Declared before FFile so that these initial values are in place before open_memstream
    // receives the addresses.
    char* FBuffer = nullptr;
    size_t FSize = 0;
    std::FILE* FFile;
};

// One drawing of the line, as the terminal receives it.
std::string Drawn(const std::string& Text) {
    // The carriage return goes back to the first column, and the escape sequence clears what is
    // left of a longer earlier text.
    return "\r" + Text + "\033[K";
}

// ---- the line itself, on a clock the test sets ----

class ProgressLineTest : public ::testing::Test {
protected:
    double Now = 0;
    TCapture Out;
    // The lambda refers to the fixture's Now, so assigning to Now moves the time for a line that
    // already exists.
    TProgressLine::TClock Clock() {
        return [this] { return Now; };
    }
};

TEST_F(ProgressLineTest, ShowsEntriesAndRateRedrawnInPlace) {
    {
        // The line takes its start time here, with Now at 0. The inner block destroys it before
        // the text is read, so the final line break is included.
        TProgressLine Line("unpack", Out.File(), true, Clock());
        Now = 0.5;
        // Rates are averages since the start, with 1 MB as 1,000,000 bytes: 1,000,000 in 0.5 s
        // gives 2.0, 5,000,000 in 2 s gives 2.5, and 7,000,000 in 2 s gives 3.5.
        Line.Update(1, 4, 1'000'000);
        Now = 2.0;
        Line.Update(3, 4, 5'000'000);
        Line.Update(4, 4, 7'000'000); // the last entry is drawn however soon it comes
    }
    EXPECT_EQ(Out.Text(), Drawn("unpack: 1 of 4 entries, 2.0 MB/s") +
                              Drawn("unpack: 3 of 4 entries, 2.5 MB/s") +
                              Drawn("unpack: 4 of 4 entries, 3.5 MB/s") + "\n");
}

TEST_F(ProgressLineTest, RedrawsAtMostTenTimesASecondButEndsWithTheLastState) {
    TProgressLine Line("pack", Out.File(), true, Clock());
    Now = 1.0;
    Line.Update(1, 10, 1'000'000);
    Now = 1.05;
    Line.Update(2, 10, 2'000'000); // too soon: not drawn
    // A tenth of a second after the drawing at 1.0, not after the skipped update at 1.05, so this
    // one is drawn: 3,000,000 / 1.1 s rounds to 2.7 MB/s.
    Now = 1.1;
    Line.Update(3, 10, 3'000'000);
    Now = 1.15;
    Line.Update(4, 10, 4'000'000); // not drawn until the line ends
    EXPECT_EQ(Out.Text(),
              Drawn("pack: 1 of 10 entries, 1.0 MB/s") + Drawn("pack: 3 of 10 entries, 2.7 MB/s"));
    Now = 2.0;
    // Draws the state that was held back, with the time of this call: 4,000,000 bytes over 2.0 s
    // give 2.0 MB/s, not the 3.5 of the moment when the update came.
    Line.Finish();
    Line.Finish(); // ends the line once
    EXPECT_EQ(Out.Text(), Drawn("pack: 1 of 10 entries, 1.0 MB/s") +
                              Drawn("pack: 3 of 10 entries, 2.7 MB/s") +
                              Drawn("pack: 4 of 10 entries, 2.0 MB/s") + "\n");
}

TEST_F(ProgressLineTest, CompleteCountsEveryEntryAndEndsTheLine) {
    TProgressLine Line("unpack", Out.File(), true, Clock());
    Now = 1.0;
    Line.Update(2, 5, 1'000'000);
    // Raises the count to 5 of 5 but leaves the byte total alone, so the rate stays at 1.0. The
    // redraw comes at once, although no time has passed since the last one.
    Line.Complete();
    EXPECT_EQ(Out.Text(), Drawn("unpack: 2 of 5 entries, 1.0 MB/s") +
                              Drawn("unpack: 5 of 5 entries, 1.0 MB/s") + "\n");
}

TEST_F(ProgressLineTest, SilentWhenNotOnATerminal) {
    {
        TProgressLine Disabled("unpack", Out.File(), false, Clock());
        Disabled.Update(1, 2, 10);
        // The last entry would be drawn without delay on an active line, so silence here does not
        // come from the limit on redraws.
        Disabled.Update(2, 2, 20);
        Disabled.Complete();
        // The real test, on a memory stream, which is no terminal.
        TProgressLine Real("unpack", Out.File());
        Real.Update(2, 2, 20);
    }
    EXPECT_EQ(Out.Text(), "");
}

// A line that was never updated must not leave even a line break when it is destroyed.
TEST_F(ProgressLineTest, NothingDrawnNothingEnded) {
    { TProgressLine Line("unpack", Out.File(), true, Clock()); }
    EXPECT_EQ(Out.Text(), "");
}

// ---- the line bound to an archive: entries and bytes as unpack and pack do them ----

// Two entries of 2,000,000 and 500,000 bytes and an empty one at the end.
const std::vector<TEntrySpec> kSound = {
    {"a.wav", TBytes(2'000'000, 'a')}, {"b.wav", TBytes(500'000, 'b')}, {"c.wav", {}}};

TEST_F(ProgressLineTest, UnpackCountsTheEntriesAndTheirBytes) {
    TScratchFolder Scratch;
    WriteFileBytes(Scratch / "s.snd", BuildSnd(kSound));
    THMM3SoundFile Archive;
    {
        TProgressLine Line("unpack", Out.File(), true, Clock());
        TJob Job;
        // Connects the job's progress to Line, so it has to come before the job is used, and Line
        // must live until the work is done.
        ShowArchiveProgress(Job, Line);
        Now = 1.0; // every update comes at one second: only the first and the end are drawn
        Archive.UnpackToFolder(Scratch / "s.snd", Scratch / "dir", {}, Job);
        Line.Complete();
    }
    // After one second, 2,000,000 bytes give 2.0 MB/s and both files together 2.5. The second
    // entry falls on the same instant as the first and is not drawn.
    EXPECT_EQ(Out.Text(), Drawn("unpack: 1 of 3 entries, 2.0 MB/s") +
                              Drawn("unpack: 3 of 3 entries, 2.5 MB/s") + "\n");
}

TEST_F(ProgressLineTest, PackCountsWhatItWritesNotWhatTheArchiveHeld) {
    TScratchFolder Scratch;
    WriteFileBytes(Scratch / "s.snd", BuildSnd(kSound));
    WriteFileBytes(Scratch / "a.wav", TBytes(2'000'000, 'a'));
    WriteFileBytes(Scratch / "b.wav", TBytes(1'000'000, 'b')); // grown by 500,000 bytes
    WriteFileBytes(Scratch / "c.wav", {});
    THMM3SoundFile Archive;
    // Loads the list of entries from the archive; their new contents then come from the scratch
    // folder.
    Archive.ReadDirectoryFromFile(Scratch / "s.snd");
    {
        TProgressLine Line("pack", Out.File(), true, Clock());
        TJob Job;
        ShowArchiveProgress(Job, Line);
        Now = 1.0;
        Archive.SaveToFileFrom(Scratch / "s.snd", Scratch.Path(), Job);
    }
    // The first drawing comes before any entry is done. The end shows 2,000,000 + 1,000,000 bytes
    // in one second; counting the sizes in the old archive would give 2.5.
    EXPECT_EQ(Out.Text(), Drawn("pack: 0 of 3 entries, 0.0 MB/s") +
                              Drawn("pack: 3 of 3 entries, 3.0 MB/s") + "\n");
}

// ---- the command line ----

// A pseudo-terminal for a child's standard error: what the child writes there arrives at
// the master side unchanged (raw mode).
class TTerminal {
public:
    TTerminal() {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The slave side can be opened only after both grantpt and unlockpt have succeeded.
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            throw std::runtime_error("no pseudo-terminal");
        // ptsname returns a pointer to storage that a later call may overwrite, so the name is
        // copied.
        FSlaveName = ::ptsname(FMaster);
        // Held open here too, so that what the child wrote stays readable after it ends.
        FSlave = ::open(FSlaveName.c_str(), O_RDWR | O_NOCTTY);
        termios Mode{};
        ::tcgetattr(FSlave, &Mode);
        ::cfmakeraw(&Mode);
        ::tcsetattr(FSlave, TCSANOW, &Mode);
        ::fcntl(FMaster, F_SETFL, O_NONBLOCK);
    }
    ~TTerminal() {
        ::close(FSlave);
        ::close(FMaster);
    }
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    // For Prepare: the child's standard error becomes this terminal.
    std::function<void()> AsStandardError() const {
        // Takes the name by value, so the function does not refer back to this object. O_NOCTTY
        // keeps the terminal from becoming the controlling terminal of the process.
        return [Name = FSlaveName] {
            const int Fd = ::open(Name.c_str(), O_RDWR | O_NOCTTY);
            ::dup2(Fd, STDERR_FILENO);
            ::close(Fd);
        };
    }
    std::string Read() const {
        std::string Text;
        char Buffer[4096];
        ssize_t Got;
        // The master does not block, so the loop ends as soon as nothing is waiting. With the
        // slave held open, a blocking read would wait forever. Call this after the child has
        // ended, or its later output is missed.
        while ((Got = ::read(FMaster, Buffer, sizeof Buffer)) > 0)
            Text.append(Buffer, static_cast<size_t>(Got));
        return Text;
    }

private:
    int FMaster = -1;
    int FSlave = -1;
    std::string FSlaveName;
};

TEST(CliTool, VersionComesFromTheVersionBlock) {
    const TChildEnd R = RunCli({"--version"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Out, "varnholt-cli " VARNHOLT_EXPECTED_VERSION "\n");
    EXPECT_EQ(RunCli({"--version", "extra"}).Exit, 2);
}

TEST(CliTool, HelpExplainsEveryCommandItLists) {
    const TChildEnd List = RunCli({"help"});
    ASSERT_EQ(List.Exit, 0);
    // Skips the heading itself, which is 10 characters long with its line break, so that the first
    // line read is a command.
    std::istringstream Lines(List.Out.substr(List.Out.find("commands:\n") + 10));
    std::string Line;
    int Commands = 0;
    while (std::getline(Lines, Line)) {
        std::istringstream Fields(Line);
        std::string Name, Usage;
        // The first word is the command, and the rest, after the aligning blanks, is its usage,
        // which must come back word for word in that command's own help.
        Fields >> Name;
        std::getline(Fields >> std::ws, Usage);
        const TChildEnd Help = RunCli({"help", Name});
        EXPECT_EQ(Help.Exit, 0) << Name;
        const std::string UsageLine = "usage: varnholt-cli " + Name + " " + Usage + "\n";
        EXPECT_EQ(Help.Out.substr(0, UsageLine.size()), UsageLine) << Name;
        EXPECT_GT(Help.Out.size(), UsageLine.size() + 20) << Name << " has no explanation";
        ++Commands;
    }
    // Keeps the test from passing when the list is empty and the loop has checked nothing.
    EXPECT_GE(Commands, 9);
}

TEST(CliTool, HelpRefusesWhatItCannotExplain) {
    const TChildEnd Unknown = RunCli({"help", "unzip"});
    EXPECT_EQ(Unknown.Exit, 2);
    EXPECT_EQ(Unknown.Out, "");
    // Only the start is compared, so more text may follow the message.
    EXPECT_EQ(Unknown.Err.rfind("varnholt-cli: unknown command \"unzip\"\n", 0), 0u) << Unknown.Err;
    const TChildEnd Two = RunCli({"help", "list", "pack"});
    EXPECT_EQ(Two.Exit, 2);
    EXPECT_EQ(Two.Err, "usage: varnholt-cli help [COMMAND]\n");
}

TEST(CliTool, LongCommandsShowProgressOnATerminalOnly) {
    TScratchFolder Scratch;
    WriteFileBytes(Scratch / "s.snd", BuildSnd(kSound));
    ::mkdir((Scratch / "dir").c_str(), 0777);
    WriteFileBytes(Scratch / "dir/c.wav", {}); // the empty entry, which unpack does not write
    struct TCase {
        std::vector<std::string> Args;
        std::string Label;
    };
    // The order matters: pack reads the folder that unpack fills in the case before.
    for (const TCase& Case :
         {TCase{{"unpack", Scratch / "s.snd", Scratch / "dir"}, "unpack"},
          TCase{{"pack", Scratch / "s.snd", Scratch / "dir", Scratch / "new.snd"}, "pack"},
          TCase{{"test", Scratch / "s.snd"}, "test"}}) {
        // A new terminal for each case, so that Shown holds the output of one command.
        const TTerminal Terminal;
        const TChildEnd OnTerminal = RunCli(Case.Args, Terminal.AsStandardError());
        ASSERT_EQ(OnTerminal.Exit, 0) << Case.Label;
        const std::string Shown = Terminal.Read();
        EXPECT_NE(Shown.find("\r" + Case.Label + ": 3 of 3 entries, "), std::string::npos)
            << Case.Label << ": " << Shown;
        EXPECT_NE(Shown.find(" MB/s\033[K\n"), std::string::npos) << Case.Label;
        EXPECT_EQ(Shown.back(), '\n') << Case.Label;

        // The same command again, without the terminal. It now finds its output from the first run
        // in place and must still succeed.
        const TChildEnd Captured = RunCli(Case.Args);
        EXPECT_EQ(Captured.Exit, 0) << Case.Label;
        EXPECT_EQ(Captured.Err, "") << Case.Label;
    }
    // Packing the unpacked files again must reproduce the archive byte for byte.
    EXPECT_EQ(ReadFileBytes(Scratch / "new.snd"), BuildSnd(kSound));
}

TEST(CliTool, AnErrorAfterProgressStartsOnALineOfItsOwn) {
    TScratchFolder Scratch;
    WriteFileBytes(Scratch / "s.snd", BuildSnd(kSound));
    ASSERT_EQ(RunCli({"unpack", Scratch / "s.snd", Scratch / "dir"}).Exit, 0);
    ::unlink((Scratch / "dir/b.wav").c_str()); // pack fails at the second entry
    const TTerminal Terminal;
    const TChildEnd R = RunCli({"pack", Scratch / "s.snd", Scratch / "dir", Scratch / "new.snd"},
                               Terminal.AsStandardError());
    EXPECT_EQ(R.Exit, 1);
    const std::string Shown = Terminal.Read();
    const size_t Error = Shown.find("Cannot open file");
    ASSERT_NE(Error, std::string::npos) << Shown;
    // Guards the index Error - 1 below. The character right before the message must be the line
    // break that ended the progress line.
    ASSERT_GT(Error, 0u);
    EXPECT_EQ(Shown[Error - 1], '\n') << Shown;
}

} // namespace
} // namespace varnholt::test

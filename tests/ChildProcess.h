// Running code or a program in a child process, so that a test can give it limits, another
// identity or a violent end without harming the test process itself.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace varnholt::test {

// How a child ended: its exit code (or -1), the signal that ended it (or 0), what it wrote
// to standard output and error, and its peak resident memory in KiB.
struct TChildEnd {
    int Exit = -1;
    int Signal = 0;
    std::string Out;
    std::string Err;
    long PeakRssKiB = 0;
};

// Runs Body in a forked child after Prepare; Body's result is the child's exit code.
TChildEnd RunInChild(const std::function<int()>& Body,
                     const std::function<void()>& Prepare = nullptr);

// Runs Program with Args in a child after Prepare (in the child, before the exec).
TChildEnd RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                     const std::function<void()>& Prepare = nullptr);

// A program started in the background; ended with a signal by Stop, else killed when this
// object goes.
class TRunningProgram {
public:
    TRunningProgram(const std::string& Program, const std::vector<std::string>& Args);
    ~TRunningProgram();
    TRunningProgram(const TRunningProgram&) = delete;
    TRunningProgram& operator=(const TRunningProgram&) = delete;

    int Pid() const { return FPid; }
    // Sends Signal and waits for the end (SIGKILL after TimeoutSeconds).
    TChildEnd Stop(int Signal, int TimeoutSeconds = 60);

private:
    int FPid = -1;
    std::FILE* FOut = nullptr;
    std::FILE* FErr = nullptr;
};

// For Prepare: file writes beyond Bytes fail with EFBIG instead of raising SIGXFSZ, as on a
// full disk. RLIM_INFINITY lifts the limit again.
void LimitFileSizeQuietly(rlim_t Bytes);
// For Prepare: the first write beyond Bytes ends the process with SIGXFSZ, mid-write and
// without any clean-up, as a kill at that moment would.
void LimitFileSizeFatally(rlim_t Bytes);
// One system call a traced child made: its number, its first four arguments, its result.
struct TSystemCall {
    long Number = -1;
    unsigned long long Arguments[4] = {};
    long long Result = 0;
};

// Runs Body in a forked child under trace and returns the system calls its thread made, in
// order. Returns nothing where the machine cannot be traced so (not x86-64, or tracing
// forbidden).
std::vector<TSystemCall> RecordSystemCalls(const std::function<void()>& Body);

// For Prepare: runs as the unprivileged user "nobody" when started as root, so that file
// permissions apply to the child.
void DropRootPrivileges();
// For Prepare: opening an unnamed file (O_TMPFILE) fails with EOPNOTSUPP, as on the file
// systems that do not offer it.
void RefuseUnnamedFiles();
// For Prepare: every rename fails with EIO, as when the disk fails at the last step.
void FailRenames();
// For Prepare: every flush to the disk (fsync, fdatasync) fails with EIO, as when the disk
// cannot write what the file system held back.
void FailFlushes();

} // namespace varnholt::test

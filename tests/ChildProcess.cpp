/*
 * Runs a function or program in a forked child and hands back how it ended, what it wrote and its
 * peak memory. Start forks with output redirected to two temporary files, the parent reaps the
 * child with wait4, and Finish then reads and closes both files, which are complete only once the
 * child is gone. The limit, user and filter functions change the calling process itself, so they
 * belong in the child, before the exec. RecordSystemCalls forks by itself and steps its child
 * through system call stops.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varnholt::test {

namespace {

// The child's writes moved the file offset it shares with the parent, so the rewind has to come
// first. Takes ownership of File; closing it also deletes the unnamed file.
std::string ReadAll(std::FILE* File) {
    std::string Text;
    std::rewind(File);
    char Chunk[4096];
    for (size_t N; (N = std::fread(Chunk, 1, sizeof Chunk, File)) > 0;)
        Text.append(Chunk, N);
    std::fclose(File);
    return Text;
}

// Starts Body in a child whose output goes to Out and Err: unnamed files rather than pipes,
// as the child may write much and the parent reads only after it ended.
pid_t Start(const std::function<int()>& Body, const std::function<void()>& Prepare, std::FILE*& Out,
            std::FILE*& Err) {
    Out = std::tmpfile();
    Err = std::tmpfile();
    if (Out == nullptr || Err == nullptr)
        throw std::runtime_error("cannot create the files for a child's output");
    // Text still buffered here would be copied by fork and come out a second time, in the child's
    // output.
    std::fflush(nullptr);
    const pid_t Child = ::fork();
    if (Child < 0)
        throw std::runtime_error("cannot fork");
    if (Child == 0) {
        ::dup2(::fileno(Out), STDOUT_FILENO);
        ::dup2(::fileno(Err), STDERR_FILENO);
        const rlimit NoCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &NoCore);
        if (Prepare)
            Prepare();
        const int Code = Body();
        // _exit flushes no stdio buffers and runs no exit handlers inherited from the test
        // process, so the flush has to be explicit.
        std::fflush(nullptr);
        ::_exit(Code);
    }
    return Child;
}

// Exit and Signal exclude each other: a child returning 3 gives 3 and 0, one ended by SIGKILL
// gives -1 and 9.
TChildEnd Finish(int Status, const rusage& Usage, std::FILE* Out, std::FILE* Err) {
    TChildEnd End;
    End.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    End.Signal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
    End.Out = ReadAll(Out);
    End.Err = ReadAll(Err);
    End.PeakRssKiB = Usage.ru_maxrss;
    return End;
}

// Returns only if execv fails. Argv borrows the strings' memory, so Program and Args have to
// outlive the call.
int Exec(const std::string& Program, const std::vector<std::string>& Args) {
    std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
    for (const std::string& Arg : Args)
        Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    ::execv(Program.c_str(), Argv.data());
    std::perror(Program.c_str());
    return 127;
}

} // namespace

TChildEnd RunInChild(const std::function<int()>& Body, const std::function<void()>& Prepare) {
    std::FILE *Out = nullptr, *Err = nullptr;
    const pid_t Child = Start(Body, Prepare, Out, Err);
    int Status = 0;
    rusage Usage{};
    ::wait4(Child, &Status, 0, &Usage);
    return Finish(Status, Usage, Out, Err);
}

TChildEnd RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                     const std::function<void()>& Prepare) {
    return RunInChild([&] { return Exec(Program, Args); }, Prepare);
}

TRunningProgram::TRunningProgram(const std::string& Program, const std::vector<std::string>& Args) {
    FPid = Start([&] { return Exec(Program, Args); }, nullptr, FOut, FErr);
}

TRunningProgram::~TRunningProgram() {
    // Stop leaves -1 in FPid, so a program already stopped is not signalled or waited for again.
    if (FPid > 0)
        Stop(SIGKILL);
}

TChildEnd TRunningProgram::Stop(int Signal, int TimeoutSeconds) {
    ::kill(FPid, Signal);
    int Status = 0;
    rusage Usage{};
    // wait4 returns 0 while the child runs. At 50 ms a round, 20 rounds make a second, so the
    // default of 60 sends SIGKILL after 1200 rounds; the loop then goes on until the child is
    // reaped.
    for (int Waited = 0; ::wait4(FPid, &Status, WNOHANG, &Usage) == 0; ++Waited) {
        if (Waited == TimeoutSeconds * 20)
            ::kill(FPid, SIGKILL);
        ::usleep(50000);
    }
    FPid = -1;
    return Finish(Status, Usage, FOut, FErr);
}

std::vector<TSystemCall> RecordSystemCalls(const std::function<void()>& Body) {
    std::vector<TSystemCall> Calls;
#if defined(__x86_64__)
    std::fflush(nullptr);
    const pid_t Child = ::fork();
    if (Child < 0)
        throw std::runtime_error("cannot fork");
    if (Child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(126);
        ::raise(SIGSTOP); // the tracer takes over here
        Body();
        ::_exit(0);
    }
    int Status = 0;
    // A child that was refused tracing exits with 126 instead of stopping, and ends up here too.
    // PTRACE_O_TRACESYSGOOD sets bit 0x80 in system call stops, which the loop below needs to tell
    // them from signals.
    if (::waitpid(Child, &Status, 0) != Child || !WIFSTOPPED(Status) ||
        ::ptrace(PTRACE_SETOPTIONS, Child, nullptr,
                 reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) != 0) {
        ::kill(Child, SIGKILL);
        ::waitpid(Child, &Status, 0);
        return Calls;
    }
    // The child stops twice per call, on entry and on return, and this flag tells the two apart.
    // The final exit call never returns, so its Result stays 0.
    bool InCall = false;
    int Pass = 0; // a signal the child is to get
    while (::ptrace(PTRACE_SYSCALL, Child, nullptr, reinterpret_cast<void*>(intptr_t{Pass})) == 0 &&
           ::waitpid(Child, &Status, 0) == Child && WIFSTOPPED(Status)) {
        Pass = 0;
        // Anything else is a signal on its way to the child; it is delivered on the next resume,
        // and InCall keeps its value.
        if (WSTOPSIG(Status) != (SIGTRAP | 0x80)) {
            Pass = WSTOPSIG(Status);
            continue;
        }
        user_regs_struct Regs{};
        ::ptrace(PTRACE_GETREGS, Child, nullptr, &Regs);
        if (!InCall) {
            TSystemCall Call;
            // At the entry stop rax no longer holds the number, but orig_rax does. The fourth
            // argument is in r10, as the syscall instruction overwrites rcx.
            Call.Number = static_cast<long>(Regs.orig_rax);
            const unsigned long long Arguments[4] = {Regs.rdi, Regs.rsi, Regs.rdx, Regs.r10};
            std::copy(std::begin(Arguments), std::end(Arguments), Call.Arguments);
            Calls.push_back(Call);
        } else if (!Calls.empty()) {
            // The kernel's raw value: a failure is the negated errno, such as -2 for ENOENT.
            Calls.back().Result = static_cast<long long>(Regs.rax);
        }
        InCall = !InCall;
    }
    ::waitpid(Child, &Status, 0);
#else
    (void)Body;
#endif
    return Calls;
}

namespace {

// Only the soft limit, so that a child can lift it again.
void LimitFileSize(rlim_t Bytes) {
    rlimit Limit{};
    ::getrlimit(RLIMIT_FSIZE, &Limit);
    Limit.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &Limit);
}

} // namespace

void LimitFileSizeQuietly(rlim_t Bytes) {
    std::signal(SIGXFSZ, SIG_IGN); // an ignored signal stays ignored across exec
    LimitFileSize(Bytes);
}

void LimitFileSizeFatally(rlim_t Bytes) {
    std::signal(SIGXFSZ, SIG_DFL);
    LimitFileSize(Bytes);
}

void DropRootPrivileges() {
    if (::geteuid() != 0)
        return;
    const gid_t Nobody = 65534;
    // The user goes last, as after setuid the process may no longer change its groups. A failed
    // step ends the child rather than let it go on as root.
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
        ::_exit(126);
}

namespace {

#if defined(__x86_64__)
constexpr uint32_t kThisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kThisArchitecture = AUDIT_ARCH_AARCH64;
#endif

// One system call made to fail: every call, or (Argument >= 0) only calls whose argument of
// that number has a bit of Flags set.
struct TFailingCall {
    long Number;
    int Argument;
    uint32_t Flags;
    int Error;
};

// Installs a filter in the kernel that makes the calls fail with their error, before they
// do anything; the filter holds for the rest of the process and across exec.
void FailSystemCalls(const std::vector<TFailingCall>& Calls) {
    auto Load = [](size_t Offset) {
        return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(Offset));
    };
    // A matching architecture jumps over the one return; calls of another are allowed at once,
    // since their numbers mean other calls.
    std::vector<sock_filter> Program{
        Load(offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kThisArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // Each entry becomes a block that fails the call or jumps to the next block. Jump distances
    // count skipped instructions: 1 passes over Fail, 3 over the argument load, the bit test and
    // Fail. Each block loads the number anew, as an argument load replaces it.
    for (const TFailingCall& Call : Calls) {
        const sock_filter Fail =
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(Call.Error));
        const auto Number = static_cast<uint32_t>(Call.Number);
        Program.push_back(Load(offsetof(seccomp_data, nr)));
        if (Call.Argument < 0) {
            Program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Number, 0, 1));
        } else {
            Program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Number, 0, 3));
            // The low half of the argument, on a little-endian machine.
            Program.push_back(Load(offsetof(seccomp_data, args) + 8 * Call.Argument));
            Program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, Call.Flags, 0, 1));
        }
        Program.push_back(Fail);
    }
    Program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog Filter{static_cast<unsigned short>(Program.size()), Program.data()};
    // Without root, the kernel accepts a filter only once no_new_privs is set, so the order
    // matters.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Filter) != 0)
        ::_exit(125);
}

} // namespace

void RefuseUnnamedFiles() {
    // O_TMPFILE is O_DIRECTORY plus a bit of its own; only that bit tells it apart.
    constexpr uint32_t UnnamedBit = O_TMPFILE & ~O_DIRECTORY;
    FailSystemCalls({
#ifdef SYS_open
        {SYS_open, 1, UnnamedBit, EOPNOTSUPP},
#endif
        {SYS_openat, 2, UnnamedBit, EOPNOTSUPP},
    });
}

void FailRenames() {
    FailSystemCalls({
#ifdef SYS_rename
        {SYS_rename, -1, 0, EIO},
#endif
        {SYS_renameat, -1, 0, EIO},
        {SYS_renameat2, -1, 0, EIO},
    });
}

void FailFlushes() {
    FailSystemCalls({{SYS_fsync, -1, 0, EIO}, {SYS_fdatasync, -1, 0, EIO}});
}

} // namespace varnholt::test

#include "ChildProcess.h"

#include <csignal>
#include <cstdio>
#include <grp.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace varnholt::test {

namespace {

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
        std::fflush(nullptr);
        ::_exit(Code);
    }
    return Child;
}

TChildEnd Finish(int Status, const rusage& Usage, std::FILE* Out, std::FILE* Err) {
    TChildEnd End;
    End.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    End.Signal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
    End.Out = ReadAll(Out);
    End.Err = ReadAll(Err);
    End.PeakRssKiB = Usage.ru_maxrss;
    return End;
}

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
    if (FPid > 0)
        Stop(SIGKILL);
}

TChildEnd TRunningProgram::Stop(int Signal, int TimeoutSeconds) {
    ::kill(FPid, Signal);
    int Status = 0;
    rusage Usage{};
    for (int Waited = 0; ::wait4(FPid, &Status, WNOHANG, &Usage) == 0; ++Waited) {
        if (Waited == TimeoutSeconds * 20)
            ::kill(FPid, SIGKILL);
        ::usleep(50000);
    }
    FPid = -1;
    return Finish(Status, Usage, FOut, FErr);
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
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
        ::_exit(126);
}

} // namespace varnholt::test

// varnholt-cli: the file model of Varnholt on the command line.
// Exit codes: 0 success, 1 the operation failed, 2 usage error or a file of no known kind,
// 128 plus the signal's number for a command that writes ended by Ctrl+C, SIGTERM or SIGHUP.
// Messages pass names from files and the command line escaped, as list shows them.
#include "Cancel.h"
#include "Commands.h"
#include "OutputText.h"

#include "platform/Errors.h"
#include "platform/VersionInfo.h"

#include <cstdio>
#include <cstring>
#include <new>

using namespace varnholt::cli;

namespace {

std::vector<std::span<const TCommand>> CommandGroups() {
    return {ArchiveCommands(), EditCommands(), ToolCommands(), ImageCommands(), DefCommands()};
}

void PrintUsage(std::FILE* To) {
    std::fputs("usage: varnholt-cli COMMAND ARGUMENTS\n"
               "       varnholt-cli help [COMMAND]\n"
               "       varnholt-cli --version\n\ncommands:\n",
               To);
    for (const auto& Group : CommandGroups())
        for (const TCommand& Command : Group)
            std::fprintf(To, "  %-12s %s\n", Command.Name, Command.Usage);
}

void PrintCommandUsage(std::FILE* To, const TCommand& Command) {
    std::fprintf(To, "usage: varnholt-cli %s %s\n", Command.Name, Command.Usage);
}

const TCommand* FindCommand(const char* Name) {
    for (const auto& Group : CommandGroups())
        for (const TCommand& Command : Group)
            if (std::strcmp(Command.Name, Name) == 0)
                return &Command;
    return nullptr;
}

// One line of text for standard error: a name in it may hold any byte.
void PrintMessage(const char* Text) {
    WriteName(stderr, Text);
    std::fputc('\n', stderr);
}

int UnknownCommand(const char* Name) {
    std::fputs("varnholt-cli: unknown command \"", stderr);
    WriteName(stderr, Name);
    std::fputs("\"\n\n", stderr);
    PrintUsage(stderr);
    return kExitUsage;
}

// The version comes from the executable's own version block, as in the program's About box.
int PrintVersion() {
    const std::string Version = varnholt::FileVersionText(varnholt::ExecutableFileName());
    std::printf("varnholt-cli %s\n", Version.empty() ? "unknown version" : Version.c_str());
    return kExitOk;
}

int Help(int Count, char** Names) {
    if (Count == 0) {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (Count > 1) {
        std::fputs("usage: varnholt-cli help [COMMAND]\n", stderr);
        return kExitUsage;
    }
    const TCommand* Command = FindCommand(Names[0]);
    if (Command == nullptr)
        return UnknownCommand(Names[0]);
    PrintCommandUsage(stdout, *Command);
    if (const char* Text = CommandHelp(Command->Name))
        std::printf("\n%s", Text);
    const std::string Kinds = KindsTakenBy(Command->Name);
    if (!Kinds.empty())
        std::printf("\nFiles: %s\n", Kinds.c_str());
    return kExitOk;
}

int Run(int Argc, char** Argv) {
    if (Argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (std::strcmp(Argv[1], "--version") == 0) {
        if (Argc == 2)
            return PrintVersion();
        std::fputs("usage: varnholt-cli --version\n", stderr);
        return kExitUsage;
    }
    if (std::strcmp(Argv[1], "--help") == 0 || std::strcmp(Argv[1], "help") == 0)
        return Help(Argc - 2, Argv + 2);
    const TCommand* Command = FindCommand(Argv[1]);
    if (Command == nullptr)
        return UnknownCommand(Argv[1]);
    const int Count = Argc - 2;
    if (Count < Command->MinArgs || Count > Command->MaxArgs) {
        PrintCommandUsage(stderr, *Command);
        return kExitUsage;
    }
    const int Code = Command->Run(TArguments(Argv + 2, Argv + Argc));
    // A request that came once the work was done still ends the command as it asked.
    const int Cancelled = CancelledExitCode();
    return Cancelled != 0 ? Cancelled : Code;
}

} // namespace

int main(int Argc, char** Argv) {
    try {
        return Run(Argc, Argv);
    } catch (const varnholt::EJobCancelled&) {
        // What the command made is gone already.
        const int Code = CancelledExitCode();
        return Code != 0 ? Code : kExitFailed;
    } catch (const TUsageError& Error) {
        PrintMessage(Error.what());
        return kExitUsage;
    } catch (const varnholt::Exception& Error) {
        PrintMessage(Error.what());
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        PrintMessage(varnholt::kOutOfMemoryText);
        return kExitFailed;
    }
}

// varnholt-cli: the file model of Varnholt on the command line.
// Exit codes: 0 success, 1 the operation failed, 2 usage error or a file of no known kind.
#include "Commands.h"

#include "platform/Errors.h"

#include <cstdio>
#include <cstring>
#include <new>

using namespace varnholt::cli;

namespace {

std::vector<std::span<const TCommand>> CommandGroups() {
    return {ArchiveCommands(), ImageCommands(), DefCommands()};
}

void PrintUsage(std::FILE* To) {
    std::fputs("usage: varnholt-cli COMMAND ARGUMENTS\n\ncommands:\n", To);
    for (const auto& Group : CommandGroups())
        for (const TCommand& Command : Group)
            std::fprintf(To, "  %-12s %s\n", Command.Name, Command.Usage);
}

const TCommand* FindCommand(const char* Name) {
    for (const auto& Group : CommandGroups())
        for (const TCommand& Command : Group)
            if (std::strcmp(Command.Name, Name) == 0)
                return &Command;
    return nullptr;
}

int Run(int Argc, char** Argv) {
    if (Argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (std::strcmp(Argv[1], "--help") == 0 || std::strcmp(Argv[1], "help") == 0) {
        PrintUsage(stdout);
        return kExitOk;
    }
    const TCommand* Command = FindCommand(Argv[1]);
    const int Count = Argc - 2;
    if (Command == nullptr || Count < Command->MinArgs || Count > Command->MaxArgs) {
        if (Command == nullptr)
            std::fprintf(stderr, "varnholt-cli: unknown command \"%s\"\n\n", Argv[1]);
        else
            std::fprintf(stderr, "usage: varnholt-cli %s %s\n", Command->Name, Command->Usage);
        if (Command == nullptr)
            PrintUsage(stderr);
        return kExitUsage;
    }
    return Command->Run(TArguments(Argv + 2, Argv + Argc));
}

} // namespace

int main(int Argc, char** Argv) {
    try {
        return Run(Argc, Argv);
    } catch (const TUsageError& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        return kExitUsage;
    } catch (const varnholt::Exception& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", varnholt::kOutOfMemoryText);
        return kExitFailed;
    }
}

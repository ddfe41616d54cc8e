// The command table of varnholt-cli. Each group of commands lives in its own unit.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnholt::cli {

using TArguments = std::vector<std::string>;

struct TCommand {
    const char* Name;
    const char* Usage; // the arguments, as shown in the usage text
    int MinArgs;
    int MaxArgs;
    int (*Run)(const TArguments& Args); // returns the exit code
};

// Raised for a usage error; the tool exits with code 2.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

std::span<const TCommand> ArchiveCommands();
std::span<const TCommand> ImageCommands();
std::span<const TCommand> DefCommands();
std::span<const TCommand> EditCommands();
std::span<const TCommand> ToolCommands();

// What the command Name does, in lines of text; null when there is no text for it.
const char* CommandHelp(const char* Name);
// The kinds of file the command Name takes, by the table of file kinds, as
// "NAME (PATTERNS), ..."; empty when it names none.
std::string KindsTakenBy(const char* Name);

} // namespace varnholt::cli

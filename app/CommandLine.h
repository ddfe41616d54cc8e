// The program's command line: `varnholt [OPTION] [FILE...]`. The files open as the Open
// command opens them; --help and --version answer on standard output and end the program.
#pragma once

#include <string>
#include <vector>

namespace varnholt {

enum class TCommandAction { caOpen, caHelp, caVersion, caError };

struct TCommandLine {
    TCommandAction Action = TCommandAction::caOpen;
    std::vector<std::string> Files; // raw bytes, in the order given
    std::string Error;              // with caError: what was wrong
};

// Arguments: the command line without the program's name. "--" ends the options: every
// argument after it is a file, as is "-" alone. A request for help or the version wins
// over an unknown option anywhere before "--".
TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

std::string HelpText();
// "varnholt " and the version of the executable's version block (the About box's).
std::string VersionText(const std::string& ExecutableFile);

} // namespace varnholt

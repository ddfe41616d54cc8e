#include "CommandLine.h"

#include "platform/VersionInfo.h"

namespace varnholt {

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments) {
    TCommandLine Line;
    bool Options = true;
    for (const std::string& Argument : Arguments) {
        if (Options && Argument == "--") {
            Options = false;
        } else if (Options && (Argument == "-h" || Argument == "--help")) {
            return {TCommandAction::caHelp, {}, {}};
        } else if (Options && (Argument == "-v" || Argument == "--version")) {
            return {TCommandAction::caVersion, {}, {}};
        } else if (Options && Argument.size() > 1 && Argument[0] == '-') {
            if (Line.Error.empty())
                Line.Error = "unknown option '" + Argument + "'";
        } else {
            Line.Files.push_back(Argument);
        }
    }
    if (!Line.Error.empty())
        Line.Action = TCommandAction::caError;
    return Line;
}

std::string HelpText() {
    return "usage: varnholt [OPTION] [FILE...]\n"
           "Opens each FILE in a window of its kind: LOD, SND and VID archives, the game's\n"
           "PCX images and hiscore.dat.\n"
           "\n"
           "  -h, --help     show this help and end\n"
           "  -v, --version  show the version and end\n"
           "  --             every argument after it is a FILE\n";
}

std::string VersionText(const std::string& ExecutableFile) {
    const std::string Version = FileVersionText(ExecutableFile);
    return "varnholt " + (Version.empty() ? std::string("unknown version") : Version) + "\n";
}

} // namespace varnholt

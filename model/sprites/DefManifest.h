// The manifest of a sprite's frames exported as picture files, "def.txt" in their folder:
// what a DEF sprite is built back from. Lines of fields separated by tabs:
//   type  T                           the sprite's type, decimal
//   size  W  H                        the canvas
//   frame GROUP NAME ENCODING FILE    one line per frame: groups in file order, frames in
//                                     group order
// NAME is escaped as EscapedName escapes it; FILE is a file name inside the folder. Lines
// end with "\n"; empty lines and lines that begin with "#" carry nothing.
#pragma once

#include "platform/Errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnholt {

// A manifest or one of its frame files that a sprite cannot be built from; the text says
// which file and line, and what is wrong.
class EDefBuildError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* kDefManifestName = "def.txt";

struct TDefManifestFrame {
    uint32_t Group = 0;
    std::string Name; // the bytes, unescaped
    uint32_t Encoding = 0;
    std::string File;
};

struct TDefManifest {
    uint32_t Type = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<TDefManifestFrame> Frames; // in line order
};

// The manifest's text.
std::string DefManifestText(const TDefManifest& Manifest);

// Reads the text of the manifest Subject (a file name, for the messages). Raises
// EDefBuildError ("\"x/def.txt\", line 4: unknown keyword \"frmae\".") for an unknown
// keyword, a line of the wrong number of fields, a number that is not decimal or out of
// range, an encoding outside 0 to 3, a name that does not unescape or is longer than 13
// bytes, type or size given twice, and type or size missing. "\r\n" ends a line too.
TDefManifest ParseDefManifest(std::string_view Text, const std::string& Subject);

} // namespace varnholt

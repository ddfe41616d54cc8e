// Small routines shared by the archive formats and by start-up.
#pragma once

#include "platform/Streams.h"

#include <string>

namespace varnholt {

// Deletes Folder with everything in it; items that cannot be deleted stay (and then the
// folder too). Never follows a symbolic link: a link is removed, not what it points to.
// Always returns true; a missing folder is not an error.
bool DeleteDirectory(const std::string& Folder);

// The byte length of Text as a signed 32-bit integer, then its bytes (none when empty).
void WriteLenString(TStream& Stream, const std::string& Text);

// In the first N bytes of Name: the first NUL becomes ".".
void NulToDot(char* Name, int N);
// In the first N bytes of Name: the first "." becomes NUL.
void DotToNul(char* Name, int N);
// In the first N bytes of Name: after the first ".", three bytes stay and the rest is cleared.
void TrimAfterExtension(char* Name, int N);

// True when Name can only name a file directly inside a folder: not empty, not "." or
// "..", and without "/" or "\". Entry names are outside input; others get no file.
bool IsPlainFileName(const std::string& Name);

// Folder with a "/" appended when it lacks one (an empty folder stays empty).
std::string IncludeTrailingSlash(const std::string& Folder);

// Text with its extension changed: from the last "." after the last "/" on, or appended.
std::string ChangeFileExt(const std::string& Text, const std::string& Extension);

} // namespace varnholt

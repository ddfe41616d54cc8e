// Small routines shared by the archive formats. The folder and path services they use
// (DeleteDirectory, IncludeTrailingSlash, ChangeFileExt, ...) live in platform/ and come in
// with this header.
#pragma once

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Streams.h"

#include <string>

namespace varnholt {

// The byte length of Text as a signed 32-bit integer, then its bytes (none when empty).
void WriteLenString(TStream& Stream, const std::string& Text);

// In the first N bytes of Name: the first NUL becomes ".".
void NulToDot(char* Name, int N);
// In the first N bytes of Name: the first "." becomes NUL.
void DotToNul(char* Name, int N);
// In the first N bytes of Name: after the first ".", three bytes stay and the rest is cleared.
void TrimAfterExtension(char* Name, int N);

} // namespace varnholt

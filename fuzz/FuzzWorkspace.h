// What the fuzz targets share: a private scratch folder for targets that unpack into a
// workspace, a count of what a folder holds, and the outside bytes as a stream.
#pragma once

#include "platform/Streams.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnholt::fuzz {

// The folder (with a trailing "/"), created once per process and removed at exit.
const std::string& ScratchFolder();

// How many files and folders Folder holds, without "." and "..".
int CountItems(const std::string& Folder);

// Loads Stream with Size bytes from Data and sets its position to the start.
void LoadStream(TMemoryStream& Stream, const uint8_t* Data, size_t Size);

} // namespace varnholt::fuzz

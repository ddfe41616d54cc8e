// A private scratch folder for fuzz targets that unpack into a workspace.
#pragma once

#include <string>

namespace varnholt::fuzz {

// The folder (with a trailing "/"), created once per process and removed at exit.
const std::string& ScratchFolder();

} // namespace varnholt::fuzz

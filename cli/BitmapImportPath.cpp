#include "BitmapImport.h"

#include "platform/Paths.h"
#include "platform/VersionInfo.h"

#include <unistd.h>

// VARNHOLT_BITMAP_IMPORT_FROM_BIN: the installation's library folder for Varnholt, relative
// to the folder of the installed executables (as "../lib/varnholt"); set by the build.

std::string BitmapImportLibraryPath() {
    const std::string Self = varnholt::ExecutableFileName();
    const std::string Folder = varnholt::ExtractFilePath(Self);
    const std::string Beside = Folder + kBitmapImportLibrary; // as the build tree has it
    if (::access(Beside.c_str(), F_OK) == 0)
        return Beside;
    return Folder + VARNHOLT_BITMAP_IMPORT_FROM_BIN + "/" + kBitmapImportLibrary;
}

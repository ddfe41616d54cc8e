// The import of a BMP file into a PCX file, which needs the bitmap object and with it QtGui.
// It lives in a library of its own that varnholt-cli loads only for bmp-to-pcx (and
// png-to-pcx, PngImport.h), so that the other commands start without loading Qt (which
// costs more than unpacking a small archive).
#pragma once

#include <cstddef>
#include <string>

extern "C" {
// As "Assign Bitmap..." then "Save": reads the bitmap In and writes the image Out. Returns
// 0, or 1 with the error's text in Message (always NUL-terminated).
__attribute__((visibility("default"))) int VarnholtBmpToPcx(const char* In, const char* Out,
                                                            char* Message, size_t MessageSize);
// def-build: builds the DEF sprite Out from the folder In (model/sprites/DefBuild.h). As above.
__attribute__((visibility("default"))) int VarnholtDefBuild(const char* In, const char* Out,
                                                            char* Message, size_t MessageSize);
}

// The library's file name, looked for beside the executable (as in the build tree) and
// where the installation puts it.
inline constexpr const char* kBitmapImportLibrary = "libvarnholt_bitmap_import.so";
inline constexpr const char* kBitmapImportSymbol = "VarnholtBmpToPcx";
inline constexpr const char* kDefBuildSymbol = "VarnholtDefBuild";

// The full name of the library for the running executable: beside it when it is there,
// else in the installation's library folder for Varnholt.
std::string BitmapImportLibraryPath();

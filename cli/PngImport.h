// The import of a PNG file into a PCX file. Like the bitmap import it needs QtGui (Qt's PNG
// reader), so it lives in the same library that varnholt-cli loads only for the commands
// that read pictures (see BitmapImport.h).
#pragma once

#include <cstddef>

extern "C" {
// png-to-pcx: reads the PNG In and writes the image Out (indexed: 8-bit with the PNG's
// palette and indices; any other kind: 24-bit). Returns 0, or 1 with the error's text in
// Message. On success Message holds a warning, or is empty: the PNG's transparency, which
// the game's format cannot keep. Message is always NUL-terminated.
__attribute__((visibility("default"))) int VarnholtPngToPcx(const char* In, const char* Out,
                                                            char* Message, size_t MessageSize);
}

inline constexpr const char* kPngImportSymbol = "VarnholtPngToPcx";

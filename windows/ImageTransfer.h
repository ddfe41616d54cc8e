// Entries out of an archive as pictures an image editor opens, and pictures back in as
// entries: the browser's "Extract as images..." and "Import image...".
#pragma once

#include "windows/EntryTransfer.h"

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace varnholt {

// Writes each of Entries into Folder: a PCX image as BASE.png (indexed with its palette,
// or RGB), a DEF sprite as the folder BASE of its frames as PNG and their manifest
// (def-export --png); BASE is the entry's name without its extension. A name taken in
// Folder asks as the extraction of entries does; an entry of another kind is left out with
// a message.
TTransferResult ExtractEntriesAsImages(QWidget* Parent, const THMM3CustomArchive& Archive,
                                       const std::vector<THMM3ArchiveEntry*>& Entries,
                                       const QString& Folder);

// Adds each of Paths as an entry, as adding files does (names that are taken ask): a PNG
// or BMP file as the PCX image of its base name (HERO01.png gives HERO01.pcx), 8-bit when
// the file is indexed and 24-bit otherwise; a folder that holds a def.txt, or a def.txt
// itself, as the DEF sprite of the folder's name built from it (def-build).
TTransferResult ImportImagesToArchive(QWidget* Parent, THMM3CustomArchive& Archive,
                                      const QStringList& Paths);

} // namespace varnholt

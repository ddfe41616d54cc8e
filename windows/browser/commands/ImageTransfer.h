// Entries out of an archive as pictures an image editor opens, and pictures back in as
// entries: the browser's "Extract as images..." and "Import image...". As the other
// transfers (EntryTransfer.h), each asks its questions first and then runs as one job that
// asks nothing and leaves everything as it was when it is cancelled or fails.
#pragma once

#include "windows/browser/commands/EntryTransfer.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QWidget;

namespace varnholt {

// An entry and where its pictures go: a picture file, or the folder of a sprite's frames.
struct TImageTarget {
    THMM3ArchiveEntry* Entry;
    std::string Target;
};
using TImageExtractPlan = TTransferPlan<TImageTarget>;

// Which of Entries are written into Folder: a PCX image as BASE.png (indexed with its
// palette, or RGB), a DEF sprite as the folder BASE of its frames as PNG and their manifest
// (def-export --png); BASE is the entry's name without its extension. A name taken in
// Folder asks as the extraction of entries does; an entry of another kind is left out with
// a message.
TImageExtractPlan AskExtractAsImages(QWidget* Parent, const THMM3CustomArchive& Archive,
                                     const std::vector<THMM3ArchiveEntry*>& Entries,
                                     const QString& Folder);

// The job of the plan: every picture and frame is written beside its target first and all
// are moved into place at the end, so that a cancel or an error leaves the folder as it was.
void ExtractImages(const THMM3CustomArchive& Archive, const std::vector<TImageTarget>& Items,
                   TJob& Job);

// Each picture file, or sprite folder, and the name of the entry it becomes.
using TImageImportPlan = TTransferPlan<TFileToAdd>;

// Which of Paths become entries, as adding files decides (names that are taken ask, naming
// the picture and the entry): a PNG or BMP file as the PCX image of its base name
// (HERO01.png gives HERO01.pcx), a folder that holds a def.txt, or a def.txt itself, as
// the DEF sprite of the folder's name.
TImageImportPlan AskImportImages(QWidget* Parent, const THMM3CustomArchive& Archive,
                                 const QStringList& Paths);

// The job of the plan: each picture converted, 8-bit when the file is indexed and 24-bit
// otherwise, each sprite built (def-build), and all added as AddEntryContents adds them.
// Returns the entries added or replaced.
std::vector<THMM3ArchiveEntry*> ImportImages(THMM3CustomArchive& Archive,
                                             const std::vector<TFileToAdd>& Items, TJob& Job);

} // namespace varnholt

// Writing entries out of an archive's workspace into a folder the user chose, each as a
// plain file under its own name, as an unpack writes them: a name that is not one plain file
// name gets no file, and a symbolic link of the entry's name is replaced, never followed.
// The copy is made beside its target and moved into place once whole, so the folder holds
// the old file or the new one, never a part of one.
#pragma once

#include "model/CustomArchive.h"

#include <string>

namespace varnholt {

// The file Entry is written to in Folder. Raises EEntryNameError when the entry's name is
// not one plain file name.
std::string ExtractedFileOf(const THMM3ArchiveEntry& Entry, const std::string& Folder);

// Copies Entry's workspace file to ExtractedFileOf(Entry, Folder), replacing what is
// there. Raises EEntryNameError for a name that cannot be a file, EFOpenError for a
// missing workspace file, EFCreateError or EWriteError when the copy cannot be written (the
// folder then holds what it held before).
void ExtractEntry(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry,
                  const std::string& Folder);

} // namespace varnholt

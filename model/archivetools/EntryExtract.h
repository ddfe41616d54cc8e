// Writing entries out of an archive's workspace into a folder the user chose, each as a
// plain file under its own name, as an unpack writes them: a name that is not one plain file
// name gets no file, and a symbolic link of the entry's name is replaced, never followed.
// The copies are made beside their targets and moved into place together once all are
// whole, so the folder holds the old files or the new ones, never a part of one, and a
// cancelled or failed extract leaves the folder as it was.
#pragma once

#include "model/archives/CustomArchive.h"
#include "model/shared/Job.h"

#include <string>
#include <vector>

namespace varnholt {

// The file Entry is written to in Folder. Raises EEntryNameError when the entry's name is
// not one plain file name.
std::string ExtractedFileOf(const THMM3ArchiveEntry& Entry, const std::string& Folder);

// Copies each entry's workspace file to ExtractedFileOf(Entry, Folder), replacing what is
// there, as one job of stage psExtractEntries. Every name is checked before a file is
// written. Raises EEntryNameError for a name that cannot be a file, EFOpenError for a
// missing workspace file (an InArchiveOnly entry has none), EFCreateError or EWriteError
// when a copy cannot be written, or a target is a folder: the folder then holds what it
// held before, as it does after a cancel.
void ExtractEntries(const THMM3CustomArchive& Archive,
                    const std::vector<THMM3ArchiveEntry*>& Entries, const std::string& Folder,
                    TJob& Job = TJob::Unwatched());

// One entry: ExtractEntries of Entry alone.
void ExtractEntry(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry,
                  const std::string& Folder);

} // namespace varnholt

// Merging one archive into another held in its workspace: every entry of the source is
// added as adding a file adds it (a name the archive has in any letter case is replaced in
// place and keeps the archive's spelling; a new one is appended). Between archives that
// store data alike (LOD and LOD; SND and VID) an entry keeps its stored bytes: Make copies
// them as they are, packed data included, as long as its workspace file stays as written.
#pragma once

#include "model/CustomArchive.h"

#include <functional>
#include <memory>
#include <string>

namespace varnholt {

// Adds the entries of the archive SourceFile to Archive, in the source's order; Wanted,
// when given, chooses them by list position. Every name is checked before anything
// changes: raises EEntryNameError for a name Archive's kind cannot hold or a list that
// would grow too long, EArchiveHeaderError for a source of no archive kind or one that
// fails its header check, Exception for a damaged source, EFOpenError for a missing one.
// Returns the entries added or replaced, in the source's order.
std::vector<THMM3ArchiveEntry*> MergeArchive(THMM3CustomArchive& Archive,
                                             const std::string& SourceFile,
                                             const std::function<bool(int Index)>& Wanted = {});

// A new archive of the kind Out's name ends in (an Exception for none), its workspace
// under TempPath, holding the entries of the archive Source that Wanted chooses, merged into
// it in Source's order: SaveToFile(Out) writes the patch.
std::unique_ptr<THMM3CustomArchive> PatchArchive(const std::string& Out, const std::string& Source,
                                                 const std::function<bool(int Index)>& Wanted,
                                                 const std::string& TempPath);

} // namespace varnholt

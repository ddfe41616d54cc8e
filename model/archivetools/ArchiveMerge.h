// Merging one archive into another held in its workspace: every entry of the source is
// added as adding a file adds it (a name the archive has in any letter case is replaced in
// place and keeps the archive's spelling; a new one is appended). Between archives that
// store data alike (LOD and LOD; SND and VID) an entry keeps its stored bytes: Make copies
// them as they are, packed data included, as long as its workspace file stays as written.
#pragma once

#include "model/archives/CustomArchive.h"
#include "model/shared/Job.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnholt {

// Which entries of the source a merge takes, by their positions in its list: decided
// before the merge starts (a window asks about the names taken already first), so that
// the merge itself asks nothing.
class TMergeChoice {
public:
    static TMergeChoice Every() { return {}; }
    static TMergeChoice Only(std::unordered_set<int> Positions);
    bool Takes(int Index) const { return FEvery || FPositions.count(Index) != 0; }

private:
    bool FEvery = true;
    std::unordered_set<int> FPositions;
};

// Adds the entries of the archive SourceFile that Choice takes to Archive, in the
// source's order, as AddEntryContents adds them, as one job of stage psMergeEntries: a
// cancelled or failed merge leaves Archive's list, change record and workspace as they
// were. Every name is checked before anything is written: raises EEntryNameError for a
// name Archive's kind cannot hold or a list that would grow too long, EArchiveHeaderError
// for a source of no archive kind or one that fails its header check, Exception for a
// damaged source, EFOpenError for a missing one. Returns the entries added or replaced, in
// the source's order.
std::vector<THMM3ArchiveEntry*> MergeArchive(THMM3CustomArchive& Archive,
                                             const std::string& SourceFile,
                                             const TMergeChoice& Choice = TMergeChoice::Every(),
                                             TJob& Job = TJob::Unwatched());

// A new archive of the kind Out's name ends in (an Exception for none), its workspace
// under TempPath, holding the entries of the archive Source that Choice takes, merged into
// it in Source's order: SaveToFile(Out) writes the patch.
std::unique_ptr<THMM3CustomArchive> PatchArchive(const std::string& Out, const std::string& Source,
                                                 const TMergeChoice& Choice,
                                                 const std::string& TempPath,
                                                 TJob& Job = TJob::Unwatched());

} // namespace varnholt

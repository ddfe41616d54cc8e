// What the archive commands share: the archive of a file's kind, the warnings about damage
// and names, and the choice of entries by name patterns.
#pragma once

#include "model/archives/CustomArchive.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnholt::cli {

// A new archive of the kind FileName's extension names; a usage error for any other file.
std::unique_ptr<THMM3CustomArchive> ArchiveFor(const std::string& FileName);

// A damaged archive is still listed and unpacked, with a warning that names the damage.
void WarnAboutDamage(const std::string& FileName, const THMM3CustomArchive& Archive);

// Warns about each chosen entry (all when Chosen is empty) that could not be unpacked
// because its name is not a plain file name.
void WarnAboutUnsafeNames(const THMM3CustomArchive& Archive, const std::vector<bool>& Chosen = {});

// The entries whose names match one of Patterns, by list position. Each pattern that
// matches no entry is named on standard error; Unmatched says whether any did not.
std::vector<bool> EntriesMatching(const THMM3CustomArchive& Archive,
                                  const std::vector<std::string>& Patterns, bool& Unmatched);

// Writes the archive Out, of the kind its extension names, holding the entries of the
// archive Source at the list positions Wanted, in Source's order; stored bytes are kept
// where both kinds store data alike. Out is replaced only once it is complete.
void WritePatchArchive(const std::string& Out, const std::string& Source,
                       const std::unordered_set<int>& Wanted);

} // namespace varnholt::cli

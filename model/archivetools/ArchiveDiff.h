// Comparing two archive files entry by entry: entries are matched by name, ASCII letter
// case ignored, and compared by content. Of two entries of one archive whose names match,
// the later one counts. Equal stored bytes are equal content, so only entries whose stored
// bytes differ are inflated.
#pragma once

#include "model/archives/CustomArchive.h"

#include <functional>
#include <string>
#include <vector>

namespace varnholt {

enum class TEntryState : uint8_t {
    esOnlyHere,  // only in the first archive
    esOnlyThere, // only in the second
    esChanged,   // in both, with different content
    esSame,      // in both, with the same content
};

struct TEntryComparison {
    TEntryState State;
    int Here;  // list position in the first archive; -1 for esOnlyThere
    int There; // list position in the second; -1 for esOnlyHere
};

// The entries that count in Archive (the last of each name), by list position.
std::vector<bool> CountingEntries(const THMM3CustomArchive& Archive);

// Compares the archives whose directories ReadDirectoryFromFile read from HereFile and
// ThereFile: first the entries only here, in Here's order, then the entries of There in
// its order. Job is told of each comparison finished (stage psCompareEntries: Index of
// Total entries in both, with the second's bytes) and stops the comparing at a cancel.
// Raises an Exception naming the entry whose packed data cannot be inflated.
std::vector<TEntryComparison> CompareArchiveFiles(const THMM3CustomArchive& Here,
                                                  const std::string& HereFile,
                                                  const THMM3CustomArchive& There,
                                                  const std::string& ThereFile,
                                                  TJob& Job = TJob::Unwatched());

} // namespace varnholt

// Testing an archive file: every entry's data is read from the file and checked, packed
// data inflated to its end with its check value verified, on two threads at once.
#pragma once

#include "model/archives/CustomArchive.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnholt {

struct TArchiveTestEvents {
    // Entry Index (list position from 0) is damaged, for Reason; called in list order.
    std::function<void(int Index, const std::string& Reason)> Damaged;
};

// Checks the entries of Archive, whose directory ReadDirectoryFromFile read from FileName:
// all of them, or those Chosen (by list position) when Chosen is not empty. Returns how
// many are damaged (see TEntryDataReader::Fault for what counts). Job is told of each
// entry checked (stage psTestEntries: Index of Total chosen entries done, with their
// content's bytes) and stops the test at a cancel.
int TestArchiveEntries(const THMM3CustomArchive& Archive, const std::string& FileName,
                       const std::vector<bool>& Chosen, const TArchiveTestEvents& Events,
                       TJob& Job = TJob::Unwatched());

} // namespace varnholt

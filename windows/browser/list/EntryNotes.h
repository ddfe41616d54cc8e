// What the archive browser tells about an entry beyond its name: the size its workspace
// file has now when it changed, and a problem in a word with its reason: the data the load
// found damaged, or a workspace file that is gone, which "Make" cannot write.
#pragma once

#include "model/archives/ArchiveEntry.h"
#include "platform/FileIdentity.h"

#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace varnholt {

class THMM3CustomArchive;

struct TEntryNote {
    int64_t CurrentSize = -1; // the changed file's size now; -1: the entry's own Size
    QString Word;             // "damaged", "missing"; empty without a problem
    QString Reason;           // the problem in a sentence, for the row's tool tip

    bool operator==(const TEntryNote&) const = default;
};

// The damage reasons of the entries whose data the load just read from the archive file
// of FileSize bytes did not find whole.
using TDamagedEntries = std::unordered_map<const THMM3ArchiveEntry*, QString>;
TDamagedEntries DamagedEntries(const THMM3CustomArchive& Archive, int64_t FileSize);

// The note of each entry in the archive's order, from the change marks Changed and the
// workspace files' identities Files (both as THMM3CustomArchive::ChangedEntries gives them)
// and the load's damage. A changed entry no longer has the damaged data.
std::vector<TEntryNote> EntryNotes(const THMM3CustomArchive& Archive,
                                   const std::vector<char>& Changed,
                                   const std::vector<TFileIdentity>& Files,
                                   const TDamagedEntries& Damaged);

// Why "Make" cannot run, naming the entries whose workspace files are gone; empty when
// every entry has its file.
QString MissingFilesText(const THMM3CustomArchive& Archive,
                         const std::vector<TFileIdentity>& Files);

// The row's tool tip: the problem, or what the size and the packing are.
QString EntryToolTip(const THMM3ArchiveEntry& Entry, const TEntryNote& Note, bool Changed);

} // namespace varnholt

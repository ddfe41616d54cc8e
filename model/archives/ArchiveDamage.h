// What a read found missing from an archive file: the records the directory lists but the
// file does not hold, the entries whose data lies partly outside it, and the bytes a header
// that lists nothing is followed by. The entries are still read, the missing data as zeros.
#pragma once

#include "platform/Errors.h"

#include <cstdint>
#include <string>

namespace varnholt {

// Raised by a Make that would write over the damaged archive it read without leave.
class EArchiveDamageError : public Exception {
public:
    using Exception::Exception;
};

// What the last read found missing from the file. The entries it lists are still read,
// and the data the file does not hold unpacks as zeros, so that what is there can be saved.
struct TArchiveDamage {
    int32_t ListedRecords = 0;  // the count the directory claims
    int32_t MissingRecords = 0; // directory records the file does not hold
    int32_t CutEntries = 0;     // entries whose data lies partly or wholly outside the file
    // Bytes after the header of a file whose count is 0: a count that lost its records
    // (a new archive holds nothing after its header), or no archive of the kind at all.
    int64_t UnlistedBytes = 0;

    bool Any() const { return MissingRecords > 0 || CutEntries > 0 || UnlistedBytes > 0; }
};

// One sentence or two naming the damage, for a window or a warning; empty without damage.
std::string ArchiveDamageText(const TArchiveDamage& Damage);

} // namespace varnholt

// Small archive images in the layouts this system writes, for fixtures.
#pragma once

#include "TestFiles.h"

#include <string>
#include <vector>

namespace varnholt::test {

struct TEntrySpec {
    std::string Name; // the raw name field (padded with NULs to the field's width)
    TBytes Data;      // the bytes stored in the archive
};

// The layouts this system writes: directory after the header, data back to back.
TBytes BuildSnd(const std::vector<TEntrySpec>& Entries);
TBytes BuildVid(const std::vector<TEntrySpec>& Entries);
// Entries with Packed set are stored deflated (level 6) and recorded with their packed size.
struct TLodEntry {
    std::string Name;
    TBytes Data; // unpacked content
    bool Packed = false;
    int Level = 6;       // zlib's level for packed data
    int32_t Listed = -1; // the size the directory claims; -1: Data's own
};
TBytes BuildLod(const std::vector<TLodEntry>& Entries, const TBytes& HeaderValue = TBytes(4, 0),
                const TBytes& HeaderBlock = TBytes(80, 0));

// Content whose packings at zlib's levels 1, 6 and 9 differ, so that a Make that packed it
// again shows in the bytes.
TBytes VariedBytes(size_t Size, unsigned Seed);

} // namespace varnholt::test

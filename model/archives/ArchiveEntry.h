// The record of one archive entry.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace varnholt {

struct THMM3ArchiveEntry {
    static constexpr int NameSize = 40;

    // 8-bit characters, NUL-terminated when shorter than 40 bytes. Bytes after the
    // terminator are kept as read, since SND and VID write them back.
    char Name[NameSize] = {};
    int32_t PackedSize = 0; // LOD: length of the compressed data; > 0 means compressed
    int32_t Size = 0;       // length of the data as unpacked
    int32_t Offset = 0;     // position of the data from the archive's first byte

    // What the directory record held beyond these fields, as read: the whole name field
    // (its bytes after the terminator too, which the name leaves out where a LOD's name is
    // trimmed after its extension) and a LOD record's bytes 24 to 27, which the game's own
    // LODs fill. Written back unchanged while the entry keeps its name, so that an archive
    // made elsewhere comes back byte for byte; a new or renamed entry has none (zeros).
    bool KeepsRecord = false;
    char RecordName[NameSize] = {};
    uint8_t RecordSpare[4] = {};

    // The name as text: the bytes up to the first NUL, at most 40.
    std::string NameText() const { return std::string(Name, ::strnlen(Name, NameSize)); }
};

} // namespace varnholt

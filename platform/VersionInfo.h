// The executable's own version information. The build places a version block in the
// executable file, in an ELF section of its own; these calls find it in the file on disk
// and look values up in it, in three steps: the size of the block, a copy of it, and the
// look-up of one value by its path ("\VarFileInfo\Translation",
// "\StringFileInfo\040904E4\FileVersion").
//
// The block (all integers little-endian):
//   "VHVB", uint32 total size of the block, uint32 number of values,
//   then per value: uint16 key length, the key's bytes, uint32 value length, the value.
// The translation value holds pairs of 16-bit language and code page; a string value holds
// its text with the terminating zero.
#pragma once

#include "platform/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnholt {

inline constexpr char kVersionSectionName[] = ".varnholt_version";
inline constexpr std::size_t kVersionHeaderSize = 12;

struct TVersionValue {
    std::string_view Key;
    std::string_view Value; // bytes; a string value includes its terminating zero
};

// The encoded size of a block holding Values.
constexpr std::size_t VersionBlockSize(std::span<const TVersionValue> Values) {
    std::size_t Size = kVersionHeaderSize;
    for (const TVersionValue& V : Values)
        Size += 2 + V.Key.size() + 4 + V.Value.size();
    return Size;
}

// Writes the block of Values into Out (VersionBlockSize(Values) bytes).
constexpr void WriteVersionBlock(std::span<const TVersionValue> Values, unsigned char* Out) {
    const auto Put = [&Out](std::uint64_t Value, int Bytes) {
        WriteLittleEndian(Out, Value, Bytes);
        Out += Bytes;
    };
    const auto PutText = [&Out](std::string_view Text) {
        for (char C : Text)
            *Out++ = static_cast<unsigned char>(C);
    };
    PutText("VHVB");
    Put(VersionBlockSize(Values), 4);
    Put(Values.size(), 4);
    for (const TVersionValue& V : Values) {
        Put(V.Key.size(), 2);
        PutText(V.Key);
        Put(V.Value.size(), 4);
        PutText(V.Value);
    }
}

template <std::size_t Size> struct TVersionBlockBytes { unsigned char Bytes[Size]; };

// The block as a constant, for the build's generated source.
template <std::size_t Size>
constexpr TVersionBlockBytes<Size> MakeVersionBlock(std::span<const TVersionValue> Values) {
    TVersionBlockBytes<Size> Block{};
    WriteVersionBlock(Values, Block.Bytes);
    return Block;
}

std::vector<std::uint8_t> EncodeVersionBlock(std::span<const TVersionValue> Values);

// The full name of the running executable ("" when it cannot be found).
std::string ExecutableFileName();

// The size of the version block of the executable FileName; 0 when it has none, or when
// the file cannot be read or is no ELF file.
std::uint32_t GetFileVersionInfoSize(const std::string& FileName);
// Copies the block (Size bytes, as GetFileVersionInfoSize reported) into Data. False when
// the block cannot be read or its size differs.
bool GetFileVersionInfo(const std::string& FileName, std::uint32_t Size, void* Data);
// Looks up SubBlock in the block Data of Size bytes: Value points into Data and Length is
// the value's byte length. False (Length 0) when there is no such value.
bool VerQueryValue(const void* Data, std::uint32_t Size, std::string_view SubBlock,
                   const void** Value, std::uint32_t* Length);

// The "FileVersion" text of the executable FileName, as the version block's first
// translation spells it (up to its terminating zero); "" when the file has no block, the
// translation is shorter than 4 bytes or that translation has no non-empty FileVersion.
std::string FileVersionText(const std::string& FileName);

} // namespace varnholt

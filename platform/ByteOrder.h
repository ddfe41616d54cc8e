// Little-endian integers in byte buffers, the order of every integer in the game's files, in
// bitmap files and in the version block.
#pragma once

#include <cstdint>

namespace varnholt {

// The unsigned value of the Count bytes at P (at most 8), least significant byte first.
constexpr uint64_t ReadLittleEndian(const uint8_t* P, int Count) {
    uint64_t Value = 0;
    for (int i = Count - 1; i >= 0; --i)
        Value = Value << 8 | P[i];
    return Value;
}

// Writes the low Count bytes of Value to P (at most 8), least significant byte first.
constexpr void WriteLittleEndian(uint8_t* P, uint64_t Value, int Count) {
    for (int i = 0; i < Count; ++i)
        P[i] = static_cast<uint8_t>(Value >> (8 * i));
}

constexpr uint16_t ReadUInt16LE(const uint8_t* P) {
    return static_cast<uint16_t>(ReadLittleEndian(P, 2));
}
constexpr uint32_t ReadUInt32LE(const uint8_t* P) {
    return static_cast<uint32_t>(ReadLittleEndian(P, 4));
}
constexpr int32_t ReadInt32LE(const uint8_t* P) {
    return static_cast<int32_t>(ReadUInt32LE(P));
}

constexpr void WriteUInt16LE(uint8_t* P, uint16_t Value) {
    WriteLittleEndian(P, Value, 2);
}
constexpr void WriteUInt32LE(uint8_t* P, uint32_t Value) {
    WriteLittleEndian(P, Value, 4);
}
constexpr void WriteInt32LE(uint8_t* P, int32_t Value) {
    WriteUInt32LE(P, static_cast<uint32_t>(Value));
}

} // namespace varnholt

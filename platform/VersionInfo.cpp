#include "VersionInfo.h"

#include "platform/ByteOrder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace varnholt {

namespace {

// A block larger than this is no version block of ours.
constexpr std::uint64_t kMaxBlockSize = 1 << 20;

class TReadOnlyFile {
public:
    explicit TReadOnlyFile(const std::string& FileName)
        : FHandle(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat Info {};
        if (FHandle >= 0 && ::fstat(FHandle, &Info) == 0 && S_ISREG(Info.st_mode))
            FSize = static_cast<std::uint64_t>(Info.st_size);
    }
    ~TReadOnlyFile() {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    // Reads exactly Count bytes at Pos; false when the file does not hold them.
    bool ReadAt(std::uint64_t Pos, void* Buffer, std::uint64_t Count) const {
        if (FHandle < 0 || Pos > FSize || Count > FSize - Pos)
            return false;
        auto* Out = static_cast<unsigned char*>(Buffer);
        while (Count > 0) {
            const ssize_t Got = ::pread(FHandle, Out, Count, static_cast<off_t>(Pos));
            if (Got <= 0)
                return false;
            Out += Got;
            Pos += static_cast<std::uint64_t>(Got);
            Count -= static_cast<std::uint64_t>(Got);
        }
        return true;
    }

private:
    int FHandle;
    std::uint64_t FSize = 0;
};

struct TSection {
    std::uint64_t Offset;
    std::uint64_t Size;
};

// The version section of an ELF file (32 or 64 bits, little-endian), if it has one.
std::optional<TSection> FindVersionSection(const TReadOnlyFile& File) {
    unsigned char Header[64] = {};
    if (!File.ReadAt(0, Header, 52) ||
        std::memcmp(Header,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        Header[5] != 1)
        return std::nullopt;
    const bool Is64 = Header[4] == 2;
    if (!Is64 && Header[4] != 1)
        return std::nullopt;
    if (Is64 && !File.ReadAt(0, Header, 64))
        return std::nullopt;

    const std::uint64_t SectionTable =
        Is64 ? ReadLittleEndian(Header + 0x28, 8) : ReadLittleEndian(Header + 0x20, 4);
    const std::uint64_t EntrySize = ReadLittleEndian(Header + (Is64 ? 0x3A : 0x2E), 2);
    std::uint64_t Count = ReadLittleEndian(Header + (Is64 ? 0x3C : 0x30), 2);
    std::uint64_t NamesIndex = ReadLittleEndian(Header + (Is64 ? 0x3E : 0x32), 2);
    const std::uint64_t MinEntrySize = Is64 ? 64 : 40;
    if (SectionTable == 0 || EntrySize < MinEntrySize)
        return std::nullopt;

    struct TEntry {
        std::uint64_t Name, Type, Offset, Size, Link;
    };
    const auto ReadEntry = [&](std::uint64_t Index) -> std::optional<TEntry> {
        unsigned char Raw[64];
        if (Index > (UINT64_MAX - SectionTable) / EntrySize ||
            !File.ReadAt(SectionTable + Index * EntrySize, Raw, MinEntrySize))
            return std::nullopt;
        if (Is64)
            return TEntry{ReadLittleEndian(Raw, 4), ReadLittleEndian(Raw + 4, 4),
                          ReadLittleEndian(Raw + 24, 8), ReadLittleEndian(Raw + 32, 8),
                          ReadLittleEndian(Raw + 40, 4)};
        return TEntry{ReadLittleEndian(Raw, 4), ReadLittleEndian(Raw + 4, 4),
                      ReadLittleEndian(Raw + 16, 4), ReadLittleEndian(Raw + 20, 4),
                      ReadLittleEndian(Raw + 24, 4)};
    };

    // Extended numbering: the real count and name-table index are kept in entry 0.
    if (Count == 0 || NamesIndex == 0xFFFF) {
        const auto First = ReadEntry(0);
        if (!First)
            return std::nullopt;
        if (Count == 0)
            Count = First->Size;
        if (NamesIndex == 0xFFFF)
            NamesIndex = First->Link;
    }
    if (Count > 65536 * 16 || NamesIndex >= Count)
        return std::nullopt;
    const auto Names = ReadEntry(NamesIndex);
    if (!Names)
        return std::nullopt;

    constexpr std::uint64_t kNoBits = 8;
    const std::size_t NameLength = sizeof(kVersionSectionName); // with its zero
    for (std::uint64_t i = 0; i < Count; ++i) {
        const auto Entry = ReadEntry(i);
        if (!Entry)
            return std::nullopt;
        if (Entry->Type == kNoBits || Entry->Name >= Names->Size ||
            Names->Size - Entry->Name < NameLength)
            continue;
        char Name[NameLength];
        if (!File.ReadAt(Names->Offset + Entry->Name, Name, NameLength))
            continue;
        if (std::memcmp(Name, kVersionSectionName, NameLength) == 0)
            return TSection{Entry->Offset, Entry->Size};
    }
    return std::nullopt;
}

// The size of the block that the section holds; 0 when it holds none.
std::uint32_t BlockSizeIn(const TReadOnlyFile& File, const TSection& Section) {
    unsigned char Header[kVersionHeaderSize];
    if (Section.Size < kVersionHeaderSize || !File.ReadAt(Section.Offset, Header, sizeof Header) ||
        std::memcmp(Header, "VHVB", 4) != 0)
        return 0;
    const std::uint64_t Size = ReadLittleEndian(Header + 4, 4);
    if (Size < kVersionHeaderSize || Size > Section.Size || Size > kMaxBlockSize)
        return 0;
    return static_cast<std::uint32_t>(Size);
}

} // namespace

std::vector<std::uint8_t> EncodeVersionBlock(std::span<const TVersionValue> Values) {
    std::vector<std::uint8_t> Block(VersionBlockSize(Values));
    WriteVersionBlock(Values, Block.data());
    return Block;
}

std::string ExecutableFileName() {
    std::string Name(4096, '\0');
    const ssize_t Length = ::readlink("/proc/self/exe", Name.data(), Name.size());
    if (Length <= 0 || static_cast<std::size_t>(Length) >= Name.size())
        return {};
    Name.resize(static_cast<std::size_t>(Length));
    return Name;
}

std::uint32_t GetFileVersionInfoSize(const std::string& FileName) {
    const TReadOnlyFile File(FileName);
    const auto Section = FindVersionSection(File);
    return Section ? BlockSizeIn(File, *Section) : 0;
}

bool GetFileVersionInfo(const std::string& FileName, std::uint32_t Size, void* Data) {
    const TReadOnlyFile File(FileName);
    const auto Section = FindVersionSection(File);
    if (!Section || Size == 0 || BlockSizeIn(File, *Section) != Size)
        return false;
    return File.ReadAt(Section->Offset, Data, Size);
}

bool VerQueryValue(const void* Data, std::uint32_t Size, std::string_view SubBlock,
                   const void** Value, std::uint32_t* Length) {
    *Value = nullptr;
    *Length = 0;
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    if (Data == nullptr || Size < kVersionHeaderSize || std::memcmp(Bytes, "VHVB", 4) != 0)
        return false;
    const std::uint64_t End = std::min<std::uint64_t>(Size, ReadLittleEndian(Bytes + 4, 4));
    const std::uint64_t Count = ReadLittleEndian(Bytes + 8, 4);
    std::uint64_t Pos = kVersionHeaderSize;
    for (std::uint64_t i = 0; i < Count; ++i) {
        if (End - Pos < 2)
            return false;
        const std::uint64_t KeyLength = ReadLittleEndian(Bytes + Pos, 2);
        Pos += 2;
        if (End - Pos < KeyLength + 4)
            return false;
        const std::string_view Key(reinterpret_cast<const char*>(Bytes + Pos), KeyLength);
        Pos += KeyLength;
        const std::uint64_t ValueLength = ReadLittleEndian(Bytes + Pos, 4);
        Pos += 4;
        if (End - Pos < ValueLength)
            return false;
        if (Key == SubBlock) {
            *Value = Bytes + Pos;
            *Length = static_cast<std::uint32_t>(ValueLength);
            return ValueLength > 0;
        }
        Pos += ValueLength;
    }
    return false;
}

std::string FileVersionText(const std::string& FileName) {
    const std::uint32_t Size = GetFileVersionInfoSize(FileName);
    if (Size == 0)
        return {};
    std::vector<unsigned char> Buffer(Size);
    if (!GetFileVersionInfo(FileName, Size, Buffer.data()))
        return {};
    const void* Value = nullptr;
    std::uint32_t Length = 0;
    VerQueryValue(Buffer.data(), Size, "\\VarFileInfo\\Translation", &Value, &Length);
    if (Length < 4)
        return {};
    // The first translation: language and code page, each as 4 uppercase hex digits.
    const auto* Words = static_cast<const unsigned char*>(Value);
    char Block[9];
    std::snprintf(Block, sizeof Block, "%04X%04X", ReadUInt16LE(Words), ReadUInt16LE(Words + 2));
    VerQueryValue(Buffer.data(), Size, std::string("\\StringFileInfo\\") + Block + "\\FileVersion",
                  &Value, &Length);
    if (Length == 0)
        return {};
    const auto* Text = static_cast<const char*>(Value);
    return std::string(Text, ::strnlen(Text, Length));
}

} // namespace varnholt

// Small ELF files for the version-information tests: a header, the contents of named
// sections and the section table, nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace varnholt::test {

// Builds a little-endian ELF image in memory from a list of named sections, in the 64-bit or the
// 32-bit layout. Contents and names are appended first while their offsets are noted; the section
// table and the header fields that locate it are filled in last, once those offsets are known. A
// section's type goes only into its table entry, so the contents of a NOBITS section take up file
// space too.
struct TElfSection {
    std::string Name;
    std::vector<uint8_t> Contents;
    uint32_t Type = 1; // PROGBITS; 8 is NOBITS
};

inline std::vector<uint8_t> ElfFile(const std::vector<TElfSection>& Sections, bool Is64 = true) {
    std::vector<uint8_t> File(Is64 ? 64 : 52, 0);
    // Overwrites bytes that exist already and never grows File, so the space must be there before
    // the call.
    const auto Put = [&File](size_t Pos, uint64_t Value, int Bytes) {
        for (int i = 0; i < Bytes; ++i)
            File[Pos + i] = static_cast<uint8_t>(Value >> (8 * i));
    };
    File[0] = 0x7f;
    File[1] = 'E';
    File[2] = 'L';
    File[3] = 'F';
    File[4] = Is64 ? 2 : 1; // class
    File[5] = 1;            // little-endian
    File[6] = 1;
    Put(16, 2, 2); // executable
    Put(18, Is64 ? 62 : 3, 2);
    Put(20, 1, 4);

    // Contents, then the name table, then the section table: null, the sections, names.
    std::vector<std::pair<uint64_t, uint64_t>> Placed; // offset, size
    // Starts with a NUL so that name offset 0 is the empty name, which the null section uses.
    std::string Names(1, '\0');
    std::vector<uint64_t> NameOffsets;
    for (const TElfSection& Section : Sections) {
        Placed.emplace_back(File.size(), Section.Contents.size());
        File.insert(File.end(), Section.Contents.begin(), Section.Contents.end());
        NameOffsets.push_back(Names.size());
        Names += Section.Name + '\0';
    }
    // Taken before the append: with one section ".rodata" it is 1 + 8 = 9.
    const uint64_t NamesName = Names.size();
    Names += std::string(".shstrtab") + '\0';
    const uint64_t NamesOffset = File.size();
    File.insert(File.end(), Names.begin(), Names.end());
    // Aligns the table to 8 bytes: one 64-bit section ".rodata" of 10 bytes ends at 74, the names
    // at 93, so the table starts at 96.
    while (File.size() % 8 != 0)
        File.push_back(0);

    const uint64_t Table = File.size();
    const size_t EntrySize = Is64 ? 64 : 40;
    // Two more than the caller's: the null entry, left as zeros by the resize, and the name table.
    const size_t Count = Sections.size() + 2;
    File.resize(Table + Count * EntrySize, 0);
    const auto Entry = [&](size_t Index, uint64_t Name, uint32_t Type, uint64_t Offset,
                           uint64_t Size) {
        const size_t At = Table + Index * EntrySize;
        Put(At, Name, 4);
        Put(At + 4, Type, 4);
        Put(At + (Is64 ? 24 : 16), Offset, Is64 ? 8 : 4);
        Put(At + (Is64 ? 32 : 20), Size, Is64 ? 8 : 4);
    };
    for (size_t i = 0; i < Sections.size(); ++i)
        Entry(i + 1, NameOffsets[i], Sections[i].Type, Placed[i].first, Placed[i].second);
    Entry(Count - 1, NamesName, 3, NamesOffset, Names.size());

    // The header's last field is the index of the name table, the last entry.
    if (Is64) {
        Put(0x28, Table, 8);
        Put(0x34, 64, 2);
        Put(0x3A, EntrySize, 2);
        Put(0x3C, Count, 2);
        Put(0x3E, Count - 1, 2);
    } else {
        Put(0x20, Table, 4);
        Put(0x28, 52, 2);
        Put(0x2E, EntrySize, 2);
        Put(0x30, Count, 2);
        Put(0x32, Count - 1, 2);
    }
    return File;
}

} // namespace varnholt::test

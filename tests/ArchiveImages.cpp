/*
 * Assembles archive images in memory: a header, a directory of fixed-width records, then the
 * entries' data back to back. SND and VID share one builder, while LOD has its own with a longer
 * header and optional packing. The directory comes before the data, so offsets are worked out
 * ahead from the record count and a running sum of stored sizes.
 */
#include "ArchiveImages.h"

namespace varnholt::test {

namespace {
TBytes BuildPlain(const std::vector<TEntrySpec>& Entries, size_t RecordSize, bool WithSize,
                  bool DotToNul) {
    TBytes Out;
    PutInt32(Out, static_cast<int32_t>(Entries.size()));
    // RecordSize must equal what the loop writes: 40 + 4 + 4 = 48 with a size, 44 without. Two SND
    // entries of 3 and 5 bytes get offsets 4 + 96 = 100 and 103.
    int32_t Offset = static_cast<int32_t>(4 + RecordSize * Entries.size());
    for (const TEntrySpec& Entry : Entries) {
        std::string Name = Entry.Name;
        // Turns "a.wav" into "a\0wav", so the extension stays in the field behind the NUL.
        if (DotToNul) {
            const auto Dot = Name.find('.');
            if (Dot != std::string::npos)
                Name[Dot] = '\0';
        }
        PutField(Out, Name, 40);
        PutInt32(Out, Offset);
        if (WithSize)
            PutInt32(Out, static_cast<int32_t>(Entry.Data.size()));
        Offset += static_cast<int32_t>(Entry.Data.size());
    }
    for (const TEntrySpec& Entry : Entries)
        Out.insert(Out.end(), Entry.Data.begin(), Entry.Data.end());
    return Out;
}
} // namespace

TBytes BuildSnd(const std::vector<TEntrySpec>& Entries) {
    return BuildPlain(Entries, 48, true, true);
}

TBytes BuildVid(const std::vector<TEntrySpec>& Entries) {
    return BuildPlain(Entries, 44, false, false);
}

TBytes BuildLod(const std::vector<TLodEntry>& Entries, const TBytes& HeaderValue,
                const TBytes& HeaderBlock) {
    TBytes Out;
    // The explicit length keeps the NUL as the fourth signature byte.
    PutBytes(Out, std::string("LOD\0", 4));
    Out.insert(Out.end(), HeaderValue.begin(), HeaderValue.end());
    PutInt32(Out, static_cast<int32_t>(Entries.size()));
    Out.insert(Out.end(), HeaderBlock.begin(), HeaderBlock.end());
    // Packing comes first because the directory needs the packed sizes.
    std::vector<TBytes> Stored;
    for (const TLodEntry& Entry : Entries)
        Stored.push_back(Entry.Packed ? Deflate(Entry.Data, Entry.Level) : Entry.Data);
    // 92 is 4 signature + 4 HeaderValue + 4 count + 80 HeaderBlock bytes, so other lengths for
    // those two arguments would make the offsets wrong.
    int32_t Offset = static_cast<int32_t>(92 + 32 * Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
        PutField(Out, Entries[i].Name, 16);
        PutInt32(Out, Offset);
        PutInt32(Out, Entries[i].Listed >= 0 ? Entries[i].Listed
                                             : static_cast<int32_t>(Entries[i].Data.size()));
        PutInt32(Out, 0);
        // A packed size of 0 marks data stored as it is.
        PutInt32(Out, Entries[i].Packed ? static_cast<int32_t>(Stored[i].size()) : 0);
        Offset += static_cast<int32_t>(Stored[i].size());
    }
    for (const TBytes& Data : Stored)
        Out.insert(Out.end(), Data.begin(), Data.end());
    return Out;
}

TBytes VariedBytes(size_t Size, unsigned Seed) {
    TBytes Data(Size);
    for (size_t i = 0; i < Size; ++i) {
        // Unsigned arithmetic wraps, so a given Seed repeats the same bytes, from 'a' to 'h'.
        Seed = Seed * 1103515245u + 12345u;
        Data[i] = static_cast<uint8_t>((Seed >> 16) % 5 + 'a' + (i / 40) % 4);
    }
    return Data;
}

} // namespace varnholt::test

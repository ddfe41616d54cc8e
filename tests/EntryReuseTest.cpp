// Make, pack and the editing commands copy the packed bytes of an entry whose content is
// proven unchanged, and compress anew every entry that changed or whose packed data is
// damaged. Archives here are written at zlib levels this program does not use, so that a
// copied entry and a compressed one differ in their bytes.
#include "ArchiveTestSupport.h"
#include "ChildProcess.h"

#include "model/archives/DataFile.h"
#include "model/archivetools/ArchiveEditing.h"
#include "platform/ByteOrder.h"
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

namespace varnholt::test {
namespace {

// Text from a small alphabet: zlib's levels 1, 6 and 9 give it different streams.
TBytes Varied(int Size, uint32_t Seed) {
    TBytes Out(static_cast<size_t>(Size));
    for (uint8_t& Byte : Out) {
        Seed = Seed * 1103515245u + 12345u;
        Byte = static_cast<uint8_t>("abcdefgh \n"[(Seed >> 16) % 10]);
    }
    return Out;
}

// The packed (or stored) bytes of the entry Name, as the archive's directory places them.
TBytes StoredBytesOf(const TBytes& Lod, const std::string& Name) {
    const int32_t Count = ReadInt32LE(Lod.data() + 8);
    for (int32_t i = 0; i < Count; ++i) {
        const uint8_t* Record = Lod.data() + 92 + 32 * i;
        if (std::string(reinterpret_cast<const char*>(Record)) != Name)
            continue;
        const int32_t Offset = ReadInt32LE(Record + 16);
        const int32_t Packed = ReadInt32LE(Record + 28);
        const int32_t Length = Packed > 0 ? Packed : ReadInt32LE(Record + 20);
        return TBytes(Lod.begin() + Offset, Lod.begin() + Offset + Length);
    }
    throw std::runtime_error("no entry " + Name);
}

int32_t ListedSizeOf(const TBytes& Lod, const std::string& Name) {
    const int32_t Count = ReadInt32LE(Lod.data() + 8);
    for (int32_t i = 0; i < Count; ++i) {
        const uint8_t* Record = Lod.data() + 92 + 32 * i;
        if (std::string(reinterpret_cast<const char*>(Record)) == Name)
            return ReadInt32LE(Record + 20);
    }
    throw std::runtime_error("no entry " + Name);
}

// True when the entry's packed data is one zlib stream of exactly its listed size.
bool InflatesWhole(const TBytes& Lod, const std::string& Name) {
    const TBytes Packed = StoredBytesOf(Lod, Name);
    const auto Listed = static_cast<size_t>(ListedSizeOf(Lod, Name));
    TBytes Out(Listed + 64);
    uLongf Length = static_cast<uLongf>(Out.size());
    return uncompress(Out.data(), &Length, Packed.data(), static_cast<uLong>(Packed.size())) ==
               Z_OK &&
           Length == Listed;
}

// Rewrites File with Bytes and sets its modification time back, as `touch -r` would.
void EditKeepingTime(const std::string& File, const TBytes& Bytes, bool ByRename) {
    struct stat Before {};
    ASSERT_EQ(::stat(File.c_str(), &Before), 0);
    if (ByRename) {
        WriteFileBytes(File + ".tmp", Bytes);
        ASSERT_EQ(::rename((File + ".tmp").c_str(), File.c_str()), 0);
    } else {
        WriteFileBytes(File, Bytes);
    }
    const struct timespec Times[2] = {Before.st_atim, Before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, File.c_str(), Times, 0), 0);
}

class EntryReuse : public ArchiveFixture {
protected:
    // Three packed entries at Level and one stored.
    TBytes Foreign(int Level) const {
        return BuildLod({{"a.pcx", Varied(3000, 1), true, Level},
                         {"b.txt", BytesOf("stored")},
                         {"c.def", Varied(5000, 2), true, Level},
                         {"d.msk", Varied(700, 3), true, Level}},
                        TBytes{200, 0, 0, 0});
    }
    // Unpacks Lod with the model and packs the folder into Out, as `pack` does.
    TBytes PackAgain(const std::string& Lod, const std::function<void(const std::string&)>& Edit) {
        THMM3DataFile Unpacker;
        Unpacker.UnpackToFolder(Lod, Scratch / "dir");
        if (Edit)
            Edit(Scratch / "dir/");
        THMM3DataFile Packer;
        Packer.ReadDirectoryFromFile(Lod);
        Packer.SaveToFileFrom(Scratch / "out.lod", Scratch / "dir");
        return ReadFileBytes(Scratch / "out.lod");
    }
    TChildEnd Cli(const std::vector<std::string>& Args) { return RunProgram(VARNHOLT_CLI, Args); }
};

TEST_F(EntryReuse, LevelsOfOtherWritersAreWhatThisTestTellsApart) {
    const TBytes Data = Varied(3000, 1);
    ASSERT_NE(Deflate(Data, 1), Deflate(Data, 6));
    ASSERT_NE(Deflate(Data, 9), Deflate(Data, 6));
}

// An archive written by another at another level comes back byte for byte from a Make
// without edits and from a pack of its unchanged folder.
class ForeignArchive : public EntryReuse, public ::testing::WithParamInterface<int> {};

TEST_P(ForeignArchive, MadeAgainAndPackedAgainByteForByte) {
    const TBytes Original = Foreign(GetParam());
    auto Archive = Load(THMM3DataFile::Create, Original, "h3.lod");
    Archive->SaveToFile(ArchivePath("h3.lod"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("h3.lod")), Original);
    // A second Make copies from the archive the first one wrote.
    Archive->SaveToFile(ArchivePath("h3.lod"));
    EXPECT_EQ(ReadFileBytes(ArchivePath("h3.lod")), Original);
    EXPECT_EQ(PackAgain(ArchivePath("h3.lod"), {}), Original);
}

INSTANTIATE_TEST_SUITE_P(Levels, ForeignArchive, ::testing::Values(1, 9));

// An edit that keeps the size and sets the modification time back is still an edit, in
// the workspace and in a folder to pack; so is a same-size edit that keeps the time.
TEST_F(EntryReuse, SameSizeEditsWithTheirTimeSetBackAreMadeAnew) {
    const TBytes Edited = Varied(5000, 99);
    for (const bool ByRename : {false, true}) {
        SCOPED_TRACE(ByRename ? "replaced by rename" : "written in place");
        auto Archive = Load(THMM3DataFile::Create, Foreign(1), "h3.lod");
        EditKeepingTime(Archive->WorkPath() + "c.def", Edited, ByRename);
        Archive->SaveToFile(ArchivePath("h3.lod"));
        const TBytes Made = ReadFileBytes(ArchivePath("h3.lod"));
        EXPECT_EQ(Inflate(StoredBytesOf(Made, "c.def"), 5000), Edited);
        EXPECT_EQ(StoredBytesOf(Made, "a.pcx"), StoredBytesOf(Foreign(1), "a.pcx"));

        WriteFileBytes(ArchivePath("p.lod"), Foreign(1));
        const TBytes Packed = PackAgain(ArchivePath("p.lod"), [&](const std::string& Dir) {
            EditKeepingTime(Dir + "c.def", Edited, ByRename);
        });
        EXPECT_EQ(Inflate(StoredBytesOf(Packed, "c.def"), 5000), Edited);
        EXPECT_EQ(StoredBytesOf(Packed, "a.pcx"), StoredBytesOf(Foreign(1), "a.pcx"));
        Archive.reset();
        DeleteDirectory(Scratch / "dir/");
    }
}

// Packed data that inflates short, long or not at all is compressed anew from what the
// workspace or the folder holds, never copied. The editing commands check no entry they
// leave alone beyond its place in the file: they copy it as it is, which cannot make it
// worse.
TEST_F(EntryReuse, DamagedPackedDataIsMadeAnewButEditsCopyItAsItIs) {
    const TBytes Data = Varied(3000, 1);
    struct TCase {
        const char* Name;
        int32_t Listed;
        bool Loads; // a load unpacks it (an invalid stream fails the load)
    } Cases[] = {
        {"inflates short of its size", 3100, true},
        {"inflates beyond its size", 2900, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TBytes Lod =
            BuildLod({{"a.pcx", Data, true, 1, Case.Listed}, {"c.def", Varied(5000, 2), true, 1}});
        auto Archive = Load(THMM3DataFile::Create, Lod, "h3.lod");
        Archive->SaveToFile(ArchivePath("h3.lod"));
        const TBytes Made = ReadFileBytes(ArchivePath("h3.lod"));
        EXPECT_TRUE(InflatesWhole(Made, "a.pcx"));
        EXPECT_EQ(StoredBytesOf(Made, "c.def"), StoredBytesOf(Lod, "c.def"));
        Archive.reset();

        WriteFileBytes(ArchivePath("e.lod"), Lod);
        WriteFileBytes(Scratch / "new.txt", BytesOf("new"));
        const TChildEnd R = Cli({"add", ArchivePath("e.lod"), Scratch / "new.txt"});
        ASSERT_EQ(R.Exit, 0) << R.Err;
        const TBytes Edited = ReadFileBytes(ArchivePath("e.lod"));
        EXPECT_EQ(StoredBytesOf(Edited, "a.pcx"), StoredBytesOf(Lod, "a.pcx"));
        EXPECT_EQ(ListedSizeOf(Edited, "a.pcx"), Case.Listed);
    }
    // pack compares with the folder's file, which may come from anywhere: the stream that
    // fails to inflate, or inflates to other bytes, is not copied.
    TBytes Corrupt = BuildLod({{"a.pcx", Data, true, 1}});
    Corrupt[Corrupt.size() - 3] ^= 0x55; // the stream's check value
    WriteFileBytes(ArchivePath("p.lod"), Corrupt);
    ForceDirectories(Scratch / "dir");
    WriteFileBytes(Scratch / "dir/a.pcx", Data);
    THMM3DataFile Packer;
    Packer.ReadDirectoryFromFile(ArchivePath("p.lod"));
    Packer.SaveToFileFrom(Scratch / "out.lod", Scratch / "dir");
    EXPECT_TRUE(InflatesWhole(ReadFileBytes(Scratch / "out.lod"), "a.pcx"));
}

// pack compares a file with the whole content its packed entry inflates to: a file that
// begins as the entry does but goes on, or differs only past the first piece the inflater
// hands over (256 KiB), is compressed anew.
TEST_F(EntryReuse, PackReusesOnlyWhatHoldsTheWholeContent) {
    struct TCase {
        const char* Name;
        int Size;
        std::function<void(TBytes&)> Edit;
    } Cases[] = {
        {"bytes appended", 3000, [](TBytes& Data) { Data.push_back('+'); }},
        {"a byte changed past the first piece", 600 << 10,
         [](TBytes& Data) { Data[400 << 10] ^= 0x20; }},
        {"the last byte changed", 600 << 10, [](TBytes& Data) { Data.back() ^= 0x20; }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TBytes Data = Varied(Case.Size, 5);
        WriteFileBytes(ArchivePath("p.lod"), BuildLod({{"big.pcx", Data, true, 1}}));
        TBytes Edited = Data;
        Case.Edit(Edited);
        const TBytes Packed = PackAgain(ArchivePath("p.lod"), [&](const std::string& Dir) {
            WriteFileBytes(Dir + "big.pcx", Edited);
        });
        EXPECT_EQ(ListedSizeOf(Packed, "big.pcx"), static_cast<int32_t>(Edited.size()));
        EXPECT_TRUE(Inflate(StoredBytesOf(Packed, "big.pcx"), Edited.size()) == Edited);
        DeleteDirectory(Scratch / "dir/");
    }
}

// The entries an edit leaves alone keep their packed bytes, through the command-line tool
// and through the model's operations in a workspace.
TEST_F(EntryReuse, EntriesLeftAloneKeepTheirBytesAfterAddDeleteAndRename) {
    WriteFileBytes(Scratch / "new.pcx", Varied(900, 7));
    struct TCase {
        const char* Name;
        std::vector<std::string> Args; // after the archive
        std::function<void(THMM3CustomArchive&)> Edit;
        std::vector<std::string> LeftAlone;
    };
    const std::string NewFile = Scratch / "new.pcx";
    const TCase Cases[] = {
        {"add",
         {"add", NewFile},
         [&](THMM3CustomArchive& A) { AddEntryFromFile(A, NewFile, "new.pcx"); },
         {"a.pcx", "c.def", "d.msk"}},
        {"add replacing",
         {"add", Scratch / "c.def"},
         [&](THMM3CustomArchive& A) { AddEntryFromFile(A, Scratch / "c.def", "c.def"); },
         {"a.pcx", "d.msk"}},
        {"delete",
         {"delete", "c.*"},
         [](THMM3CustomArchive& A) { DeleteEntries(A, {FindEntry(A, "c.def")}); },
         {"a.pcx", "d.msk"}},
        {"rename",
         {"rename", "a.pcx", "z.pcx"},
         [](THMM3CustomArchive& A) { RenameEntry(A, *FindEntry(A, "a.pcx"), "z.pcx"); },
         {"c.def", "d.msk"}},
    };
    WriteFileBytes(Scratch / "c.def", Varied(4000, 8));
    const TBytes Original = Foreign(9);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<std::string> Args = Case.Args;
        Args.insert(Args.begin() + 1, ArchivePath("cli.lod"));
        WriteFileBytes(ArchivePath("cli.lod"), Original);
        const TChildEnd R = Cli(Args);
        ASSERT_EQ(R.Exit, 0) << R.Err;
        const TBytes ByCli = ReadFileBytes(ArchivePath("cli.lod"));

        auto Archive = Load(THMM3DataFile::Create, Original, "model.lod");
        Case.Edit(*Archive);
        Archive->SaveToFile(ArchivePath("model.lod"));
        const TBytes ByModel = ReadFileBytes(ArchivePath("model.lod"));
        Archive.reset();

        EXPECT_EQ(ByCli, ByModel);
        for (const std::string& Name : Case.LeftAlone)
            EXPECT_EQ(StoredBytesOf(ByCli, Name), StoredBytesOf(Original, Name)) << Name;
        if (std::string(Case.Name) == "rename") {
            EXPECT_EQ(StoredBytesOf(ByCli, "z.pcx"), StoredBytesOf(Original, "a.pcx"));
        }
    }
}

} // namespace
} // namespace varnholt::test

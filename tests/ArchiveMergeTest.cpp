// Merging another archive into one held in its workspace, as the browser does: the merged
// entries' stored bytes are copied as they are by Make while their workspace files stay as
// merged, and an entry edited after the merge is made from its file.
#include "ArchiveTestSupport.h"

#include "model/archives/DataFile.h"
#include "model/archivetools/ArchiveMerge.h"

#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

// The stored bytes of entry Index of the LOD image Lod.
TBytes StoredBytes(const TBytes& Lod, size_t Index) {
    const size_t Record = 92 + 32 * Index;
    const auto Offset = static_cast<size_t>(Int32At(Lod, Record + 16));
    const int32_t Packed = Int32At(Lod, Record + 28);
    const auto Length = static_cast<size_t>(Packed > 0 ? Packed : Int32At(Lod, Record + 20));
    return TBytes(Lod.begin() + static_cast<std::ptrdiff_t>(Offset),
                  Lod.begin() + static_cast<std::ptrdiff_t>(Offset + Length));
}

class ArchiveMerge : public ArchiveFixture {};

TEST_F(ArchiveMerge, MakeCopiesMergedDataAsItIsUntilItsFileIsEdited) {
    auto Archive = Load(&THMM3DataFile::Create,
                        BuildLod({{"keep.txt", BytesOf("keep"), true}, {"B.PCX", BytesOf("old")}}));
    // Packed at level 1: Make, which packs at level 6, would give other bytes.
    const TBytes Source = BuildLod({{"a.pcx", VariedBytes(6000, 1), true, 1},
                                    {"b.pcx", VariedBytes(5000, 2), true, 1},
                                    {"c.txt", BytesOf("stored")}});
    WriteFileBytes(ArchivePath("source.lod"), Source);
    const auto Added = MergeArchive(*Archive, ArchivePath("source.lod"));
    ASSERT_EQ(Added.size(), 3u);
    EXPECT_EQ(Added[1]->NameText(), "B.PCX"); // replaced in place, its spelling kept
    EXPECT_EQ(WorkspaceFile(*Archive, "B.PCX"), VariedBytes(5000, 2));
    EXPECT_EQ(Archive->ChangedEntries(), (std::vector<char>{0, 1, 1, 1}));

    WriteFileBytes(Archive->WorkPath() + "a.pcx", BytesOf("edited after the merge"));
    Archive->SaveToFile(ArchivePath());
    const TBytes Made = ReadFileBytes(ArchivePath());
    EXPECT_EQ(StoredBytes(Made, 1), StoredBytes(Source, 1)); // B.PCX: as the source held it
    EXPECT_EQ(StoredBytes(Made, 3), StoredBytes(Source, 2)); // c.txt: stored, as it was
    EXPECT_EQ(Inflate(StoredBytes(Made, 2), 22), BytesOf("edited after the merge"));
    EXPECT_EQ(Archive->ChangedEntries(), (std::vector<char>(4, 0)));
}

TEST_F(ArchiveMerge, ASourceChangedBeforeMakeGivesItsDataFromTheWorkspace) {
    auto Archive = Load(&THMM3DataFile::Create, BuildLod({{"keep.txt", BytesOf("keep")}}));
    WriteFileBytes(ArchivePath("source.lod"), BuildLod({{"a.pcx", VariedBytes(3000, 3), true, 1}}));
    MergeArchive(*Archive, ArchivePath("source.lod"));
    // Another program rewrites the source: the offsets noted are no longer its.
    WriteFileBytes(ArchivePath("source.lod"), BytesOf("gone"));
    Archive->SaveToFile(ArchivePath());
    Now.Minute += 1;
    auto Reloaded = THMM3DataFile::Create();
    Reloaded->TempPath = TempRoot();
    Reloaded->LoadFromFile(ArchivePath());
    EXPECT_FALSE(Reloaded->Damage().Any());
    EXPECT_EQ(WorkspaceFile(*Reloaded, "a.pcx"), VariedBytes(3000, 3));
}

TEST_F(ArchiveMerge, ANameTheKindCannotHoldChangesNothing) {
    auto Archive = Load(&THMM3DataFile::Create, BuildLod({{"keep.txt", BytesOf("keep")}}));
    WriteFileBytes(ArchivePath("source.lod"),
                   BuildLod({{"fine.txt", BytesOf("f")}, {"sixteen-byte.txt", BytesOf("t")}}));
    EXPECT_THROW(MergeArchive(*Archive, ArchivePath("source.lod")), Exception);
    ASSERT_EQ(Archive->Count(), 1);
    EXPECT_FALSE(Archive->HasChanges());
    EXPECT_EQ(FolderNames(TempRoot()).size(), 2u); // the workspace and its info file alone
}

} // namespace
} // namespace varnholt::test

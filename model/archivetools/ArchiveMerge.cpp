/*
 * Takes entries from an archive file on the disk and adds their unpacked content to an archive
 * held in a workspace. The source's directory is read and checked first, then the chosen entries
 * become items whose content AddEntryContents has written from one open stream. Where both
 * archives store data alike, the change record is then told where the stored bytes lie in the
 * source. A patch is the same merge into a new, empty archive.
 */
#include "ArchiveMerge.h"

#include "model/FileKind.h"
#include "model/archives/DataFile.h"
#include "model/archivetools/ArchiveEditing.h"
#include "model/archivetools/EntryData.h"
#include "model/shared/StagedFiles.h"
#include "platform/FileIdentity.h"

#include <algorithm>

namespace varnholt {

// An empty set takes nothing, unlike a default choice, which takes every entry; {0, 2} takes the
// first and the third.
TMergeChoice TMergeChoice::Only(std::unordered_set<int> Positions) {
    TMergeChoice Choice;
    Choice.FEvery = false;
    Choice.FPositions = std::move(Positions);
    return Choice;
}

namespace {

// SND and VID both give false, so two equal results mean that the archives store data alike.
bool IsLod(const THMM3CustomArchive& Archive) {
    return dynamic_cast<const THMM3DataFile*>(&Archive) != nullptr;
}

std::unique_ptr<THMM3CustomArchive> ReadSource(const std::string& SourceFile) {
    auto Source = ReadArchiveDirectory(SourceFile);
    if (Source->Damage().Any())
        throw Exception("Cannot merge the damaged archive \"" + SourceFile + "\". " +
                        ArchiveDamageText(Source->Damage()));
    return Source;
}

// The source's entries to take, in its order.
std::vector<const THMM3ArchiveEntry*> ChosenEntries(const THMM3CustomArchive& Source,
                                                    const TMergeChoice& Choice) {
    // Choice is asked with the position in the whole source list, so a skipped entry does not
    // shift the ones after it.
    std::vector<const THMM3ArchiveEntry*> Chosen;
    for (int i = 0; i < Source.Count(); ++i)
        if (Source.GetEntry(i)->Size >= 0 && Choice.Takes(i))
            Chosen.push_back(Source.GetEntry(i));
    return Chosen;
}

// Writes the content of the source's entry From into File: stored data is copied a piece
// at a time, and only packed data is inflated whole.
void WriteContent(TEntryDataReader& Reader, TFileStream& Source, const THMM3ArchiveEntry& From,
                  const std::string& File, TJob& Job) {
    if (!Reader.IsPacked(From))
        return CopyStreamInSteps(Source, From.Offset, From.Size, File, Job);
    TEntryDataBuffers Buffers;
    // Only a zlib failure gets the message that names the source archive; a failed read passes
    // through as it was raised.
    try {
        Reader.ReadContent(From, Buffers);
    } catch (const EZDecompressionError&) {
        throw Exception("Cannot merge \"" + Source.FileName() +
                        "\": the packed data of an entry is not a valid zlib stream.");
    }
    WriteFileInSteps(Buffers.Content.data(), static_cast<int64_t>(Buffers.Content.size()), File,
                     Job);
}

} // namespace

std::vector<THMM3ArchiveEntry*> MergeArchive(THMM3CustomArchive& Archive,
                                             const std::string& SourceFile,
                                             const TMergeChoice& Choice, TJob& Job) {
    auto Source = ReadSource(SourceFile);
    const TFileIdentity SourceIdentity = FileIdentityOf(SourceFile);
    const std::vector<const THMM3ArchiveEntry*> Chosen = ChosenEntries(*Source, Choice);
    TFileStream SourceStream(SourceFile, TFileMode::fmOpenReadShareDenyWrite);
    TEntryDataReader Reader(*Source, SourceStream);
    std::vector<TNewEntryContent> Items;
    int64_t TotalBytes = 0;
    for (const THMM3ArchiveEntry* From : Chosen) {
        TotalBytes += From->Size;
        // From is captured by value because the loop variable changes; the reader and the stream
        // are captured by reference and must outlive the AddEntryContents call that uses them.
        Items.push_back({From->NameText(), [&, From](const std::string& File, TJob& Job) {
                             WriteContent(Reader, SourceStream, *From, File, Job);
                         }});
    }
    Job.SetTotalBytes(TotalBytes);
    const std::vector<THMM3ArchiveEntry*> Added =
        AddEntryContents(Archive, Items, psMergeEntries, Job);
    // Stored bytes can be kept where both kinds store an entry's data alike.
    if (IsLod(Archive) != IsLod(*Source))
        return Added;
    TFileTime Newest;
    for (size_t i = 0; i < Chosen.size(); ++i) {
        const THMM3ArchiveEntry& From = *Chosen[i];
        if (!Reader.InsideFile(From))
            continue;
        // Chosen[i] went into Added[i]. Source names that differ only in letter case give the same
        // entry twice, and going in order lets the later one overwrite the packed size, just as
        // its content replaced the earlier one.
        THMM3ArchiveEntry& Entry = *Added[i];
        Entry.PackedSize = From.PackedSize;
        const TFileIdentity Written = FileIdentityOf(Archive.WorkspaceFileOf(Entry));
        Newest = std::max(Newest, Written.Changed);
        Archive.Changes().NoteCopied(Entry, SourceFile, SourceIdentity,
                                     {From.Offset, From.Size, From.PackedSize, true}, Written);
    }
    // A later edit of a workspace file must show in its identity.
    WaitPastFileTime(Newest);
    return Added;
}

std::unique_ptr<THMM3CustomArchive> PatchArchive(const std::string& Out, const std::string& Source,
                                                 const TMergeChoice& Choice,
                                                 const std::string& TempPath, TJob& Job) {
    // The kind comes from Out's name, not from Source: a LOD source with an Out ending in .snd is
    // merged by content only. Out itself is not written here.
    const THMM3CustomArchiveClass Class = ArchiveClassOf(FileKindOf(Out));
    if (Class == nullptr)
        throw Exception("Cannot write the archive \"" + Out +
                        "\": its name ends in none of .lod, .snd and .vid.");
    auto Patch = Class();
    Patch->TempPath = TempPath;
    Patch->StartEmpty();
    MergeArchive(*Patch, Source, Choice, Job);
    return Patch;
}

} // namespace varnholt

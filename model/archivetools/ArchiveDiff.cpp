/*
 * Pairs the entries of two archives through maps of lowercased names, then compares each pair's
 * data in work items. The result list is laid out in full first, with every pair entered as
 * esSame, and the work only turns pairs into esChanged. Workers share the two readers but have
 * buffers of their own. Progress, cancelling and failures pass through the Deliver step.
 */
#include "ArchiveDiff.h"

#include "model/archivetools/EntryData.h"
#include "model/shared/AsciiCase.h"
#include "model/shared/OrderedWork.h"
#include "platform/Errors.h"

#include <algorithm>
#include <unordered_map>

namespace varnholt {

namespace {

std::string NameKey(const THMM3ArchiveEntry& Entry) {
    std::string Key = Entry.NameText();
    for (char& C : Key)
        C = LowerAscii(C);
    return Key;
}

// The list position of the counting entry of each name.
std::unordered_map<std::string, int> LastOfEachName(const THMM3CustomArchive& Archive) {
    // A later entry overwrites an earlier one under the same key, so with "A.txt" at 2 and "a.TXT"
    // at 7 the map holds 7.
    std::unordered_map<std::string, int> Last;
    for (int i = 0; i < Archive.Count(); ++i)
        Last[NameKey(*Archive.GetEntry(i))] = i;
    return Last;
}

struct TComparer {
    TEntryDataReader& Here;
    TEntryDataReader& There;

    bool SameContent(const THMM3ArchiveEntry& A, const THMM3ArchiveEntry& B,
                     TEntryDataBuffers (&Buffers)[2]) {
        // The directory sizes alone settle this case, without reading any data.
        if (A.Size != B.Size)
            return false;
        // Raw bytes are comparable only when both sides are stored the same way and at the same
        // length; data reaching outside its file is left to ReadContent.
        if (Here.IsPacked(A) == There.IsPacked(B) && Here.StoredSize(A) == There.StoredSize(B) &&
            Here.InsideFile(A) && There.InsideFile(B)) {
            Here.ReadStored(A, Buffers[0].Stored);
            There.ReadStored(B, Buffers[1].Stored);
            if (Buffers[0].Stored == Buffers[1].Stored)
                return true;
            if (!Here.IsPacked(A))
                return false; // the stored bytes are the content
        }
        // Packed bytes that differ may still inflate to the same content, so a mismatch above
        // proves nothing for packed entries.
        Here.ReadContent(A, Buffers[0]);
        There.ReadContent(B, Buffers[1]);
        return Buffers[0].Content == Buffers[1].Content;
    }
};

} // namespace

std::vector<bool> CountingEntries(const THMM3CustomArchive& Archive) {
    std::vector<bool> Counts(static_cast<size_t>(Archive.Count()), false);
    for (const auto& [Key, Index] : LastOfEachName(Archive))
        Counts[static_cast<size_t>(Index)] = true;
    return Counts;
}

std::vector<TEntryComparison> CompareArchiveFiles(const THMM3CustomArchive& Here,
                                                  const std::string& HereFile,
                                                  const THMM3CustomArchive& There,
                                                  const std::string& ThereFile, TJob& Job) {
    const auto HereLast = LastOfEachName(Here);
    const auto ThereLast = LastOfEachName(There);
    std::vector<TEntryComparison> Result;
    for (int i = 0; i < Here.Count(); ++i) {
        const std::string Key = NameKey(*Here.GetEntry(i));
        // The lookup with at cannot fail, since the key comes from the same archive; earlier
        // duplicates are skipped.
        if (HereLast.at(Key) == i && ThereLast.count(Key) == 0)
            Result.push_back({TEntryState::esOnlyHere, i, -1});
    }
    std::vector<size_t> Pairs; // positions in Result of the entries in both
    for (int j = 0; j < There.Count(); ++j) {
        const std::string Key = NameKey(*There.GetEntry(j));
        if (ThereLast.at(Key) != j)
            continue;
        const auto Match = HereLast.find(Key);
        if (Match == HereLast.end()) {
            Result.push_back({TEntryState::esOnlyThere, -1, j});
        } else {
            // Taken before the push, so it is the index the new item is about to get.
            Pairs.push_back(Result.size());
            Result.push_back({TEntryState::esSame, Match->second, j});
        }
    }

    TFileStream HereStream(HereFile, TFileMode::fmOpenReadShareDenyWrite);
    TFileStream ThereStream(ThereFile, TFileMode::fmOpenReadShareDenyWrite);
    TEntryDataReader HereReader(Here, HereStream);
    TEntryDataReader ThereReader(There, ThereStream);
    TComparer Comparer{HereReader, ThereReader};
    // The first index is the worker, the second the archive, so Worker must be 0 or 1.
    TEntryDataBuffers Buffers[2][2];
    TOrderedWork Work;
    Work.Count = static_cast<int>(Pairs.size());
    Work.MaxAhead = 32;
    Work.Work = [&](int I, int Worker) {
        // The reference stays valid because Result no longer grows once the work runs, and each
        // work item changes a different element.
        TEntryComparison& Item = Result[Pairs[static_cast<size_t>(I)]];
        const THMM3ArchiveEntry& A = *Here.GetEntry(Item.Here);
        const THMM3ArchiveEntry& B = *There.GetEntry(Item.There);
        try {
            if (!Comparer.SameContent(A, B, Buffers[Worker]))
                Item.State = TEntryState::esChanged;
        } catch (const EZDecompressionError&) {
            throw Exception("Cannot compare the entry \"" + B.NameText() +
                            "\": its packed data is not a valid zlib stream in \"" + HereFile +
                            "\" or in \"" + ThereFile + "\".");
        }
    };
    Work.Deliver = [&](int I, std::exception_ptr Failure) {
        // Comes before the progress report, so a failed comparison is not counted as finished.
        if (Failure)
            std::rethrow_exception(Failure);
        const THMM3ArchiveEntry& Entry =
            *There.GetEntry(Result[Pairs[static_cast<size_t>(I)]].There);
        // Sizes derived from offsets can be negative, and these add nothing to the byte count.
        Job.AddBytes(std::max(Entry.Size, 0));
        Job.Step(psCompareEntries, Entry.NameText(), I + 1, Work.Count);
    };
    Work.Run();
    return Result;
}

} // namespace varnholt

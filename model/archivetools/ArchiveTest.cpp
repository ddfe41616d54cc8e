/*
 * Checks the chosen entries of an archive file on two workers that share one reader, while the
 * results are counted and reported in list order. A worker only stores its finding; Deliver picks
 * it up later and tells the events and the job.
 */
#include "ArchiveTest.h"

#include "model/archivetools/EntryData.h"
#include "model/shared/OrderedWork.h"

#include <algorithm>

namespace varnholt {

int TestArchiveEntries(const THMM3CustomArchive& Archive, const std::string& FileName,
                       const std::vector<bool>& Chosen, const TArchiveTestEvents& Events,
                       TJob& Job) {
    TFileStream File(FileName, TFileMode::fmOpenReadShareDenyWrite);
    TEntryDataReader Reader(Archive, File);
    std::vector<int> Tested;
    for (int i = 0; i < Archive.Count(); ++i)
        if (Chosen.empty() || Chosen[static_cast<size_t>(i)])
            Tested.push_back(i);
    // Sized before the work starts, so that the workers write to separate elements and the vector
    // never moves under them.
    std::vector<std::string> Reasons(Tested.size());
    TEntryDataBuffers Buffers[2];
    int Damaged = 0;

    TOrderedWork Work;
    Work.Count = static_cast<int>(Tested.size());
    Work.MaxAhead = 32;
    Work.Work = [&](int I, int Worker) {
        const auto J = static_cast<size_t>(I);
        Reasons[J] = Reader.Fault(*Archive.GetEntry(Tested[J]), Buffers[Worker]);
    };
    Work.Deliver = [&](int I, std::exception_ptr Failure) {
        if (Failure)
            std::rethrow_exception(Failure);
        const auto J = static_cast<size_t>(I);
        if (!Reasons[J].empty()) {
            ++Damaged;
            if (Events.Damaged)
                Events.Damaged(Tested[J], Reasons[J]);
        }
        const THMM3ArchiveEntry& Entry = *Archive.GetEntry(Tested[J]);
        // A damaged entry can have a negative size, which must not lower the byte count.
        Job.AddBytes(std::max(Entry.Size, 0));
        Job.Step(psTestEntries, Entry.NameText(), I + 1, Work.Count);
    };
    Work.Run();
    return Damaged;
}

} // namespace varnholt

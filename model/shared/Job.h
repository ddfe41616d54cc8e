// Long work as the model does it: a job tells how far the work got (what it does, which
// entry or file, how many of how many, how many bytes) and carries the token by which
// another thread, or a signal handler, asks it to stop. The work reports at each step
// and, at each step, stops by raising EJobCancelled once a stop was asked for; what it
// had changed it undoes on the way out, so that a cancelled job leaves things as they were.
//
// The progress is kept in the job, not pushed anywhere: a window reads it on its own
// clock (Progress), so the working thread never waits for a window. OnStep, when set,
// is told of every step on the working thread (the command line draws its line there).
#pragma once

#include "platform/Errors.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace varnholt {

// What a job is doing; the progress window names it.
enum TProgressStage : uint8_t {
    psPreparing = 0,
    psReadHeader = 1,
    psReadData = 2,
    psWriteHeader = 3,
    psWriteData = 4,
    psAddEntries = 5,     // files become entries
    psDeleteEntries = 6,  // entries and their files go
    psExtractEntries = 7, // entries are written out as files (or images)
    psExportFrames = 8,   // a sprite's frames are written out
    psTestEntries = 9,    // entries' data is read and checked
    psCompareEntries = 10,
    psMergeEntries = 11,
    psImportImages = 12, // images become entries
};

// Where a job stands.
struct TJobProgress {
    TProgressStage Stage = psPreparing;
    std::string Name;       // the entry or file at hand; may be empty
    int32_t Index = 0;      // steps done (or the step at hand, counted from 1)
    int32_t Total = 0;      // steps in all; 0 while unknown
    int64_t Bytes = 0;      // bytes done so far
    int64_t TotalBytes = 0; // bytes in all; 0 while unknown
};

// Raised by a job's step once a stop was asked for. Not an error: the work undoes what it
// changed and the caller ends quietly.
class EJobCancelled : public Exception {
public:
    EJobCancelled() : Exception("The operation was cancelled.") {}
};

class TJob {
public:
    TJob() = default;
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    // Asks the work to stop at its next step. Any thread; lock-free, so a signal handler
    // may call it too.
    void Cancel() noexcept { FCancelled.store(true, std::memory_order_relaxed); }
    bool CancelRequested() const noexcept { return FCancelled.load(std::memory_order_relaxed); }
    // Raises EJobCancelled once Cancel was called. For the inside of a long step (a big
    // entry copied chunk by chunk), where no progress is to be told.
    void CheckCancelled() const {
        if (CancelRequested())
            throw EJobCancelled();
    }

    // Notes where the work stands, tells OnStep, then checks the token.
    void Step(const TJobProgress& Now);
    void Step(TProgressStage Stage, const std::string& Name, int32_t Index, int32_t Total);
    // Adds Count to the bytes done, without a step (no check of the token).
    void AddBytes(int64_t Count);
    void SetTotalBytes(int64_t Count);

    // The last step noted; any thread.
    TJobProgress Progress() const;

    // Told of every step on the working thread; set before the work starts.
    std::function<void(const TJobProgress&)> OnStep;

    // A job nobody watches or cancels, for callers that only want the work done: each
    // thread has its own, so that work on several threads never shares one.
    static TJob& Unwatched();

private:
    std::atomic<bool> FCancelled{false};
    mutable std::mutex FLock;
    TJobProgress FProgress;
};

// Runs Copy(Done, Piece) over [0, Count) in pieces of at most Piece bytes, checking Job (when
// there is one) for a cancel before each, so that a cancel takes effect inside a large entry.
template <class CopyPiece>
void InPieces(int64_t Count, int64_t Piece, const TJob* Job, CopyPiece Copy) {
    for (int64_t Done = 0; Done < Count; Done += Piece) {
        if (Job != nullptr)
            Job->CheckCancelled();
        Copy(Done, std::min(Piece, Count - Done));
    }
}

} // namespace varnholt

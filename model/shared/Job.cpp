/*
 * Keeps the progress under a lock that is held only while it is read or changed, never while
 * OnStep runs, so the callback may itself call Progress without a deadlock.
 */
#include "Job.h"

namespace varnholt {

void TJob::Step(const TJobProgress& Now) {
    {
        std::lock_guard Hold(FLock);
        // Replaces the byte counts too, unlike the other Step, which keeps what AddBytes and
        // SetTotalBytes noted.
        FProgress = Now;
    }
    if (OnStep)
        OnStep(Now);
    CheckCancelled();
}

void TJob::Step(TProgressStage Stage, const std::string& Name, int32_t Index, int32_t Total) {
    TJobProgress Now;
    {
        std::lock_guard Hold(FLock);
        FProgress.Stage = Stage;
        FProgress.Name = Name;
        FProgress.Index = Index;
        FProgress.Total = Total;
        Now = FProgress;
    }
    if (OnStep)
        OnStep(Now);
    CheckCancelled();
}

void TJob::AddBytes(int64_t Count) {
    std::lock_guard Hold(FLock);
    FProgress.Bytes += Count;
}

void TJob::SetTotalBytes(int64_t Count) {
    std::lock_guard Hold(FLock);
    FProgress.TotalBytes = Count;
}

TJobProgress TJob::Progress() const {
    std::lock_guard Hold(FLock);
    return FProgress;
}

TJob& TJob::Unwatched() {
    thread_local TJob Job;
    return Job;
}

} // namespace varnholt

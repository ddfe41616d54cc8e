#include "Cancel.h"

#include "model/CustomArchive.h"
#include "platform/TerminationRequest.h"

namespace varnholt::cli {

void CatchTerminationRequests() {
    WatchTerminationRequests();
}

void StopIfRequested() {
    if (const int Signal = TerminationSignal(); Signal != 0)
        throw ECancelled(Signal);
}

void StopArchiveOnRequests(THMM3CustomArchive& Archive) {
    CatchTerminationRequests();
    Archive.OnProgress = [Shown = std::move(Archive.OnProgress)](const std::string& Name,
                                                                 TProgressStage Stage,
                                                                 int32_t Index, int32_t Total) {
        StopIfRequested();
        if (Shown)
            Shown(Name, Stage, Index, Total);
    };
}

int CancelledExitCode() {
    const int Signal = TerminationSignal();
    return Signal == 0 ? 0 : 128 + Signal;
}

} // namespace varnholt::cli

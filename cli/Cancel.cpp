#include "Cancel.h"

#include "platform/TerminationRequest.h"

namespace varnholt::cli {

namespace {

TJob Job;

void CancelCommandJob(int) {
    Job.Cancel(); // lock-free: safe in the signal handler
}

} // namespace

TJob& CommandJob() {
    return Job;
}

void CatchTerminationRequests() {
    SetTerminationHook(CancelCommandJob);
    WatchTerminationRequests();
}

int CancelledExitCode() {
    const int Signal = TerminationSignal();
    return Signal == 0 ? 0 : 128 + Signal;
}

} // namespace varnholt::cli

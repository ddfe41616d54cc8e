// Ending a command that writes when the user or the system asks (Ctrl+C, SIGTERM, SIGHUP):
// the request cancels the command's job, which stops at its next step (between two entries,
// or inside a large one) and undoes what it made (its workspace, the unfinished new
// archive), so that nothing stays beside the archive and the archive stays as it was. The
// tool then exits with 128 plus the signal's number, as a shell reports a program ended by it.
#pragma once

#include "model/shared/Job.h"

namespace varnholt::cli {

// The job that every long operation of the command runs as: the progress line reads it,
// and a request cancels it.
TJob& CommandJob();
// From here on a request no longer ends the process at once but cancels the command's job.
void CatchTerminationRequests();
// The exit code for a request that came, 0 when none did.
int CancelledExitCode();

} // namespace varnholt::cli

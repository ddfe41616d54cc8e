// Ending a command that writes when the user or the system asks (Ctrl+C, SIGTERM, SIGHUP):
// the request is noted, the command stops at the next step between two entries, and the
// unwinding removes what it made (its workspace, the unfinished new archive), so that
// nothing stays beside the archive and the archive stays as it was. The tool then exits
// with 128 plus the signal's number, as a shell reports a program ended by it.
#pragma once

#include <stdexcept>

namespace varnholt {
class THMM3CustomArchive;
}

namespace varnholt::cli {

// Raised at the first step after a request came.
class ECancelled : public std::runtime_error {
public:
    explicit ECancelled(int Signal) : std::runtime_error("cancelled"), FSignal(Signal) {}
    int Signal() const { return FSignal; }

private:
    int FSignal;
};

// From here on a request no longer ends the process at once but is noted.
void CatchTerminationRequests();
// Raises ECancelled when a request came.
void StopIfRequested();
// Makes every progress notification of Archive a step that stops at a request; the
// notification it had is still given.
void StopArchiveOnRequests(THMM3CustomArchive& Archive);
// The exit code for a request that came, 0 when none did.
int CancelledExitCode();

} // namespace varnholt::cli

// The request to end that the system sends a running program: SIGTERM (log-out, shut-down,
// kill), SIGHUP (its terminal closed) and SIGINT (Ctrl+C). Caught, they become a readable
// handle, so that the program can close as the user would close it and its workspace goes
// with it, instead of dying where it stands.
#pragma once

namespace varnholt {

// Installs the handlers (once) and returns a handle that becomes readable when a request
// came; -1 when that cannot be set up. Read it with TakeTerminationRequests.
int WatchTerminationRequests();

// Empties the handle; returns how many requests had come (each signal is one).
int TakeTerminationRequests(int Handle);

// The signal of the last request since the handlers were installed; 0 when none came.
// Cheap enough to ask between any two steps of a long operation, on any thread.
int TerminationSignal();

// Sets a function that the handlers call at each request, with its signal; nullptr for
// none. It runs inside the signal handler, so it may do only what is safe there: setting
// a lock-free atomic (cancelling a job) is.
void SetTerminationHook(void (*Hook)(int Signal));

} // namespace varnholt

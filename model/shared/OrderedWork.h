// Runs a sequence of jobs on the calling thread and one helper thread, and hands each
// finished job back to the calling thread in sequence order. Archives use it to inflate,
// deflate and copy different entries at once while every progress notification, every
// error and every write that depends on order still happens on the caller's thread, in
// entry order.
#pragma once

#include <exception>
#include <functional>

namespace varnholt {

struct TOrderedWork {
    int Count = 0;
    // At most this many jobs past the next one to deliver may be started or held.
    int MaxAhead = 8;
    // Does job I (worker 0 is the calling thread, 1 the helper). Runs on either thread;
    // different jobs run at the same time. An exception is kept and handed to Deliver.
    std::function<void(int I, int Worker)> Work;
    // Called on the calling thread for 0, 1, 2, ... once job I is done; Failure is the
    // exception its Work raised, if any. An exception from Deliver stops the run.
    std::function<void(int I, std::exception_ptr Failure)> Deliver;
    // Job I must not start before every earlier job has been delivered.
    std::function<bool(int I)> WaitsForEarlier;
    // Asked before a job past the next one to deliver starts: false holds it back (for
    // instance while the results waiting for delivery take too much memory).
    std::function<bool()> MayWorkAhead;
    // After a stop: called for every job past the stopping one whose Work had finished.
    std::function<void(int I)> Abandon;
    // False: everything runs on the calling thread.
    bool Parallel = true;

    // Runs all jobs; rethrows the exception that stopped the run.
    void Run();
};

} // namespace varnholt

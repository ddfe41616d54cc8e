#include "OrderedWork.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace varnholt {

namespace {

using TLock = std::unique_lock<std::mutex>;

// One run of a TOrderedWork: the state both threads share, under Lock, and the steps
// each thread takes.
class TOrderedRun {
public:
    explicit TOrderedRun(const TOrderedWork& Work)
        : W(Work), Done(static_cast<size_t>(Work.Count), 0),
          Failures(static_cast<size_t>(Work.Count)) {}

    // Does and delivers every job; rethrows the exception that stopped the run.
    void Run() {
        std::thread Helper;
        if (W.Parallel && W.Count > 1 && std::thread::hardware_concurrency() > 1)
            Helper = std::thread([this] { HelpUntilStopped(); });
        const std::exception_ptr Stop = DeliverAll();
        if (Helper.joinable())
            Helper.join();
        if (Stop) {
            AbandonFinishedJobs();
            std::rethrow_exception(Stop);
        }
    }

private:
    // Under the lock: the next job this thread may start, or -1.
    int Claimable() const {
        const int I = NextToClaim;
        if (Stopping || I >= W.Count || I >= NextToDeliver + W.MaxAhead)
            return -1;
        if (I > NextToDeliver &&
            ((W.WaitsForEarlier && W.WaitsForEarlier(I)) || (W.MayWorkAhead && !W.MayWorkAhead())))
            return -1;
        return I;
    }

    // Called under the lock, which it releases while job I works.
    void DoJob(TLock& Held, int I, int Worker) {
        ++NextToClaim;
        Held.unlock();
        std::exception_ptr Failure;
        try {
            W.Work(I, Worker);
        } catch (...) {
            Failure = std::current_exception();
        }
        Held.lock();
        Failures[static_cast<size_t>(I)] = Failure;
        Done[static_cast<size_t>(I)] = 1;
        Changed.notify_all();
    }

    // Starts the next claimable job, or waits for a change that may free one.
    void WorkOrWait(TLock& Held, int Worker) {
        const int I = Claimable();
        if (I < 0)
            Changed.wait(Held);
        else
            DoJob(Held, I, Worker);
    }

    void HelpUntilStopped() {
        TLock Held(Lock);
        while (!Stopping && NextToClaim < W.Count)
            WorkOrWait(Held, 1);
    }

    // Hands the next job, which is done, to Deliver outside the lock; what Deliver raised.
    std::exception_ptr DeliverNext(TLock& Held) {
        const int Next = NextToDeliver;
        const std::exception_ptr Failure = Failures[static_cast<size_t>(Next)];
        std::exception_ptr Stop;
        Held.unlock();
        try {
            W.Deliver(Next, Failure);
        } catch (...) {
            Stop = std::current_exception();
        }
        Held.lock();
        ++NextToDeliver;
        Changed.notify_all();
        return Stop;
    }

    // The calling thread's part: works on jobs while it waits for the next one to deliver.
    // Ends with the helper told to stop; returns the exception that stopped the run.
    std::exception_ptr DeliverAll() {
        std::exception_ptr Stop;
        TLock Held(Lock);
        while (!Stop && NextToDeliver < W.Count) {
            if (Done[static_cast<size_t>(NextToDeliver)])
                Stop = DeliverNext(Held);
            else
                WorkOrWait(Held, 0);
        }
        Stopping = true;
        Changed.notify_all();
        return Stop;
    }

    // After a stop, with the helper gone: the jobs past it whose work had finished.
    void AbandonFinishedJobs() {
        if (!W.Abandon)
            return;
        for (int I = NextToDeliver; I < W.Count; ++I)
            if (Done[static_cast<size_t>(I)])
                W.Abandon(I);
    }

    const TOrderedWork& W;
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<char> Done;
    std::vector<std::exception_ptr> Failures;
    int NextToClaim = 0;
    int NextToDeliver = 0;
    bool Stopping = false;
};

} // namespace

void TOrderedWork::Run() {
    if (Count <= 0)
        return;
    TOrderedRun(*this).Run();
}

} // namespace varnholt

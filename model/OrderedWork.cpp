#include "OrderedWork.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace varnholt {

namespace {

struct TShared {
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
    TShared S;
    S.Done.assign(static_cast<size_t>(Count), 0);
    S.Failures.resize(static_cast<size_t>(Count));

    // Under the lock: the next job this thread may start, or -1.
    auto Claimable = [&]() -> int {
        const int I = S.NextToClaim;
        if (S.Stopping || I >= Count || I >= S.NextToDeliver + MaxAhead)
            return -1;
        if (I > S.NextToDeliver &&
            ((WaitsForEarlier && WaitsForEarlier(I)) || (MayWorkAhead && !MayWorkAhead())))
            return -1;
        return I;
    };
    auto DoJob = [&](std::unique_lock<std::mutex>& Held, int I, int Worker) {
        ++S.NextToClaim;
        Held.unlock();
        std::exception_ptr Failure;
        try {
            Work(I, Worker);
        } catch (...) {
            Failure = std::current_exception();
        }
        Held.lock();
        S.Failures[static_cast<size_t>(I)] = Failure;
        S.Done[static_cast<size_t>(I)] = 1;
        S.Changed.notify_all();
    };

    std::thread Helper;
    if (Parallel && Count > 1 && std::thread::hardware_concurrency() > 1) {
        Helper = std::thread([&] {
            std::unique_lock<std::mutex> Held(S.Lock);
            while (!S.Stopping && S.NextToClaim < Count) {
                const int I = Claimable();
                if (I < 0)
                    S.Changed.wait(Held);
                else
                    DoJob(Held, I, 1);
            }
        });
    }

    std::exception_ptr Stop;
    std::unique_lock<std::mutex> Held(S.Lock);
    while (S.NextToDeliver < Count) {
        const int Next = S.NextToDeliver;
        if (S.Done[static_cast<size_t>(Next)]) {
            const std::exception_ptr Failure = S.Failures[static_cast<size_t>(Next)];
            Held.unlock();
            try {
                Deliver(Next, Failure);
            } catch (...) {
                Stop = std::current_exception();
            }
            Held.lock();
            ++S.NextToDeliver;
            S.Changed.notify_all();
            if (Stop)
                break;
            continue;
        }
        const int I = Claimable();
        if (I < 0)
            S.Changed.wait(Held);
        else
            DoJob(Held, I, 0);
    }
    S.Stopping = true;
    S.Changed.notify_all();
    Held.unlock();
    if (Helper.joinable())
        Helper.join();
    if (!Stop)
        return;
    if (Abandon)
        for (int I = S.NextToDeliver; I < Count; ++I)
            if (S.Done[static_cast<size_t>(I)])
                Abandon(I);
    std::rethrow_exception(Stop);
}

} // namespace varnholt

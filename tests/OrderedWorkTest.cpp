// The two-thread job runner behind unpacking and Make: order of delivery, failures,
// jobs that must wait for earlier ones, and the bound on work done ahead.
#include "model/shared/OrderedWork.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace varnholt::test {
namespace {

// Sleeps 0 to 199 microseconds, an amount fixed by the job's number: job 5 waits 185 and job 6
// only 22, so a later job can finish before an earlier one and order has to come from the runner.
void Pause(int I) {
    std::this_thread::sleep_for(std::chrono::microseconds((I * 37) % 200));
}

TEST(OrderedWork, DeliversEveryJobInOrderOnTheCallingThread) {
    const auto Caller = std::this_thread::get_id();
    std::vector<int> Delivered;
    std::atomic<int> Worked{0};
    std::mutex Lock;
    std::set<int> Workers;
    TOrderedWork Work;
    Work.Count = 300;
    Work.Work = [&](int I, int W) {
        Pause(I);
        ++Worked;
        // Work may run on two threads at once, so the set needs the lock. Delivered needs none,
        // because Deliver runs on the calling thread.
        std::lock_guard<std::mutex> Guard(Lock);
        Workers.insert(W);
    };
    Work.Deliver = [&](int I, std::exception_ptr Failure) {
        EXPECT_EQ(std::this_thread::get_id(), Caller);
        EXPECT_FALSE(Failure);
        Delivered.push_back(I);
    };
    Work.Run();
    std::vector<int> Expected(300);
    for (int I = 0; I < 300; ++I)
        Expected[static_cast<size_t>(I)] = I;
    EXPECT_EQ(Delivered, Expected);
    EXPECT_EQ(Worked, 300);
    // With a single hardware thread the set of workers is left unchecked.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_EQ(Workers, (std::set<int>{0, 1}));
    }
}

TEST(OrderedWork, AFailureIsDeliveredInTurnThenStopsTheRun) {
    std::vector<int> Delivered, Abandoned;
    TOrderedWork Work;
    Work.Count = 50;
    Work.Work = [&](int I, int) {
        Pause(I);
        if (I == 20)
            throw std::runtime_error("job 20");
    };
    // The exception thrown in Work arrives here as a pointer. Rethrowing it from Deliver is what
    // ends the run and carries it out of Run.
    Work.Deliver = [&](int I, std::exception_ptr Failure) {
        Delivered.push_back(I);
        if (Failure)
            std::rethrow_exception(Failure);
    };
    Work.Abandon = [&](int I) { Abandoned.push_back(I); };
    // The inner catch checks the text, then throws again so that EXPECT_THROW still sees the type.
    EXPECT_THROW(
        try { Work.Run(); } catch (const std::runtime_error& Error) {
            EXPECT_STREQ(Error.what(), "job 20");
            throw;
        },
        std::runtime_error);
    // Jobs 0 to 20 make 21 deliveries, the failed one included.
    ASSERT_EQ(Delivered.size(), 21u);
    EXPECT_EQ(Delivered.back(), 20);
    // Jobs begun ahead of the failure are abandoned instead of delivered. How many there are
    // depends on timing, so only their range is checked.
    for (int I : Abandoned) {
        EXPECT_GT(I, 20);
        EXPECT_LE(I, 20 + Work.MaxAhead);
    }
}

TEST(OrderedWork, WaitingJobsStartOnlyAfterEverythingBeforeIsDelivered) {
    std::atomic<int> LastDelivered{-1};
    std::atomic<int> Started{0};
    TOrderedWork Work;
    Work.Count = 200;
    Work.MaxAhead = 5;
    Work.WaitsForEarlier = [](int I) { return I % 10 == 0; };
    Work.Work = [&](int I, int) {
        ++Started;
        if (I % 10 == 0) {
            // Job 10 must find 9 delivered; job 0 finds the initial -1.
            EXPECT_EQ(LastDelivered, I - 1) << I;
        }
        // LastDelivered + 1 is the next job due. Once 9 is delivered, jobs 10 to 14 may run and 15
        // may not. A delivery during the check only raises the limit.
        EXPECT_LT(I, LastDelivered + 1 + 5) << "ran too far ahead";
        Pause(I);
    };
    Work.Deliver = [&](int I, std::exception_ptr) { LastDelivered = I; };
    Work.Run();
    EXPECT_EQ(Started, 200);
}

} // namespace
} // namespace varnholt::test

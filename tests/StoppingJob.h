// A job that a test stops at a chosen step, as a user's Cancel would stop it there.
#pragma once

#include "model/shared/Job.h"

namespace varnholt::test {

class TStoppingJob : public TJob {
public:
    // StopAt counts the steps from 1; 0: the job is never stopped.
    explicit TStoppingJob(int StopAt) {
        OnStep = [this, StopAt](const TJobProgress& Now) {
            Last = Now;
            if (++Steps == StopAt)
                Cancel();
        };
    }
    int Steps = 0;     // the steps told so far
    TJobProgress Last; // the last of them
};

} // namespace varnholt::test

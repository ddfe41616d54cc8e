#include "CommandJob.h"

#include "windows/ErrorDisplay.h"

namespace varnholt {

namespace {

TCommandJobStepHook& StepHook() {
    static TCommandJobStepHook Hook;
    return Hook;
}

// Work with the hook, when one is set, told of its steps.
TJobWork Watched(TJobWork Work) {
    if (!StepHook())
        return Work;
    return [Work = std::move(Work), Hook = StepHook()](TJob& Job) {
        Job.OnStep = [&Job, Hook](const TJobProgress& Now) { Hook(Job, Now); };
        Work(Job);
    };
}

} // namespace

void SetCommandJobStepHook(TCommandJobStepHook Hook) {
    StepHook() = std::move(Hook);
}

void RunCommandJob(QWidget* Form, TJobWork Work, std::function<void()> Ended) {
    try {
        TJob Job;
        Watched(std::move(Work))(Job);
    } catch (const EJobCancelled&) {
    } catch (...) {
        ShowError(Form, ErrorText(std::current_exception()));
    }
    Ended();
}

} // namespace varnholt

/*
 * Runs a piece of work at once on the calling thread, with an optional view frozen meanwhile. A
 * cancelled job ends silently, and any other exception is shown as an error on Form. Ended is
 * called in all three cases, while the view is still frozen.
 */
#include "CommandJob.h"

#include "windows/ErrorDisplay.h"

#include <QPointer>
#include <QWidget>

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
    // The hook is copied, so setting another one during the job does not affect it.
    return [Work = std::move(Work), Hook = StepHook()](TJob& Job) {
        Job.OnStep = [&Job, Hook](const TJobProgress& Now) { Hook(Job, Now); };
        Work(Job);
    };
}

// A view that takes no input and paints nothing for its lifetime.
class TFrozenView {
public:
    explicit TFrozenView(QWidget* View) : FView(View) {
        if (FView.isNull())
            return;
        FView->setEnabled(false);
        FView->setUpdatesEnabled(false);
    }
    ~TFrozenView() {
        // The pointer becomes null if the view was deleted during the job or none was given.
        if (FView.isNull())
            return;
        FView->setUpdatesEnabled(true);
        FView->setEnabled(true);
    }
    TFrozenView(const TFrozenView&) = delete;
    TFrozenView& operator=(const TFrozenView&) = delete;

private:
    QPointer<QWidget> FView;
};

} // namespace

void SetCommandJobStepHook(TCommandJobStepHook Hook) {
    StepHook() = std::move(Hook);
}

void RunCommandJob(QWidget* Form, TJobWork Work, std::function<void()> Ended, QWidget* Frozen) {
    TFrozenView Freeze(Frozen);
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

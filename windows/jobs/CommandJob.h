// The long part of a window's command, run as a job of the window's runner once its
// questions are answered: the work runs on a worker thread and touches only what the
// command works on; what follows it (the rows refreshed, the status bar, the messages)
// runs on the GUI thread once the job has ended, done, cancelled or failed. The runner
// shows the progress and its Cancel, and the error of a failed job in the window.
#pragma once

#include "model/shared/Job.h"

#include <QString>

#include <functional>

class QWidget;

namespace varnholt {

using TJobWork = std::function<void(TJob& Job)>;

// Told on the worker thread of every step of every command job, before the step checks
// the job's token: a test cancels there at the step it chooses. Empty in the program.
using TCommandJobStepHook = std::function<void(TJob& Job, const TJobProgress& Now)>;
void SetCommandJobStepHook(TCommandJobStepHook Hook);

// Runs Work, titled What, as a job of Form's runner (its TJobRunner child), then Ended on
// the GUI thread, whatever the end; a failure is shown over Form after Ended. Frozen, when
// given, is a view of what the work changes (the entry list): it takes no input and paints
// nothing until the job has ended, so that it never reads what the worker writes; Ended
// then shows the new state. Nothing runs while Form's runner runs a job already.
void RunCommandJob(QWidget* Form, const QString& What, TJobWork Work, std::function<void()> Ended,
                   QWidget* Frozen = nullptr);

} // namespace varnholt

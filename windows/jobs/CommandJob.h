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

class TJobRunner;

using TJobWork = std::function<void(TJob& Job)>;

// Rows that read what a command's work changes: frozen, they show copies of what they list
// until thawed (the archive browser's list, TEntryListModel).
class TFreezableRows {
public:
    virtual void Freeze() = 0;
    virtual void Thaw() = 0;
    virtual bool Frozen() const = 0;

protected:
    ~TFreezableRows() = default;
};

// What a command's work changes, frozen until the job has ended: the view takes no input
// and paints nothing, so that it never reads what the worker writes, and its rows show
// copies of their records; the command's end then shows the new state.
struct TFrozenList {
    QWidget* View = nullptr;
    TFreezableRows* Rows = nullptr; // the rows behind View, or none
};

// Runs Work, titled What, as a job of Runner (the window's), then Ended on the GUI thread,
// whatever the end; a failure is shown over the runner's window after Ended. Nothing runs
// while Runner runs a job already.
void RunCommandJob(TJobRunner& Runner, const QString& What, TJobWork Work,
                   std::function<void()> Ended, TFrozenList Frozen = {});

} // namespace varnholt

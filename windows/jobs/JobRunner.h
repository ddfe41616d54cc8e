// Long work of a window as a job: the work runs on a thread of its own while the window
// and every other window stay alive. The runner owns the window's busy state, shows the
// progress window (refreshed from the job on a timer; the working thread never touches a
// widget), lets the user cancel, and brings the end back to the GUI thread: there the
// continuation of the job's outcome runs, a failure is shown in the window, then Ended.
//
// One runner per window that runs jobs; one job at a time. Nothing here waits: a caller
// that must wait for a job (a close) reacts to Ended.
#pragma once

#include "model/shared/Job.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QThread;
class QTimer;
class QWidget;

namespace varnholt {

class TfrmProgress;

class TJobRunner : public QObject {
    Q_OBJECT

public:
    // Work runs on the working thread and reports to, and is stopped through, its job.
    using TWork = std::function<void(TJob& Job)>;
    // Runs on the GUI thread once the work has ended.
    using TContinuation = std::function<void()>;
    // The same after a failure, which it is given.
    using TFailure = std::function<void(const std::exception_ptr& Error)>;

    // Window: the window the jobs work for; failures are shown over it. The runner is
    // Window's child.
    explicit TJobRunner(QWidget* Window);
    // A job still running (the window is destroyed without closing) is cancelled and
    // waited for here; none of its continuations runs.
    ~TJobRunner() override;

    // Starts Work on a working thread and returns at once; the progress window, titled
    // What, shows from ShowDelay on until the work ends. Then, on the GUI thread and no longer
    // busy, one of these runs: Succeeded after a work that returned; Cancelled after one that
    // raised EJobCancelled (quietly: the status bar says "Cancelled: What"); Failed after any other
    // exception, which the error display shows over the window right after Failed. Ended follows in
    // every case. While a job runs, Start refuses (returns false) and does nothing.
    bool Start(const QString& What, TWork Work, TContinuation Succeeded,
               TContinuation Cancelled = {}, TFailure Failed = {});

    // True from Start until the continuation has run.
    bool Busy() const { return FThread != nullptr; }
    // Asks the running job to stop at its next step; nothing while none runs.
    void Cancel();
    // True once Cancel was asked of the running job.
    bool Cancelling() const;
    // The running job's progress window; nullptr while none runs.
    TfrmProgress* ProgressWindow() const { return FProgress.get(); }

    // The progress window is refreshed this often, in milliseconds.
    static constexpr int RefreshInterval = 50;
    // The progress window shows once a job has run this long, in milliseconds.
    static constexpr int ShowDelay = 300;

    // Told of each step of each job on the working thread, before the job checks its token.
    // For tests, which hold or cancel a job at a step of their choice; set it while no job
    // runs.
    std::function<void(TJob& Job, const TJobProgress& Now)> OnStep;

signals:
    // A job began: the window is busy until Ended.
    void Started();
    // The job has ended and its continuation has run; the window is no longer busy.
    void Ended();

private:
    void Finish();
    void ShowProgress();

    QPointer<QWidget> FWindow;
    std::unique_ptr<TJob> FJob;
    QThread* FThread = nullptr;
    std::exception_ptr FError; // written by the working thread before it ends
    QString FWhat;
    bool FCancelled = false;             // the work ended by EJobCancelled
    std::atomic<bool> FWorkEnded{false}; // set by the working thread as its last act
    TContinuation FSucceeded, FCancelledThen;
    TFailure FFailed;
    std::unique_ptr<TfrmProgress> FProgress;
    QTimer* FRefresh;
    QTimer* FShowLater;
};

// The runners under Within (a frame, a window) that run a job now.
QList<TJobRunner*> RunningJobs(const QObject& Within);
// Runs Then, queued on Context's thread, once each of Runners has ended its job (after
// their continuations and Ended); nothing waits meanwhile. Then is dropped with Context.
void AfterJobs(const QList<TJobRunner*>& Runners, QObject* Context, std::function<void()> Then);

} // namespace varnholt

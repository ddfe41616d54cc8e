#include "JobRunner.h"

#include "windows/jobs/ufrmProgress.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace varnholt {

TJobRunner::TJobRunner(QWidget* Window) : QObject(Window), FWindow(Window) {
    setObjectName(QStringLiteral("JobRunner"));
    FRefresh = new QTimer(this);
    // A job that ends within a blink shows no window: it would only flash, and a window
    // shown and hidden before the window system told of it leaves the program with no
    // active window.
    FShowLater = new QTimer(this);
    FShowLater->setSingleShot(true);
    FShowLater->setInterval(ShowDelay);
    connect(FShowLater, &QTimer::timeout, this, [this] {
        if (FProgress)
            FProgress->show();
    });
    FRefresh->setInterval(RefreshInterval);
    connect(FRefresh, &QTimer::timeout, this, [this] { ShowProgress(); });
}

TJobRunner::~TJobRunner() {
    if (FThread == nullptr)
        return;
    // The work uses what its window owns: it must be over before any of that goes.
    FThread->disconnect(this);
    FJob->Cancel();
    FThread->wait();
    (void)FWorkEnded.load(std::memory_order_acquire); // as in Finish
    delete FThread;
}

bool TJobRunner::Start(const QString& What, TWork Work, TContinuation Succeeded,
                       TContinuation Cancelled, TFailure Failed) {
    if (Busy())
        return false;
    FJob = std::make_unique<TJob>();
    if (OnStep)
        FJob->OnStep = [Job = FJob.get(), Hook = OnStep](const TJobProgress& Now) {
            Hook(*Job, Now);
        };
    FError = nullptr;
    FCancelled = false;
    FWorkEnded.store(false, std::memory_order_relaxed);
    FSucceeded = std::move(Succeeded);
    FCancelledThen = std::move(Cancelled);
    FFailed = std::move(Failed);

    FProgress = std::make_unique<TfrmProgress>(nullptr);
    FWhat = What;
    FProgress->setWindowTitle(What);
    connect(FProgress->btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    ShowProgress();
    FShowLater->start();
    FRefresh->start();

    // The thread writes FError and FCancelled before it ends; Finish reads them only after
    // waiting for it.
    FThread = QThread::create([this, &Job = *FJob, Work = std::move(Work)] {
        try {
            Work(Job);
        } catch (const EJobCancelled&) {
            FCancelled = true;
        } catch (...) {
            FError = std::current_exception();
        }
        FWorkEnded.store(true, std::memory_order_release);
    });
    FThread->setObjectName(QStringLiteral("Job: ") + What);
    connect(
        FThread, &QThread::finished, this, [this] { Finish(); }, Qt::QueuedConnection);
    emit Started();
    FThread->start();
    return true;
}

void TJobRunner::Cancel() {
    if (!Busy())
        return;
    FJob->Cancel();
    FProgress->ShowCancelling();
}

bool TJobRunner::Cancelling() const {
    return Busy() && FJob->CancelRequested();
}

void TJobRunner::ShowProgress() {
    if (FProgress && FJob)
        FProgress->UpdateProgress(FJob->Progress());
}

void TJobRunner::Finish() {
    FThread->wait();
    // What the work wrote is seen here: QThread::wait orders it already, through Qt's own
    // locks, which ThreadSanitizer cannot see; this pair states the same order in a form
    // it checks.
    (void)FWorkEnded.load(std::memory_order_acquire);
    delete FThread;
    FThread = nullptr;
    FRefresh->stop();
    FShowLater->stop();
    // The window that started the job takes the keyboard back, should the progress window
    // have had it.
    FProgress->hide();
    const QWidget* Active = QApplication::activeWindow();
    if (FWindow && (Active == nullptr || Active == FProgress.get()))
        FWindow->window()->activateWindow();
    FProgress.release()->deleteLater();
    FJob.reset();
    const std::exception_ptr Error = std::exchange(FError, nullptr);
    // A cancel is quiet, but says that it took effect: the status bar may still tell of
    // the job before.
    if (FCancelled && !Error && FWindow)
        ShowStatusText(FWindow, QStringLiteral("Cancelled: %1").arg(FWhat));
    TContinuation Then = FCancelled ? std::move(FCancelledThen) : std::move(FSucceeded);
    if (Error && FFailed)
        Then = [Failed = std::move(FFailed), Error] { Failed(Error); };
    else if (Error)
        Then = nullptr;
    FSucceeded = FCancelledThen = nullptr;
    FFailed = nullptr;

    // The continuation may close the window, and with it the runner.
    const QPointer<TJobRunner> Self(this);
    const QPointer<QWidget> Window = FWindow;
    if (Then)
        RunGuarded(Window.data(), Then);
    if (Error)
        RunGuarded(Window.data(), [&] { std::rethrow_exception(Error); });
    if (Self)
        emit Ended();
}

QList<TJobRunner*> RunningJobs(const QObject& Within) {
    QList<TJobRunner*> Running;
    for (TJobRunner* Runner : Within.findChildren<TJobRunner*>())
        if (Runner->Busy())
            Running.append(Runner);
    return Running;
}

void AfterJobs(const QList<TJobRunner*>& Runners, QObject* Context, std::function<void()> Then) {
    auto Left = std::make_shared<qsizetype>(Runners.size());
    auto Last = std::make_shared<std::function<void()>>(std::move(Then));
    for (TJobRunner* Runner : Runners)
        QObject::connect(
            Runner, &TJobRunner::Ended, Context,
            [Left, Last] {
                if (--*Left == 0)
                    (*Last)();
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace varnholt

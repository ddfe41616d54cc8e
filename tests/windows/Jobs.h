// Jobs of the windows in tests: the work runs on a thread of its own and its end comes back
// through the event loop, so a test waits for it; and a test can hold a job at a step of
// its choice, to look at the windows or cancel it there, with no timing left to chance.
#pragma once

#include "Find.h"
#include "TestFiles.h"

#include "model/archives/DataFile.h"
#include "model/shared/Job.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/jobs/JobRunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace varnholt::test {

constexpr int kJobTimeout = 20000; // milliseconds; a job of a test ends far sooner

// Runs the event loop until Done() or the time is up; returns Done().
inline bool RunEventsUntil(const std::function<bool()>& Done, int Timeout = kJobTimeout) {
    const QDeadlineTimer Deadline(Timeout);
    while (!Done() && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return Done();
}

// Waits until the window's job has ended and its end was handled (or the window is gone).
inline bool WaitForJob(TfrmMDIChildFiles* Window) {
    const QPointer<TfrmMDIChildFiles> Watched(Window);
    const bool Ended = RunEventsUntil([&] { return Watched.isNull() || !Watched->Busy(); });
    QCoreApplication::processEvents(); // what the end queued: a close, a repaint
    return Ended;
}

// Waits until no window under Within runs a job and the ends were handled (a window that
// a failed or cancelled load took along is gone).
inline bool WaitForJobs(const QObject* Within) {
    const bool Ended = RunEventsUntil([&] { return RunningJobs(*Within).isEmpty(); });
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Ended;
}

// The same for every window of the program.
inline bool WaitForAllJobs() {
    return RunEventsUntil([] {
               for (const QWidget* Window : QApplication::topLevelWidgets())
                   if (!RunningJobs(*Window).isEmpty())
                       return false;
               return true;
           }) &&
           WaitForJobs(qApp);
}

// Starts the load and waits for its end.
template <class TName> void LoadAndWait(TfrmMDIChildFiles* Window, const TName& FileName) {
    Window->LoadArchive(FileName);
    WaitForJob(Window);
}

// A shown browser of LOD archives whose workspace lies under Folder's "Temp/", loaded with
// the archive LodBytes written to Folder as "sprites.lod"; noted in Windows, which the
// test's clean-up closes.
inline TfrmMDIChildFiles* LoadedLodBrowser(TScratchFolder& Folder,
                                           std::vector<QPointer<QWidget>>& Windows,
                                           const TBytes& LodBytes) {
    auto* Browser = new TfrmMDIChildFiles(nullptr, &THMM3DataFile::Create);
    Browser->Archive()->TempPath = Folder / "Temp/";
    Browser->resize(400, 400);
    Browser->show();
    Windows.emplace_back(Browser);
    LoadAndWait(Browser, Folder.Write("sprites.lod", LodBytes));
    return Browser;
}

// Clicks "Make" and waits for the job (none starts when "Make" is refused or asks first).
inline void MakeAndWait(TfrmMDIChildFiles* Window) {
    Child<QPushButton>(Window, "sbtnMake")->click();
    WaitForJob(Window);
}

// Holds the next job of Runner at the first step for which At says true, on the job's
// thread, until Release (or the end of the hold). The job is held before it checks its
// token: a Cancel asked while it is held stops it at that very step.
class THeldJob {
public:
    using TAt = std::function<bool(const TJobProgress&)>;

    THeldJob(TJobRunner& Runner, TAt At) : FRunner(&Runner), FState(std::make_shared<TState>()) {
        FState->At = std::move(At);
        Runner.OnStep = [State = FState](TJob&, const TJobProgress& Now) { State->Step(Now); };
    }
    ~THeldJob() {
        Release();
        if (FRunner) // gone with its window, maybe
            FRunner->OnStep = nullptr;
    }
    THeldJob(const THeldJob&) = delete;
    THeldJob& operator=(const THeldJob&) = delete;

    // Runs the event loop (the windows stay alive) until the job is held; false when it
    // ended without reaching the step.
    bool WaitUntilHeld() {
        return RunEventsUntil([this] { return Held() || !FRunner || !FRunner->Busy(); }) && Held();
    }
    bool Held() const {
        std::lock_guard Hold(FState->Lock);
        return FState->Held && !FState->Released;
    }
    // Where the job was held.
    TJobProgress HeldAt() const {
        std::lock_guard Hold(FState->Lock);
        return FState->AtStep;
    }
    void Release() {
        {
            std::lock_guard Hold(FState->Lock);
            FState->Released = true;
        }
        FState->Changed.notify_all();
    }

    // Steps that hold a job: the first step of any kind, the K-th of a stage, the last of
    // a stage.
    static TAt First() {
        return [](const TJobProgress&) { return true; };
    }
    static TAt StepOf(TProgressStage Stage, int32_t K) {
        return [=](const TJobProgress& Now) { return Now.Stage == Stage && Now.Index == K; };
    }
    static TAt LastOf(TProgressStage Stage) {
        return [=](const TJobProgress& Now) {
            return Now.Stage == Stage && Now.Total > 0 && Now.Index == Now.Total;
        };
    }

private:
    // Shared with the job's thread, which may outlive the hold by a step.
    struct TState {
        TAt At;
        std::mutex Lock;
        std::condition_variable Changed;
        bool Held = false;
        bool Released = false;
        TJobProgress AtStep;

        void Step(const TJobProgress& Now) {
            std::unique_lock Hold(Lock);
            if (Held || Released || !At(Now))
                return;
            Held = true;
            AtStep = Now;
            Changed.wait(Hold, [this] { return Released; });
        }
    };

    QPointer<TJobRunner> FRunner;
    std::shared_ptr<TState> FState;
};

} // namespace varnholt::test

// Times the archive browser on the real model, offscreen, for bench/compare:
//
//   browser_timing ARCHIVE ENTRY SCRATCH
//
// opens a browser window, loads ARCHIVE into it (its workspace under SCRATCH) and lets the
// list paint once, and times that; then loads it again in a second window while a timer
// ticks every millisecond (below); then rewrites the workspace file of ENTRY with different content of the
// same size, as an outside editor would, settles the disk, and clicks "Make", which
// replaces ARCHIVE. Both run as jobs on their working thread while the window stays alive:
// a timer ticking every millisecond on the GUI thread measures the longest time the
// windows could not answer. Then it times Cancel: a Make of a second change, and a load
// in a second window, each cancelled with the progress window's button once half of the
// entries are done, from the click until the window is no longer busy.
//
// Prints "NAME SECONDS" lines: load, load-probed (the second load, with the timer), make,
// gap-load, gap-make, cancel-make, cancel-load (monotonic clock, the program's start-up left out, as a user's program is already
// running). Exit status 2 on any error.
#include "model/FileKind.h"
#include "platform/FileIdentity.h"
#include "platform/Streams.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/jobs/JobRunner.h"
#include "windows/jobs/ufrmProgress.h"
#include "windows/shared/DialogSeam.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace varnholt;
using TClock = std::chrono::steady_clock;

// No dialog may wait for an answer nobody gives: every question is answered no, and an
// error the window would show is kept, to end the run.
class TNoDialogs : public TDialogs {
public:
    QString Error;

    void ShowMessage(QWidget*, const QString&) override {}
    void ShowError(QWidget*, const QString& Text) override { Error = Text; }
    bool Confirm(QWidget*, const QString&) override { return false; }
    TSaveChoice AskSaveChanges(QWidget*, const QString&) override { return TSaveChoice::scDiscard; }
    QString GetOpenFileName(QWidget*, const TFileDialogOptions&) override { return {}; }
    QString GetSaveFileName(QWidget*, const TFileDialogOptions&) override { return {}; }
    QString GetExistingDirectory(QWidget*, const TFileDialogOptions&) override { return {}; }
    QStringList GetOpenFileNames(QWidget*, const TFileDialogOptions&) override { return {}; }
    TClashChoice AskNameClash(QWidget*, const QString&) override { return TClashChoice::ccCancel; }
};

double SecondsSince(TClock::time_point Start) {
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// The entry's workspace file, its last byte changed: the same size, other content.
void RewriteWorkspaceFile(const THMM3CustomArchive& Archive, const std::string& EntryName) {
    for (int i = 0; i < Archive.Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive.GetEntry(i);
        if (Entry.NameText() != EntryName)
            continue;
        const std::string File = Archive.WorkspaceFileOf(Entry);
        TMemoryStream Content;
        Content.LoadFromFile(File);
        if (Content.Size() == 0)
            throw std::runtime_error("the entry's workspace file is empty");
        Content.Memory()[Content.Size() - 1] ^= 0x5A;
        TFileStream Out(File, TFileMode::fmCreateFresh);
        Out.WriteBuffer(Content.Memory(), Content.Size());
        return;
    }
    throw std::runtime_error("no entry \"" + EntryName + "\"");
}

// The longest time between two ticks of a timer that asks to tick every millisecond on
// the GUI thread: how long the windows could not answer. OnTick runs at every tick.
class TGapMeter {
public:
    TGapMeter() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        FLongest = 0;
        FLast = TClock::now();
        FTimer.start();
    }
    double Stop() {
        Tick();
        FTimer.stop();
        OnTick = nullptr;
        return FLongest;
    }
    std::function<void()> OnTick;

private:
    void Tick() {
        const TClock::time_point Now = TClock::now();
        FLongest = std::max(FLongest, std::chrono::duration<double>(Now - FLast).count());
        FLast = Now;
        if (OnTick)
            OnTick();
    }
    QTimer FTimer;
    TClock::time_point FLast;
    double FLongest = 0;
};

// Starts a job of Window with Start and runs the event loop until the window is no longer
// busy (or is gone: a cancelled load closes it). Returns the time of that end.
TClock::time_point RunJob(TfrmMDIChildFiles* Window, const std::function<void()>& Start) {
    QPointer<TfrmMDIChildFiles> Watched(Window);
    QEventLoop Loop;
    TClock::time_point End{};
    auto Ended = [&] {
        if (End == TClock::time_point{})
            End = TClock::now();
        Loop.quit();
    };
    QObject::connect(Window, &TfrmMDIChildFiles::OperationEnded, &Loop, Ended);
    QObject::connect(Window, &QObject::destroyed, &Loop, Ended);
    Start();
    if (!Watched.isNull() && Watched->Busy())
        Loop.exec();
    if (End == TClock::time_point{})
        End = TClock::now(); // it ended before the loop ran
    return End;
}

// Runs a job of Window and clicks the progress window's Cancel once half of its entries
// are done; returns the seconds from the click to the end.
double CancelHalfway(TfrmMDIChildFiles* Window, TGapMeter& Ticks,
                     const std::function<void()>& Start) {
    // A cancelled load closes the window, and its runner goes with it.
    const QPointer<TJobRunner> Jobs(&Window->Jobs());
    std::atomic<bool> Halfway{false};
    Jobs->OnStep = [&Halfway](TJob&, const TJobProgress& Now) {
        if ((Now.Stage == psReadData || Now.Stage == psWriteData) && Now.Total > 0 &&
            Now.Index * 2 >= Now.Total)
            Halfway = true;
    };
    TClock::time_point Clicked{};
    bool NoCancel = false; // no exception may cross the event loop: noted, raised after it
    Ticks.OnTick = [&] {
        if (!Halfway || Clicked != TClock::time_point{} || NoCancel || Jobs.isNull() ||
            !Jobs->Busy())
            return;
        TfrmProgress* Progress = Jobs->ProgressWindow();
        auto* Cancel =
            Progress ? Progress->findChild<QPushButton*>(QStringLiteral("btnCancel")) : nullptr;
        if (Cancel == nullptr) {
            NoCancel = true;
            return;
        }
        Clicked = TClock::now();
        Cancel->click();
    };
    Ticks.Start();
    const TClock::time_point End = RunJob(Window, Start);
    Ticks.Stop();
    if (!Jobs.isNull())
        Jobs->OnStep = nullptr;
    if (NoCancel)
        throw std::runtime_error("the progress window offers no Cancel");
    if (Clicked == TClock::time_point{})
        throw std::runtime_error("the job ended before half of its entries were done");
    return std::chrono::duration<double>(End - Clicked).count();
}

TfrmMDIChildFiles* NewBrowser(THMM3CustomArchiveClass Kind, const std::string& Scratch) {
    auto* Window = new TfrmMDIChildFiles(nullptr, Kind); // deletes itself on close
    Window->Archive()->TempPath = Scratch + "/";
    Window->show();
    QApplication::processEvents();
    return Window;
}

int Run(const std::string& ArchiveFile, const std::string& EntryName, const std::string& Scratch,
        const TNoDialogs& Answers) {
    auto Check = [&Answers](const char* Step) {
        if (!Answers.Error.isEmpty())
            throw std::runtime_error(std::string(Step) + ": " + Answers.Error.toStdString());
    };
    const THMM3CustomArchiveClass Kind = ArchiveClassOf(FileKindOf(ArchiveFile));
    if (Kind == nullptr)
        throw std::runtime_error("not an archive: " + ArchiveFile);
    // The load's time is taken without the timer: waking the GUI thread a thousand times a
    // second takes a share of the two cores from the job it watches.
    TfrmMDIChildFiles* Plain = NewBrowser(Kind, Scratch);
    const TClock::time_point PlainStart = TClock::now();
    RunJob(Plain, [&] { Plain->LoadArchive(ArchiveFile); });
    QApplication::processEvents(); // the list as the user first sees it
    const double Load = SecondsSince(PlainStart);
    Check("load");
    Plain->close(); // its workspace goes with it
    QApplication::processEvents();
    ::sync();

    TfrmMDIChildFiles* Window = NewBrowser(Kind, Scratch);
    TGapMeter Ticks;
    const TClock::time_point LoadStart = TClock::now();
    Ticks.Start();
    RunJob(Window, [&] { Window->LoadArchive(ArchiveFile); });
    QApplication::processEvents();
    const double LoadGap = Ticks.Stop();
    const double ProbedLoad = SecondsSince(LoadStart);
    Check("probed load");

    RewriteWorkspaceFile(*Window->Archive(), EntryName);
    ::sync(); // the disk settled outside the timing, as bench/compare does between runs

    auto* Make = Window->findChild<QPushButton*>(QStringLiteral("sbtnMake"));
    if (Make == nullptr || !Make->isEnabled())
        throw std::runtime_error("\"Make\" is not offered after the load");
    const TClock::time_point MakeStart = TClock::now();
    Ticks.Start();
    RunJob(Window, [&] { Make->click(); });
    const double MakeGap = Ticks.Stop();
    const double Made = SecondsSince(MakeStart);
    Check("Make");
    if (Window->Archive()->HasChanges())
        throw std::runtime_error("\"Make\" left the change unsaved");

    RewriteWorkspaceFile(*Window->Archive(), EntryName);
    ::sync();
    const TFileIdentity Before = FileIdentityOf(ArchiveFile);
    const double CancelMake = CancelHalfway(Window, Ticks, [&] { Make->click(); });
    Check("cancelled Make");
    if (!Window->Archive()->HasChanges())
        throw std::runtime_error("the cancelled \"Make\" lost the change");
    if (FileIdentityOf(ArchiveFile) != Before)
        throw std::runtime_error("the cancelled \"Make\" changed the archive file");
    Window->close();
    QApplication::processEvents();

    TfrmMDIChildFiles* Second = NewBrowser(Kind, Scratch);
    const double CancelLoad =
        CancelHalfway(Second, Ticks, [&] { Second->LoadArchive(ArchiveFile); });
    Check("cancelled load");
    QApplication::processEvents();

    std::printf("load %.6f\nload-probed %.6f\nmake %.6f\ngap-load %.6f\ngap-make %.6f\n"
                "cancel-make %.6f\ncancel-load %.6f\n",
                Load, ProbedLoad, Made, LoadGap, MakeGap, CancelMake, CancelLoad);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: browser_timing ARCHIVE ENTRY SCRATCH\n");
        return 2;
    }
    TNoDialogs NoDialogs;
    TDialogsOverride Answers(NoDialogs);
    try {
        return Run(argv[1], argv[2], argv[3], NoDialogs);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "browser_timing: %s\n", Error.what());
        return 2;
    }
}

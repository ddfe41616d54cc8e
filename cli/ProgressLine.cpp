#include "ProgressLine.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace varnholt::cli {

namespace {

constexpr double kRedrawInterval = 0.1; // seconds

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TProgressLine::TProgressLine(std::string Label, std::FILE* To)
    : TProgressLine(std::move(Label), To, ::isatty(::fileno(To)) == 1, SteadySeconds) {}

TProgressLine::TProgressLine(std::string Label, std::FILE* To, bool Enabled, TClock Clock)
    : FLabel(std::move(Label)), FTo(To), FEnabled(Enabled), FClock(std::move(Clock)),
      FStart(FEnabled ? FClock() : 0) {}

TProgressLine::~TProgressLine() {
    Finish();
}

void TProgressLine::Update(std::int64_t Done, std::int64_t Total, std::int64_t Bytes) {
    if (!FEnabled)
        return;
    FDone = Done;
    FTotal = Total;
    FBytes = Bytes;
    FChanged = true;
    const double Now = FClock();
    if (Done >= Total || FLastDraw < 0 || Now - FLastDraw >= kRedrawInterval) {
        FLastDraw = Now;
        Draw(Now);
    }
}

void TProgressLine::Finish() {
    if (!FDrawn)
        return;
    if (FChanged)
        Draw(FClock());
    std::fputc('\n', FTo);
    std::fflush(FTo);
    FDrawn = false;
    FEnabled = false;
}

void TProgressLine::Complete() {
    if (FDone != FTotal) {
        FDone = FTotal;
        FChanged = true;
    }
    Finish();
}

void TProgressLine::Draw(double Now) {
    // A rate over less than a millisecond says nothing; it is shown as over one.
    const double Seconds = std::max(Now - FStart, 0.001);
    // "\r" returns to the line's start and "\033[K" clears what a longer earlier text left.
    std::fprintf(FTo, "\r%s: %lld of %lld entries, %.1f MB/s\033[K", FLabel.c_str(),
                 static_cast<long long>(FDone), static_cast<long long>(FTotal),
                 static_cast<double>(FBytes) / 1e6 / Seconds);
    std::fflush(FTo);
    FDrawn = true;
    FChanged = false;
}

void ShowArchiveProgress(TJob& Job, TProgressLine& Line) {
    // The line's rate counts the bytes from here on, not those of earlier work of the job.
    const std::int64_t Before = Job.Progress().Bytes;
    Job.OnStep = [&Line, Before](const TJobProgress& Now) {
        const std::int64_t Bytes = Now.Bytes - Before;
        if (Now.Stage == psReadData || Now.Stage == psTestEntries || Now.Stage == psCompareEntries)
            Line.Update(Now.Index, Now.Total, Bytes); // entry Index has just been done
        else if (Now.Stage == psWriteData)
            Line.Update(Now.Index - 1, Now.Total, Bytes); // entry Index is about to be written
        else if (Now.Stage == psWriteHeader && Now.Index == 1)
            Line.Update(Now.Total, Now.Total, Bytes); // the directory follows the last entry
    };
}

} // namespace varnholt::cli

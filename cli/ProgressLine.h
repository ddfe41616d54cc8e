// The progress line of long commands: "unpack: 120 of 1500 entries, 35.2 MB/s", redrawn in
// place on standard error while the work runs. It is drawn only when standard error is a
// terminal, so that scripts and logs that capture it see no progress at all.
#pragma once

#include "model/shared/Job.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace varnholt::cli {

class TProgressLine {
public:
    // Seconds on a steady clock; tests give their own.
    using TClock = std::function<double()>;

    // Draws on To, and only when To is a terminal.
    explicit TProgressLine(std::string Label, std::FILE* To = stderr);
    // Draws on To whenever Enabled, timed by Clock.
    TProgressLine(std::string Label, std::FILE* To, bool Enabled, TClock Clock);
    // Ends the line, so that a message after it (an error, say) starts on a line of its own,
    // and stops following the job that ShowArchiveProgress bound to it.
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // Done of Total entries are finished, Bytes bytes of data with them. Redraws at most
    // ten times a second, but always for the last entry.
    void Update(std::int64_t Done, std::int64_t Total, std::int64_t Bytes);
    // Draws the last state, if any was drawn, and ends the line.
    void Finish();
    // The work is done: every entry counts as finished (those without data report none).
    void Complete();

private:
    friend void ShowArchiveProgress(TJob& Job, TProgressLine& Line);
    void Draw(double Now);

    TJob* FFollowed = nullptr;
    std::string FLabel;
    std::FILE* FTo;
    bool FEnabled;
    TClock FClock;
    double FStart;
    double FLastDraw = -1;
    bool FDrawn = false;   // the line is on the terminal and not yet ended
    bool FChanged = false; // the state differs from the one drawn last
    std::int64_t FDone = 0;
    std::int64_t FTotal = 0;
    std::int64_t FBytes = 0;
};

// Shows on Line the unpacking (stage "read data"), the writing (stage "write data"), the
// testing or the comparing of the archive entries that Job works through, with the bytes
// the job counts from now on.
void ShowArchiveProgress(TJob& Job, TProgressLine& Line);

} // namespace varnholt::cli

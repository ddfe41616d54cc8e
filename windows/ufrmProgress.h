// The small always-on-top window that shows what an archive is doing while it is read or
// written: the stage, the current entry's name, "%d from %d" and a bar. The archive browser
// creates one per load or "Make" and has its job's steps shown by UpdateProgress.
#pragma once

#include "model/ArchiveEntry.h"

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;

namespace varnholt {

class TfrmProgress : public QWidget {
    Q_OBJECT

public:
    // Owner: normally nullptr (owned by the application), so that the window is a top-level
    // window of its own with its own task-bar button. Created hidden.
    explicit TfrmProgress(QWidget* Owner = nullptr);

    // Told of a job's steps. Shows the texts, moves the bar (position
    // first, then maximum) and lets Qt process every pending event before returning. Within
    // a fast run of notifications, events are processed (and the window repainted) at most
    // every EventInterval milliseconds, and always at the first and the last step of a
    // stage, so that repainting does not cost more than the operation itself.
    static constexpr int EventInterval = 50;
    void UpdateProgress(const std::string& Name, TProgressStage Stage, int32_t Index,
                        int32_t Total);

    QLabel* lbStatus;

protected:
    void changeEvent(QEvent* Event) override;

private:
    QLabel* Label1;
    QLabel* Label2;
    QLabel* lbCount;
    QLabel* lbFileName;
    QProgressBar* ProgressBar1;

    void FormCreate();
    // Places the labels and the bar at their designed places, moved and widened where the
    // font needs more room, and sizes the window around them.
    void FitControls();
    bool FControlsBuilt = false; // font changes during construction come before the controls

    QElapsedTimer FSinceEvents;
};

// The progress window of the operation that is running; nullptr when none runs.
extern TfrmProgress* frmProgress;

} // namespace varnholt

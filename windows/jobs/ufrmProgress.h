// The small always-on-top window that shows what a job is doing while it runs: the stage,
// the current entry's name, "%d from %d", a bar and the button that cancels the job. The
// job runner creates one per job and shows the job's progress in it on a timer; the window
// itself never waits for the work, nor lets events through.
#pragma once

#include "model/shared/Job.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace varnholt {

class TfrmProgress : public QWidget {
    Q_OBJECT

public:
    // Owner: normally nullptr (owned by the application), so that the window is a top-level
    // window of its own with its own task-bar button. Created hidden.
    explicit TfrmProgress(QWidget* Owner = nullptr);

    // Shows the texts and moves the bar (position first, then maximum). The window paints
    // them at its next turn of the event loop.
    void UpdateProgress(const std::string& Name, TProgressStage Stage, int32_t Index,
                        int32_t Total);
    void UpdateProgress(const TJobProgress& Progress) {
        UpdateProgress(Progress.Name, Progress.Stage, Progress.Index, Progress.Total);
    }
    // The button stays until the job ends, disabled once clicked: the job stops at its next
    // step.
    void ShowCancelling();

    QLabel* lbStatus;
    QPushButton* btnCancel; // asks the job to stop; its owner connects it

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
};

} // namespace varnholt

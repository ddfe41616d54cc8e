#include "CommandJob.h"

#include "windows/jobs/JobRunner.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace varnholt {

namespace {

// A list that takes no input and paints nothing while the job runs, and whose rows show
// copies of their records: Qt still asks the model (its flags, a tool tip) while the view
// is disabled, and the worker changes the entries meanwhile.
class TFrozenView {
public:
    explicit TFrozenView(const TFrozenList& List) : FView(List.View), FRows(List.Rows) {
        if (FRows != nullptr)
            FRows->Freeze();
        if (FView.isNull())
            return;
        FView->setEnabled(false);
        FView->setUpdatesEnabled(false);
    }
    // Without the job's end (its window goes with the runner) the rows are left alone:
    // they may be gone already.
    ~TFrozenView() { Thaw(); }
    void Thaw() {
        if (FView.isNull())
            return;
        FView->setUpdatesEnabled(true);
        FView->setEnabled(true);
        FView.clear();
    }
    // Once the rows list the entries as the job left them (or the job changed none).
    void ThawRows() {
        if (FRows != nullptr && FRows->Frozen())
            FRows->Thaw();
        FRows = nullptr;
    }
    TFrozenView(const TFrozenView&) = delete;
    TFrozenView& operator=(const TFrozenView&) = delete;

private:
    QPointer<QWidget> FView;
    TFreezableRows* FRows;
};

} // namespace

void RunCommandJob(TJobRunner& Runner, const QString& What, TJobWork Work,
                   std::function<void()> Ended, TFrozenList Frozen) {
    if (Runner.Busy())
        return;
    auto Freeze = std::make_shared<TFrozenView>(Frozen);
    const auto Then = [Freeze, Ended = std::move(Ended)] {
        Freeze->Thaw();
        Ended();
        Freeze->ThawRows();
    };
    Runner.Start(What, std::move(Work), Then, Then, [Then](const std::exception_ptr&) { Then(); });
}

} // namespace varnholt

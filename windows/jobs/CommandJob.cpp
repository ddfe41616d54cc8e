#include "CommandJob.h"

#include "windows/browser/list/EntryListModel.h"
#include "windows/jobs/JobRunner.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace varnholt {

namespace {

TCommandJobStepHook& StepHook() {
    static TCommandJobStepHook Hook;
    return Hook;
}

// Work with the hook, when one is set, told of its steps.
TJobWork Watched(TJobWork Work) {
    if (!StepHook())
        return Work;
    return [Work = std::move(Work), Hook = StepHook()](TJob& Job) {
        Job.OnStep = [&Job, Hook, Before = Job.OnStep](const TJobProgress& Now) {
            if (Before)
                Before(Now);
            Hook(Job, Now);
        };
        Work(Job);
    };
}

// A view that takes no input and paints nothing for its lifetime. An entry list's rows
// also show copies of the records taken now: Qt still asks the model (its flags, a tool
// tip) while the view is disabled, and the worker changes the entries meanwhile.
class TFrozenView {
public:
    explicit TFrozenView(QWidget* View) : FView(View) {
        if (FView.isNull())
            return;
        if (auto* List = qobject_cast<QAbstractItemView*>(FView.data()))
            FRows = qobject_cast<TEntryListModel*>(List->model());
        if (FRows)
            FRows->Freeze();
        FView->setEnabled(false);
        FView->setUpdatesEnabled(false);
    }
    ~TFrozenView() {
        Thaw();
        ThawRows();
    }
    void Thaw() {
        if (FView.isNull())
            return;
        FView->setUpdatesEnabled(true);
        FView->setEnabled(true);
        FView.clear();
    }
    // Once the rows list the entries as the job left them (or the job changed none).
    void ThawRows() {
        if (FRows && FRows->Frozen())
            FRows->Thaw();
        FRows.clear();
    }
    TFrozenView(const TFrozenView&) = delete;
    TFrozenView& operator=(const TFrozenView&) = delete;

private:
    QPointer<QWidget> FView;
    QPointer<TEntryListModel> FRows;
};

} // namespace

void SetCommandJobStepHook(TCommandJobStepHook Hook) {
    StepHook() = std::move(Hook);
}

void RunCommandJob(QWidget* Form, const QString& What, TJobWork Work, std::function<void()> Ended,
                   QWidget* Frozen) {
    auto* Runner = Form->findChild<TJobRunner*>(QString(), Qt::FindDirectChildrenOnly);
    if (Runner == nullptr || Runner->Busy())
        return;
    auto Freeze = std::make_shared<TFrozenView>(Frozen);
    const auto Then = [Freeze, Ended = std::move(Ended)] {
        Freeze->Thaw();
        Ended();
        Freeze->ThawRows();
    };
    Runner->Start(What, Watched(std::move(Work)), Then, Then,
                  [Then](const std::exception_ptr&) { Then(); });
}

} // namespace varnholt

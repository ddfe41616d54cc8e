#include "CommandJob.h"

#include "windows/ErrorDisplay.h"

namespace varnholt {

void RunCommandJob(QWidget* Form, TJobWork Work, std::function<void()> Ended) {
    try {
        TJob Job;
        Work(Job);
    } catch (const EJobCancelled&) {
    } catch (...) {
        ShowError(Form, ErrorText(std::current_exception()));
    }
    Ended();
}

} // namespace varnholt

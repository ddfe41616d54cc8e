// Waiting for a window's job: a command that runs as a job returns at once, and the state
// the test checks comes when the job has ended.
#pragma once

#include "windows/ufrmChildWindowFiles.h"

#include <QTest>
#include <QWidget>

namespace varnholt::test {

// True while Window runs a job.
inline bool RunsJob(const QWidget* Window) {
    const auto* Browser = qobject_cast<const TfrmMDIChildFiles*>(Window);
    return Browser != nullptr && Browser->Busy();
}

// Waits until Window's job has ended; at once when none runs. Fails the test after 10 s.
inline void WaitForJob(const QWidget* Window) {
    QTRY_VERIFY_WITH_TIMEOUT(!RunsJob(Window), 10000);
}

} // namespace varnholt::test

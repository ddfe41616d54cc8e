#include "TerminationClose.h"

#include "platform/TerminationRequest.h"

#include <QSocketNotifier>
#include <QWidget>

namespace varnholt {

void CloseAtTerminationRequests(QWidget& Frame, int Handle) {
    if (Handle < 0)
        return;
    // The frame's close stops the running jobs and waits for them itself; a request that
    // comes while it waits, or while it asks, changes nothing.
    auto* Notifier = new QSocketNotifier(Handle, QSocketNotifier::Read, &Frame);
    QObject::connect(Notifier, &QSocketNotifier::activated, &Frame, [&Frame, Handle] {
        if (TakeTerminationRequests(Handle) > 0)
            Frame.close();
    });
}

} // namespace varnholt

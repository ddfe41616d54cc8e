#include "TerminationClose.h"

#include "platform/TerminationRequest.h"
#include "windows/ufrmChildWindowFiles.h"

#include <QSocketNotifier>
#include <QWidget>

namespace varnholt {

namespace {

QList<TfrmMDIChildFiles*> RunningOperations(const QWidget& Frame) {
    QList<TfrmMDIChildFiles*> Running;
    for (TfrmMDIChildFiles* Browser : Frame.findChildren<TfrmMDIChildFiles*>())
        if (Browser->Busy())
            Running.append(Browser);
    return Running;
}

// One frame's requests, kept with the frame: whether one waits for operations to end.
class TRequests : public QObject {
public:
    explicit TRequests(QWidget& Frame) : QObject(&Frame), FFrame(Frame) {}

    void Arrived(int Count) {
        if (FWaiting || Count > 1)
            for (TfrmMDIChildFiles* Browser : RunningOperations(FFrame))
                Browser->CancelOperation();
        if (!FWaiting)
            TryClose();
    }

private:
    void TryClose() {
        if (FFrame.close())
            return;
        const QList<TfrmMDIChildFiles*> Running = RunningOperations(FFrame);
        // Refused with nothing running: the user answered the frame's question.
        if (Running.isEmpty())
            return;
        FWaiting = true;
        // Queued: the close comes once the operation's handler has returned.
        for (TfrmMDIChildFiles* Browser : Running)
            QObject::connect(
                Browser, &TfrmMDIChildFiles::OperationEnded, &FFrame, [this] { OperationEnded(); },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }

    void OperationEnded() {
        if (!FWaiting)
            return;
        FWaiting = false;
        TryClose();
    }

    QWidget& FFrame;
    bool FWaiting = false;
};

} // namespace

void CloseAtTerminationRequests(QWidget& Frame, int Handle) {
    if (Handle < 0)
        return;
    auto* Requests = new TRequests(Frame);
    auto* Notifier = new QSocketNotifier(Handle, QSocketNotifier::Read, Requests);
    QObject::connect(Notifier, &QSocketNotifier::activated, Requests, [Requests, Handle] {
        if (const int Count = TakeTerminationRequests(Handle); Count > 0)
            Requests->Arrived(Count);
    });
}

} // namespace varnholt

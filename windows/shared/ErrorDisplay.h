// The error display shared by every window: a handler that can fail runs inside
// RunGuarded, which ends it at the first exception and shows the error's text in a message
// box (through Dialogs(), so tests can answer it). No exception ever reaches Qt's event
// loop; what the handler changed before the failure stays changed.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

namespace varnholt {

// The text the error display shows for Error: what() of an exception of ours or of the
// standard library, "Out of memory" for an allocation failure.
QString ErrorText(const std::exception_ptr& Error);

// Raised to end a command that the user stopped (a question answered with Cancel): it
// ends the handler as any error does, but the error display shows nothing.
struct EAbort : std::exception {
    const char* what() const noexcept override { return "The command was cancelled."; }
};

// Shows Text in the error display, over Parent (which may be null).
void ShowError(QWidget* Parent, const QString& Text);

// Runs Handler; if it raises, shows the error over Parent and returns false.
bool RunGuarded(QWidget* Parent, const std::function<void()>& Handler);

// Handler wrapped for connect(): each call runs inside RunGuarded. Parent is watched, so a
// handler that destroys its window still shows its error (then without a parent).
template <class Handler> auto Guarded(QWidget* Parent, Handler Action) {
    return [Watched = QPointer<QWidget>(Parent), Action = std::move(Action)](auto&&... Args) {
        RunGuarded(Watched.data(), [&] { Action(std::forward<decltype(Args)>(Args)...); });
    };
}

} // namespace varnholt

#include "ErrorDisplay.h"

#include "platform/Errors.h"
#include "windows/shared/DialogSeam.h"

#include <new>

namespace varnholt {

QString ErrorText(const std::exception_ptr& Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const std::bad_alloc&) {
        return QString::fromLatin1(kOutOfMemoryText);
    } catch (const std::exception& E) {
        // Messages carry file names as the system's 8-bit text.
        return QString::fromLocal8Bit(E.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

void ShowError(QWidget* Parent, const QString& Text) {
    Dialogs().ShowError(Parent, Text);
}

bool RunGuarded(QWidget* Parent, const std::function<void()>& Handler) {
    QPointer<QWidget> Watched(Parent);
    QString Text;
    try {
        Handler();
        return true;
    } catch (const EAbort&) {
        return false; // the user knows: nothing to show
    } catch (...) {
        Text = ErrorText(std::current_exception());
    }
    // Shown outside the catch block, so the exception is gone before the box runs its loop.
    ShowError(Watched.data(), Text);
    return false;
}

} // namespace varnholt

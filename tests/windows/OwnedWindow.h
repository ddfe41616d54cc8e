// A window made for a test that keeps it: the window would free itself when closed, which
// the test's own pointer must not outlive.
#pragma once

#include <memory>

template <typename TWindow> std::unique_ptr<TWindow> OwnedWindow() {
    auto Window = std::make_unique<TWindow>();
    Window->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
    return Window;
}

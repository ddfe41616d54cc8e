// The program's answer to the system's request to end (log-out, shut-down, kill, Ctrl+C):
// the frame closes as the user would close it, so that every workspace goes with its window.
// A load or "Make" that is running refuses the close; the request is then kept and carried
// out as soon as the operation has ended. A further request while it waits cancels the
// running operations instead of waiting for them: their archive files stay as they were.
// Windows with unsaved changes ask first, as at any close.
#pragma once

class QWidget;

namespace varnholt {

// Watches Handle (from WatchTerminationRequests) for the whole life of Frame.
void CloseAtTerminationRequests(QWidget& Frame, int Handle);

} // namespace varnholt

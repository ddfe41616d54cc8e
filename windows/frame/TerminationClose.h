// The program's answer to the system's request to end (log-out, shut-down, kill, Ctrl+C):
// the frame closes as the user would close it, so that every workspace goes with its window.
// A job that is running (a load, a "Make") is asked to stop, and the frame closes once it
// has ended: its archive file stays as it was. Windows with unsaved changes ask first, as at
// any close.
#pragma once

class QWidget;

namespace varnholt {

// Watches Handle (from WatchTerminationRequests) for the whole life of Frame.
void CloseAtTerminationRequests(QWidget& Frame, int Handle);

} // namespace varnholt

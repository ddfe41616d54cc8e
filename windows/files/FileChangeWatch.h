// Tells a file window when another program changed its file, as editors do: a window
// without unsaved changes reads the file again; one with unsaved changes asks whether to
// read it again, dropping them, or to keep them (its next save then writes over the other
// program's change, as the user chose). The window looks when the file system reports a
// change and whenever it is activated; its own saves are no change to it.
#pragma once

class QWidget;

namespace varnholt {

// Watches the file of Window (a file window; any other widget is left alone) for as long
// as Window lives, following the window's file name when it moves.
void WatchOutsideChanges(QWidget* Window);

} // namespace varnholt

// The windows that open each kind of file, keyed by the kinds of model/FileKind: the Open
// command and the archive browser's entries look the opener up here. Whether an entry of a
// kind opens in a window is the kinds table's to say (EntryOpensInWindow).
#pragma once

#include "model/FileKind.h"

#include <QString>

class QMdiArea;
class QWidget;

#include <string>

namespace varnholt {

class TFrameHost;

// Opens FileName in a new window of Main's client area, titled Caption. A window whose
// load fails raises the load's error; whether the window stays is the opener's rule.
using TKindOpener = void (*)(TFrameHost& Main, const std::string& FileName, const QString& Caption);

struct TKindWindow {
    TFileKind Kind;
    TKindOpener OpenFile; // a file handed to the Open command; null: the kind has none
};

// The row of Kind; a row of a null opener for a kind that has no window.
const TKindWindow& KindWindow(TFileKind Kind);
// The opener of an archive entry's workspace file of Kind; null: nothing opens.
TKindOpener EntryOpener(TFileKind Kind);

// The browser window of Archive among Main's windows; nullptr when it has none.
QWidget* BrowserOfArchive(const TFrameHost& Main, const THMM3CustomArchive& Archive);

// Moves the active window of Area, and shrinks it as far as its minimum size allows, so
// that it lies inside the area's visible part: its caption, close button and status bar
// on screen.
void KeepActiveWindowInView(QMdiArea* Area);

// Opens a new, empty archive of Kind (an archive kind) in a browser of Main's client area;
// its first "Make" asks where to save it.
void OpenNewArchive(TFrameHost& Main, TFileKind Kind);

} // namespace varnholt

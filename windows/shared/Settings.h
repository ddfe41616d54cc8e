// What the program remembers between runs, in one settings file under the user's
// configuration folder ($XDG_CONFIG_HOME/varnholt/varnholt.conf, else ~/.config/...).
// A file that cannot be read, or that is damaged, is ignored as a whole: every value then
// has its default, and the next change writes a fresh file in its place. A value of the
// wrong type likewise reads as its default.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace varnholt {

// The full name of the settings file.
QString SettingsFileName();

// The files opened last, the newest first.
QStringList RecentFileNames();
void SetRecentFileNames(const QStringList& Names);

// The frame's size, position and state as QWidget::saveGeometry gives it; empty by default.
QByteArray FrameGeometry();
void SetFrameGeometry(const QByteArray& Geometry);

// Whether the archive browser shows its preview pane; shown by default.
bool PreviewPaneVisible();
void SetPreviewPaneVisible(bool Visible);

// The zoom at which image windows show their picture, 1 to 4 (1x to 4x); 1 by default,
// and for a value that is no whole number in that range.
int ImageZoom();
void SetImageZoom(int Zoom);

} // namespace varnholt

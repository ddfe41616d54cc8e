// The pictures of the main window's commands (ImageList1) and the application's icon,
// drawn here as small pixmaps.
#pragma once

#include <QIcon>

namespace varnholt {

// The image at Index of ImageList1 (16 x 16): 0 scissors, 1 two pages, 2 clipboard,
// 6 blank page, 7 open folder, 8 floppy disk, 15 windows tiled horizontally, 16 windows
// tiled vertically, 17 cascaded windows. Other indexes give an empty icon.
QIcon ImageListIcon(int Index);

// The application's icon, in the sizes 16, 32 and 48.
QIcon ApplicationIcon();

} // namespace varnholt

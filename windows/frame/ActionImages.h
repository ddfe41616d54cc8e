// The pictures of the main window's commands (ImageList1) and the application's icon,
// drawn here as small pixmaps.
#pragma once

#include <QIcon>

namespace varnholt {

// The indexes of ImageList1 that hold a picture; the others are empty.
enum TActionImage : int {
    aiNone = -1, // a command without a picture
    aiCut = 0,   // scissors
    aiCopy = 1,  // two pages
    aiPaste = 2, // clipboard
    aiNew = 6,   // blank page
    aiOpen = 7,  // open folder
    aiSave = 8,  // floppy disk
    aiTileHorizontally = 15,
    aiTileVertically = 16,
    aiCascade = 17,
};

// The image at Index of ImageList1 (16 x 16); other indexes give an empty icon.
QIcon ImageListIcon(int Index);

// The application's icon, in the sizes 16, 32 and 48.
QIcon ApplicationIcon();

} // namespace varnholt

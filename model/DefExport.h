// The frames of a DEF sprite as 8-bit Windows bitmap files: each frame drawn on the full
// canvas and written as the image export writes an 8-bit image, with the DEF's palette.
#pragma once

#include "model/DefFile.h"
#include "model/PCXImage.h"

#include <string>

namespace varnholt {

// "GROUP_INDEX.bmp" in decimal, GROUP the group's id and INDEX the frame's place in it.
std::string DefFrameFileName(const TDefGroup& Group, size_t Index);

// Image := the canvas with Frame drawn on it (THMM3DefFile::DrawFrame), 8-bit, with the
// DEF's palette.
void DrawDefFrameImage(const THMM3DefFile& Def, const TDefFrame& Frame, THMM3PCXImage& Image);

// Every frame of every group into Folder, created with its parents when missing, named by
// DefFrameFileName; each file is replaced only once it is complete. A canvas that cannot be
// drawn, or has no pixels, raises EDefError before the folder is made or a file written.
void ExportDefFrames(const THMM3DefFile& Def, const std::string& Folder);

} // namespace varnholt

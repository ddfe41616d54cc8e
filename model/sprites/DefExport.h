// The frames of a DEF sprite as picture files: each frame drawn on the full canvas with the
// DEF's palette, written as the image export writes an 8-bit image (a Windows bitmap, or
// another format through a writer given by the caller), with the manifest that the sprite
// can be built back from (DefManifest.h, DefBuild.h).
#pragma once

#include "model/images/PCXImage.h"
#include "model/shared/Job.h"
#include "model/sprites/DefFile.h"

#include <functional>
#include <string>

namespace varnholt {

// Writes the 8-bit Image into FileName, replacing it only once it is complete.
using TDefFrameFileWriter =
    std::function<void(const THMM3PCXImage& Image, const std::string& FileName)>;

// How the frames are written: the file name's extension (without the dot) and the writer.
struct TDefFrameFormat {
    std::string Extension;
    TDefFrameFileWriter Write;
};

// The Windows bitmap: "bmp", THMM3PCXImage::WriteBitmap.
TDefFrameFormat BitmapFrameFormat();
// The indexed PNG with the whole palette: "png", model/images/PngWriter.h.
TDefFrameFormat PngFrameFormat();

// "GROUP_INDEX.EXT" in decimal, GROUP the group's id and INDEX the frame's place in it.
std::string DefFrameFileName(const TDefGroup& Group, size_t Index,
                             const std::string& Extension = "bmp");

// Image := the canvas with Frame drawn on it (THMM3DefFile::DrawFrame), 8-bit, with the
// DEF's palette.
void DrawDefFrameImage(const THMM3DefFile& Def, const TDefFrame& Frame, THMM3PCXImage& Image);

// Every frame of every group into Folder, created with its parents when missing, named by
// DefFrameFileName, then the manifest kDefManifestName, as one job of stage psExportFrames
// told of each frame. Every file is written beside its target first and all are moved into
// place at the end: a cancelled or failed export leaves the folder as it was (a folder it
// made is removed). A canvas that cannot be drawn or has no pixels, or frames that come to
// more pixels than the file can plausibly hold (THMM3DefFile::CheckExport), raise EDefError
// before the folder is made or a file written.
void ExportDefFrames(const THMM3DefFile& Def, const std::string& Folder,
                     const TDefFrameFormat& Format = BitmapFrameFormat(),
                     TJob& Job = TJob::Unwatched());

} // namespace varnholt

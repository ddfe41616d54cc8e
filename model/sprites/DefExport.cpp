/*
 * Writes the frames of a loaded sprite as pictures on the full canvas, together with the manifest
 * that describes them. Each frame is decoded into an 8-bit image, handed to the format's writer
 * under a staged name, and recorded in the manifest, which is written after the last frame. Only
 * then do all files move to their real names, so an exception or a cancelled job on the way leaves
 * the clean-up to the destructors.
 */
#include "DefExport.h"

#include "model/images/PngWriter.h"
#include "model/shared/FileRoutines.h"
#include "model/shared/StagedFiles.h"
#include "model/sprites/DefManifest.h"
#include "platform/SaveFile.h"

#include <cstring>

namespace varnholt {

TDefFrameFormat BitmapFrameFormat() {
    return {"bmp", [](const THMM3PCXImage& Image, const std::string& FileName) {
                TSaveFileStream Out(FileName);
                Image.WriteBitmap(Out);
                Out.Commit();
            }};
}

TDefFrameFormat PngFrameFormat() {
    return {"png", [](const THMM3PCXImage& Image, const std::string& FileName) {
                SaveImagePngFile(Image, FileName);
            }};
}

std::string DefFrameFileName(const TDefGroup& Group, size_t Index, const std::string& Extension) {
    return std::to_string(Group.Id) + "_" + std::to_string(Index) + "." + Extension;
}

void DrawDefFrameImage(const THMM3DefFile& Def, const TDefFrame& Frame, THMM3PCXImage& Image) {
    const std::vector<uint8_t> Canvas = Def.DrawFrame(Frame);
    // The block holds a header's room followed by the canvas. Image is changed only after drawing
    // and allocation have succeeded, so a frame that raises leaves it as it was.
    const auto Size = static_cast<int64_t>(THMM3PCXImage::kHeaderSize + Canvas.size());
    auto Block = THMM3PCXImage::NewBlock(Size);
    if (!Canvas.empty())
        std::memcpy(Block.get() + THMM3PCXImage::kHeaderSize, Canvas.data(), Canvas.size());
    Image.Clear();
    Image.Width = static_cast<int32_t>(Def.CanvasWidth);
    Image.Height = static_cast<int32_t>(Def.CanvasHeight);
    Image.TakeBlock(std::move(Block), Size, pcx8bit);
    Image.Palette = Def.Palette;
}

void ExportDefFrames(const THMM3DefFile& Def, const std::string& Folder,
                     const TDefFrameFormat& Format, TJob& Job) {
    Def.CheckExport();
    if (Def.CanvasWidth == 0 || Def.CanvasHeight == 0)
        throw EDefError("The canvas of " + std::to_string(Def.CanvasWidth) + "x" +
                        std::to_string(Def.CanvasHeight) +
                        " pixels is empty: a picture needs at least one pixel.");
    // Declared before Staged and so destroyed after it: the staged files must be gone first,
    // because a made folder is removed only when it is empty.
    TMadeFolder Made(Folder);
    const std::string Prefix = IncludeTrailingSlash(Folder);
    TStagedFiles Staged;
    TDefManifest Manifest{Def.Type, Def.CanvasWidth, Def.CanvasHeight, {}};
    int32_t Total = 0;
    for (const TDefGroup& Group : Def.Groups)
        Total += static_cast<int32_t>(Group.Frames.size());
    for (const TDefGroup& Group : Def.Groups) {
        for (size_t i = 0; i < Group.Frames.size(); ++i) {
            const std::string Name = DefFrameFileName(Group, i, Format.Extension);
            // The manifest holds one entry per finished frame, so its size plus one numbers the
            // current frame across all groups.
            Job.Step(psExportFrames, Name, static_cast<int32_t>(Manifest.Frames.size()) + 1, Total);
            THMM3PCXImage Image;
            DrawDefFrameImage(Def, Group.Frames[i], Image);
            Format.Write(Image, Staged.Stage(Prefix + Name));
            Manifest.Frames.push_back(
                {Group.Id, Group.Frames[i].Name, Group.Frames[i].Encoding, Name});
        }
    }
    const std::string Text = DefManifestText(Manifest);
    // Staged last and therefore moved last, after the frames it names.
    TSaveFileStream Out(Staged.Stage(Prefix + kDefManifestName));
    Out.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    Out.Commit();
    // The last chance to cancel, since the move that follows is not interrupted.
    Job.CheckCancelled();
    Staged.MoveIntoPlace();
    Made.Keep();
}

} // namespace varnholt

// Outside bytes as a DEF sprite: loaded, then every frame decoded and drawn on the canvas
// and exported as a bitmap file image. A file that loads decodes whole: every frame comes
// out with its own width x height pixels, and a drawn canvas is exactly the canvas's size.
#include "model/sprites/DefExport.h"
#include "model/sprites/DefFile.h"

#include <cstdint>
#include <cstdlib>

using namespace varnholt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    THMM3DefFile Def;
    try {
        Def.LoadFromBytes(std::vector<uint8_t>(Data, Data + Size));
    } catch (const EDefError&) {
        return 0;
    }
    // Drawing is bounded by the canvas, not by the input: keep the canvases small.
    const bool Draw = uint64_t{Def.CanvasWidth} * Def.CanvasHeight <= 1 << 16 &&
                      Def.CanvasWidth <= THMM3DefFile::kMaxCanvasSide &&
                      Def.CanvasHeight <= THMM3DefFile::kMaxCanvasSide;
    for (const TDefGroup& Group : Def.Groups) {
        for (const TDefFrame& Frame : Group.Frames) {
            if (Def.DecodeFrame(Frame).size() != uint64_t{Frame.Width} * Frame.Height)
                std::abort();
            if (!Draw)
                continue;
            THMM3PCXImage Image;
            DrawDefFrameImage(Def, Frame, Image);
            if (Image.PixelDataSize != static_cast<int64_t>(Def.CanvasWidth) * Def.CanvasHeight)
                std::abort();
            TMemoryStream Bitmap;
            Image.WriteBitmap(Bitmap);
        }
    }
    return 0;
}

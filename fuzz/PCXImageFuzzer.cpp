// Outside bytes as a PCX file: parsed, then converted between the pixel formats and
// exported as a bitmap file image. The image must come out valid or empty.
#include "FuzzWorkspace.h"

#include "model/images/PCXImage.h"
#include "platform/Errors.h"

#include <cstdint>
#include <cstdlib>

using namespace varnholt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream Stream;
    fuzz::LoadStream(Stream, Data, Size);
    THMM3PCXImage Image;
    try {
        Image.LoadFromStream(Stream);
        if (Image.IsEmpty())
            return 0;
        if (Image.PixelFormat == pcxNone ||
            int64_t{Image.Width} * Image.Height * (Image.PixelFormat == pcx8bit ? 1 : 3) !=
                Image.PixelDataSize)
            std::abort(); // a loaded image is always one of the two formats, whole
        TMemoryStream Bitmap;
        Image.WriteBitmap(Bitmap);
        if (Image.PixelFormat == pcx8bit ? !Image.ConvertTo24Bit() : !Image.ConvertTo8Bit())
            std::abort();
        TMemoryStream Saved;
        Image.SaveToStream(Saved);
    } catch (const Exception&) {
        // Out of memory for a huge declared image is reported, not a crash.
    }
    return 0;
}

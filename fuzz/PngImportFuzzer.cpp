// Outside bytes as a PNG file for png-to-pcx and "Assign Bitmap...": checked and decoded,
// then taken into a PCX image as every picture is, which must come out with the picture's
// size and form.
#include "imaging/PictureFile.h"
#include "imaging/PngFile.h"
#include "model/images/PCXImage.h"
#include "platform/Errors.h"

#include <cstdint>
#include <cstdlib>

using namespace varnholt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    try {
        const TPngPicture Picture = ReadPng(Data, Size);
        const size_t Pixels = size_t(Picture.Width) * size_t(Picture.Height);
        const bool Whole =
            Picture.Indexed ? Picture.Indices.size() == Pixels : Picture.Rgb.size() == 3 * Pixels;
        if (Pixels == 0 || !Whole || (!Picture.Opaque() && Picture.Alpha.size() != Pixels) ||
            Picture.Indexed != (Picture.Header.ColourType == kPngIndexed))
            std::abort();
        THMM3PCXImage Image;
        CopyFromPicture(Image, ReadPicture(Data, Size, TPictureFormat::pfPng));
        if (Image.Width != Picture.Width || Image.Height != Picture.Height ||
            Image.PixelFormat != (Picture.Indexed ? pcx8bit : pcx24bit))
            std::abort();
    } catch (const Exception&) {
        // Not a readable PNG, or too large for the game's format: reported.
    }
    return 0;
}

// Outside bytes as a BMP file for bmp-to-pcx, "Import image..." and "Assign Bitmap...":
// read as every picture is read, then taken into a PCX image, which must come out with the
// picture's size and form, or empty for a picture without pixels.
#include "imaging/PictureFile.h"
#include "model/images/PCXImage.h"
#include "platform/Errors.h"

#include <cstdint>
#include <cstdlib>

using namespace varnholt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    try {
        const TFramePicture Picture = ReadPicture(Data, Size, TPictureFormat::pfBmp);
        THMM3PCXImage Image;
        CopyFromPicture(Image, Picture);
        if (Image.IsEmpty() != (Picture.Width == 0 || Picture.Height == 0))
            std::abort();
        if (!Image.IsEmpty() && (Image.Width != static_cast<int32_t>(Picture.Width) ||
                                 Image.Height != static_cast<int32_t>(Picture.Height) ||
                                 Image.PixelFormat != (Picture.Indexed ? pcx8bit : pcx24bit)))
            std::abort();
    } catch (const Exception&) {
        // Not a readable bitmap, or too large for the game's format: reported.
    }
    return 0;
}

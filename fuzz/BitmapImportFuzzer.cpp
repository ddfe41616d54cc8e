// Outside bytes as a BMP file for "Assign Bitmap...": decoded by the bitmap object, then
// imported into a PCX image, which must come out valid or empty.
#include "imaging/Bitmap.h"
#include "model/images/PCXImage.h"
#include "platform/Errors.h"

#include <cstdint>
#include <cstdlib>

using namespace varnholt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    try {
        TBitmap Bitmap;
        Bitmap.LoadFromMemory(Data, Size);
        THMM3PCXImage Image;
        ImportBitmap(Image, Bitmap);
        if (!Image.IsEmpty() && (Image.Width != Bitmap.Width() || Image.Height != Bitmap.Height()))
            std::abort();
    } catch (const Exception&) {
        // Not a readable bitmap: reported.
    }
    return 0;
}

#include "BitmapImport.h"

#include "model/PCXImage.h"
#include "imaging/Bitmap.h"
#include "platform/Errors.h"

#include <cstdio>
#include <new>
#include <string>

using namespace varnholt;

namespace {
int Fail(const std::string& Text, char* Message, size_t MessageSize) {
    std::snprintf(Message, MessageSize, "%s", Text.c_str());
    return 1;
}
} // namespace

extern "C" int VarnholtBmpToPcx(const char* In, const char* Out, char* Message,
                                size_t MessageSize) {
    try {
        TBitmap Bitmap;
        Bitmap.LoadFromFile(In);
        THMM3PCXImage Image;
        ImportBitmap(Image, Bitmap); // a bitmap of no depth the game's format takes: still empty
        if (Image.IsEmpty())
            return Fail("\"" + std::string(In) + "\" holds no valid image.", Message, MessageSize);
        Image.SaveToFile(Out);
        return 0;
    } catch (const Exception& Error) {
        return Fail(Error.what(), Message, MessageSize);
    } catch (const std::bad_alloc&) {
        return Fail(kOutOfMemoryText, Message, MessageSize);
    }
}

#include "BitmapImport.h"

#include "imaging/Bitmap.h"
#include "imaging/FramePicture.h"
#include "model/sprites/DefBuild.h"
#include "model/images/PCXImage.h"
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

// Runs Work: 0 when it returns, 1 with the error's text in Message when it raises one.
template <typename TWork> int Guarded(char* Message, size_t MessageSize, TWork Work) {
    try {
        Work();
        return 0;
    } catch (const Exception& Error) {
        return Fail(Error.what(), Message, MessageSize);
    } catch (const std::bad_alloc&) {
        return Fail(kOutOfMemoryText, Message, MessageSize);
    }
}
} // namespace

extern "C" int VarnholtBmpToPcx(const char* In, const char* Out, char* Message,
                                size_t MessageSize) {
    return Guarded(Message, MessageSize, [&] {
        TBitmap Bitmap;
        Bitmap.LoadFromFile(In);
        THMM3PCXImage Image;
        ImportBitmap(Image, Bitmap); // a bitmap of no depth the game's format takes: still empty
        if (Image.IsEmpty())
            throw Exception("\"" + std::string(In) + "\" holds no valid image.");
        Image.SaveToFile(Out);
    });
}

extern "C" int VarnholtDefBuild(const char* In, const char* Out, char* Message,
                                size_t MessageSize) {
    return Guarded(Message, MessageSize, [&] { BuildDefFile(In, Out, ReadFramePicture); });
}

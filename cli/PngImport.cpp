#include "PngImport.h"

#include "imaging/PngFile.h"
#include "model/images/PCXImage.h"
#include "platform/Errors.h"

#include <cstdio>
#include <new>
#include <string>

using namespace varnholt;

namespace {

int Report(int Result, const std::string& Text, char* Message, size_t MessageSize) {
    std::snprintf(Message, MessageSize, "%s", Text.c_str());
    return Result;
}

} // namespace

extern "C" int VarnholtPngToPcx(const char* In, const char* Out, char* Message,
                                size_t MessageSize) {
    try {
        const TPngPicture Picture = LoadPngFile(In);
        THMM3PCXImage Image;
        CopyFromPng(Image, Picture);
        Image.SaveToFile(Out);
        return Report(0, Picture.Opaque() ? "" : DroppedTransparencyText(In), Message, MessageSize);
    } catch (const Exception& Error) {
        return Report(1, Error.what(), Message, MessageSize);
    } catch (const std::bad_alloc&) {
        return Report(1, kOutOfMemoryText, Message, MessageSize);
    }
}

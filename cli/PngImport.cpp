#include "PngImport.h"

#include "imaging/PictureFile.h"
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
        return Report(0, ConvertPictureFile(In, Out, TPictureFormat::pfPng), Message, MessageSize);
    } catch (const Exception& Error) {
        return Report(1, Error.what(), Message, MessageSize);
    } catch (const std::bad_alloc&) {
        return Report(1, kOutOfMemoryText, Message, MessageSize);
    }
}

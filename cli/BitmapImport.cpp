#include "BitmapImport.h"

#include "imaging/PictureFile.h"
#include "model/sprites/DefBuild.h"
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
    return Guarded(Message, MessageSize,
                   [&] { ConvertPictureFile(In, Out, TPictureFormat::pfBmp); });
}

extern "C" int VarnholtDefBuild(const char* In, const char* Out, char* Message,
                                size_t MessageSize) {
    return Guarded(Message, MessageSize, [&] { BuildDefFile(In, Out, ReadPictureFile); });
}

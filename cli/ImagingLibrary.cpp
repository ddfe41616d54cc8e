#include "ImagingLibrary.h"

#include "BitmapImport.h"

#include "platform/Errors.h"

#include <dlfcn.h>

namespace varnholt::cli {

std::string RunImagingFunction(const char* Symbol, const std::string& In, const std::string& Out) {
    const std::string Library = BitmapImportLibraryPath();
    void* Handle = ::dlopen(Library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Handle == nullptr)
        throw Exception(std::string("Cannot load the bitmap import: ") + ::dlerror());
    using TFunction = int (*)(const char*, const char*, char*, size_t);
    const auto Function = reinterpret_cast<TFunction>(::dlsym(Handle, Symbol));
    if (Function == nullptr)
        throw Exception(std::string("Cannot load the bitmap import: ") + ::dlerror());
    char Message[1024] = {};
    if (Function(In.c_str(), Out.c_str(), Message, sizeof Message) != 0)
        throw Exception(Message);
    return Message;
}

} // namespace varnholt::cli

#include "FuzzWorkspace.h"

#include "model/FileRoutines.h"

#include <cstdlib>
#include <stdexcept>

namespace varnholt::fuzz {

namespace {
struct TScratch {
    std::string Path;
    TScratch() {
        const char* Base = std::getenv("TMPDIR");
        std::string Template = std::string(Base && *Base ? Base : "/tmp") + "/varnholt-fuzz-XXXXXX";
        if (::mkdtemp(Template.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch folder");
        Path = Template + "/";
    }
    ~TScratch() { DeleteDirectory(Path); }
};
} // namespace

const std::string& ScratchFolder() {
    static TScratch Scratch;
    return Scratch.Path;
}

} // namespace varnholt::fuzz

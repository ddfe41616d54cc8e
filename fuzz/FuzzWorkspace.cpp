/*
 * Keeps one lazily made scratch folder in a function-local static whose destructor deletes it,
 * beside two stateless helpers for counting items and filling streams.
 */
#include "FuzzWorkspace.h"

#include "model/shared/FileRoutines.h"
#include "platform/FileSystem.h"

#include <cstdlib>
#include <stdexcept>

namespace varnholt::fuzz {

namespace {
struct TScratch {
    std::string Path;
    TScratch() {
        const char* Base = std::getenv("TMPDIR");
        std::string Template = std::string(Base && *Base ? Base : "/tmp") + "/varnholt-fuzz-XXXXXX";
        // mkdtemp replaces the six X's in Template itself, so Path can be taken only after it
        // succeeds.
        if (::mkdtemp(Template.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch folder");
        Path = Template + "/";
    }
    // Runs at normal exit only; std::abort skips it and the folder stays.
    ~TScratch() { DeleteDirectory(Path); }
};
} // namespace

const std::string& ScratchFolder() {
    // If the constructor throws, the next call tries again.
    static TScratch Scratch;
    return Scratch.Path;
}

int CountItems(const std::string& Folder) {
    int Count = 0;
    ForEachItem(Folder, [&](const TSearchRec& Item) {
        if (Item.Name != "." && Item.Name != "..")
            ++Count;
    });
    return Count;
}

void LoadStream(TMemoryStream& Stream, const uint8_t* Data, size_t Size) {
    Stream.Write(Data, static_cast<int64_t>(Size));
    // Rewound so that a reader starts at the first byte written.
    Stream.SetPosition(0);
}

} // namespace varnholt::fuzz

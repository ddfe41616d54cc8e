// Outside bytes as a folder that def-build reads: a manifest and up to three frame files.
// The input is a series of parts, each a 16-bit little-endian length and that many bytes:
// the first part is def.txt, the others the files f0, f1 and f2 (PNG or BMP by their
// content; the manifest names them). A sprite that builds is written, read back, and must
// hold the pixels it was built with.
#include "FuzzWorkspace.h"

#include "imaging/PictureFile.h"
#include "model/sprites/DefBuild.h"
#include "platform/Errors.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

using namespace varnholt;

namespace {

// Frames are whole canvases: keep them small, so that each run stays quick.
constexpr uint64_t kLargestCanvas = 1 << 16;

void WriteFile(const std::string& Name, const uint8_t* Data, size_t Size) {
    std::ofstream(Name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string& Folder = fuzz::ScratchFolder();
    const std::string Names[] = {kDefManifestName, "f0", "f1", "f2"};
    std::string Manifest;
    for (const std::string& Name : Names) {
        std::remove((Folder + Name).c_str());
        const size_t Length = Size >= 2 ? std::min<size_t>(Data[0] | Data[1] << 8, Size - 2) : 0;
        if (Size < 2)
            continue;
        WriteFile(Folder + Name, Data + 2, Length);
        if (Name == kDefManifestName)
            Manifest.assign(reinterpret_cast<const char*>(Data + 2), Length);
        Data += 2 + Length;
        Size -= 2 + Length;
    }
    try {
        const TDefManifest Parsed = ParseDefManifest(Manifest, "def.txt");
        if (uint64_t{Parsed.Width} * Parsed.Height > kLargestCanvas)
            return 0;
        const TDefSprite Sprite = BuildDefSprite(Folder, ReadPictureFile);
        THMM3DefFile Written;
        Written.LoadFromBytes(DefSpriteBytes(Sprite));
        for (size_t g = 0; g < Sprite.Groups.size(); ++g)
            for (size_t i = 0; i < Sprite.Groups[g].Frames.size(); ++i)
                if (Written.DecodeFrame(Written.Groups[g].Frames[i]) !=
                    Sprite.Groups[g].Frames[i].Pixels)
                    std::abort();
    } catch (const Exception&) {
        // Refused with a message.
    }
    return 0;
}

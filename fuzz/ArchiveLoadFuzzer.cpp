// Loads outside bytes as an SND, VID or LOD archive (the first byte chooses the kind) into
// a workspace, and checks that nothing is written outside it; then rebuilds the archive.
#include "FuzzWorkspace.h"

#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "model/archives/VideoFile.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace varnholt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1)
        return 0;
    static const THMM3CustomArchiveClass Kinds[] = {
        &THMM3SoundFile::Create, &THMM3VideoFile::Create, &THMM3DataFile::Create};
    const std::string Root = fuzz::ScratchFolder();
    const std::string Temp = Root + "Temp/";
    auto Archive = Kinds[Data[0] % 3]();
    Archive->TempPath = Temp;
    TMemoryStream Stream;
    fuzz::LoadStream(Stream, Data + 1, Size - 1);
    try {
        Archive->LoadFromStream(Stream);
        // Rebuild too, unless the entries claim more than a fuzzing run should write.
        int64_t Claimed = 0;
        for (int i = 0; i < Archive->Count(); ++i)
            Claimed += std::max(Archive->GetEntry(i)->Size, 0);
        if (Claimed < (16 << 20))
            Archive->SaveToFile(Root + "rebuilt");
    } catch (const Exception&) {
        // Corrupt data and missing workspace files are reported, as they should be.
    }
    // Only the workspace folder and the info file may exist under the root.
    DeleteFile(Root + "rebuilt");
    if (fuzz::CountItems(Root) != 1 || fuzz::CountItems(Temp) > 2)
        std::abort();
    Archive.reset();
    if (fuzz::CountItems(Temp) != 0)
        std::abort(); // clearing the archive removes all it made
    return 0;
}

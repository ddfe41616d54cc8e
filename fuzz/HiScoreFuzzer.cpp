// Outside bytes as hiscore.dat: loaded, every record read and written back through the
// setters, saved. The saved file always has the format's size.
#include "FuzzWorkspace.h"

#include "model/datafiles/HiScoreFile.h"

#include <cstdint>
#include <cstdlib>

using namespace varnholt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream Stream;
    fuzz::LoadStream(Stream, Data, Size);
    THHM3HiScoreFile File;
    File.LoadFromStream(Stream);
    for (int i = 0; i < File.RecordCount(); ++i) {
        THHM3HiScoreRecord Rec;
        File.GetCompanyRecord(i, Rec);
        File.SetStandartRecord(i, Rec.PlayerName(), Rec.MapName(), static_cast<int32_t>(Rec.Days),
                               Rec.HiScore, static_cast<int32_t>(Rec.Heroes));
        THHM3HiScoreRecord Back;
        File.GetStandartRecord(i, Back);
        if (Back.HiScore > THHM3HiScoreFile::MaxHiScore)
            std::abort();
    }
    TMemoryStream Saved;
    File.SaveToStream(Saved);
    if (Saved.Size() != THHM3HiScoreFile::kFileSize)
        std::abort();
    return 0;
}

// Edits outside bytes loaded as an SND, VID or LOD archive: a script of additions,
// deletions, renames and rebuilds with reloads, under names that come from the input. The
// list that each reload gives back must be the list the script made, and nothing may be
// created outside the workspace.
//
// Input: byte 0 chooses the kind (0 SND, 1 VID, 2 LOD), byte 1 is the script's length,
// then the script, then the archive.
#include "FuzzWorkspace.h"

#include "model/FileKind.h"
#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "model/archives/VideoFile.h"
#include "model/archivetools/ArchiveEditing.h"
#include "model/shared/FileRoutines.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

using namespace varnholt;

namespace {

using TNames = std::vector<std::string>;

class TScript {
public:
    TScript(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    bool More() const { return FPos < FSize; }
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    std::string Text() {
        const size_t Length = Byte() % 48;
        std::string Text;
        for (size_t i = 0; i < Length && More(); ++i)
            Text += static_cast<char>(Byte());
        return Text;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

TNames Names(const THMM3CustomArchive& Archive) {
    TNames Names;
    for (int i = 0; i < Archive.Count(); ++i)
        Names.push_back(Archive.GetEntry(i)->NameText());
    return Names;
}

void Check(bool Holds) {
    if (!Holds)
        std::abort();
}

// The index of the last name equal to Name ignoring ASCII case (the one that counts, which
// adding replaces); -1 when none is.
int IndexIgnoringCase(const TNames& Names, const std::string& Name) {
    for (size_t i = Names.size(); i-- > 0;)
        if (LowerCaseFileName(Names[i]) == LowerCaseFileName(Name))
            return static_cast<int>(i);
    return -1;
}

bool IsNameError(const std::exception_ptr& Failure) {
    try {
        std::rethrow_exception(Failure);
    } catch (const EEntryNameError&) {
        return true;
    } catch (...) {
        return false;
    }
}

struct TRun {
    THMM3CustomArchiveClass Kind;
    std::string Root;
    std::unique_ptr<THMM3CustomArchive> Archive;
    TNames Expected;

    void Add(TScript& Script) {
        const std::string Name = Script.Text();
        const std::string Source = Root + "source";
        std::ofstream(Source, std::ios::binary) << std::string(Script.Byte(), 'd');
        const int Existing = IndexIgnoringCase(Expected, Name);
        try {
            AddEntryFromFile(*Archive, Source, Name);
        } catch (const Exception&) {
            Check(IsNameError(std::current_exception()) || Existing >= 0);
            Check(Names(*Archive) == Expected); // refused before anything changed
            return;
        }
        if (Existing < 0)
            Expected.push_back(Name);
        else if (!IsPlainFileName(Expected[static_cast<size_t>(Existing)]))
            Expected[static_cast<size_t>(Existing)] = Name; // replaced under the name given
    }

    void Delete(TScript& Script) {
        if (Expected.empty())
            return;
        const size_t Index = Script.Byte() % Expected.size();
        DeleteEntries(*Archive, {Archive->GetEntry(static_cast<int>(Index))});
        Expected.erase(Expected.begin() + static_cast<std::ptrdiff_t>(Index));
    }

    void Rename(TScript& Script) {
        if (Expected.empty())
            return;
        const size_t Index = Script.Byte() % Expected.size();
        const std::string Name = Script.Text();
        try {
            RenameEntry(*Archive, *Archive->GetEntry(static_cast<int>(Index)), Name);
        } catch (const Exception&) {
            Check(Names(*Archive) == Expected);
            return;
        }
        Expected[Index] = Name;
    }

    void MakeAndReload() {
        int64_t Claimed = 0;
        for (int i = 0; i < Archive->Count(); ++i)
            Claimed += std::max(Archive->GetEntry(i)->Size, 0);
        if (Claimed >= (16 << 20))
            return; // more than a fuzzing run should write
        try {
            Archive->SaveToFile(Root + "made");
        } catch (const Exception&) {
            return; // entries the hostile archive left without data stop Make
        }
        // The workspace goes first: a load within the same millisecond would get the same
        // stamp, and so the same workspace folder.
        Archive = Kind();
        Archive->TempPath = Root + "Temp/";
        Archive->LoadFromFile(Root + "made");
        Check(Names(*Archive) == Expected);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2)
        return 0;
    static const THMM3CustomArchiveClass Kinds[] = {
        &THMM3SoundFile::Create, &THMM3VideoFile::Create, &THMM3DataFile::Create};
    const size_t ScriptSize = std::min<size_t>(Data[1], Size - 2);
    TScript Script(Data + 2, ScriptSize);
    TRun Run{Kinds[Data[0] % 3], fuzz::ScratchFolder(), nullptr, {}};
    Run.Archive = Run.Kind();
    Run.Archive->TempPath = Run.Root + "Temp/";
    TMemoryStream Stream;
    fuzz::LoadStream(Stream, Data + 2 + ScriptSize, Size - 2 - ScriptSize);
    try {
        Run.Archive->LoadFromStream(Stream);
        Run.Expected = Names(*Run.Archive);
        for (int Step = 0; Step < 24 && Script.More(); ++Step) {
            switch (Script.Byte() % 4) {
            case 0:
                Run.Add(Script);
                break;
            case 1:
                Run.Delete(Script);
                break;
            case 2:
                Run.Rename(Script);
                break;
            default:
                Run.MakeAndReload();
                break;
            }
        }
        Run.MakeAndReload();
    } catch (const Exception&) {
        // A load that fails (corrupt data) ends the run, as it ends a command.
    }
    DeleteFile(Run.Root + "made");
    DeleteFile(Run.Root + "source");
    // Only the workspace folder and the info file may exist under the root.
    Check(fuzz::CountItems(Run.Root) == 1 && fuzz::CountItems(Run.Root + "Temp/") <= 2);
    Run.Archive.reset();
    Check(fuzz::CountItems(Run.Root + "Temp/") == 0);
    return 0;
}

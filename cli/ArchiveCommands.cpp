// list, unpack and pack: the archive model driven from the command line.
#include "Commands.h"
#include "ProgressLine.h"

#include "model/FileKind.h"
#include "model/FileRoutines.h"

#include <cstdio>
#include <memory>

namespace varnholt::cli {

namespace {

std::unique_ptr<THMM3CustomArchive> ArchiveFor(const std::string& FileName) {
    const THMM3CustomArchiveClass Class = ArchiveClassOf(FileKindOf(FileName));
    if (Class == nullptr)
        throw TUsageError("Not implement");
    return Class();
}

void WriteRaw(std::FILE* To, const std::string& Text) {
    std::fwrite(Text.data(), 1, Text.size(), To);
}

int List(const TArguments& Args) {
    auto Archive = ArchiveFor(Args[0]);
    Archive->ReadDirectoryFromFile(Args[0]);
    for (int i = 0; i < Archive->Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive->GetEntry(i);
        WriteRaw(stdout, Entry.NameText());
        std::printf("\t%d\t%d\t%d\n", Entry.Size, Entry.PackedSize, Entry.Offset);
    }
    return kExitOk;
}

void WarnAboutUnsafeNames(const THMM3CustomArchive& Archive) {
    for (int i = 0; i < Archive.Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive.GetEntry(i);
        if (Entry.Size > 0 && !IsPlainFileName(Entry.NameText())) {
            std::fputs("warning: entry \"", stderr);
            WriteRaw(stderr, Entry.NameText());
            std::fputs("\" is not a plain file name; it was not unpacked\n", stderr);
        }
    }
}

int Unpack(const TArguments& Args) {
    auto Archive = ArchiveFor(Args[0]);
    TProgressLine Line("unpack");
    ShowArchiveProgress(*Archive, Line);
    try {
        Archive->UnpackToFolder(Args[0], Args[1]);
    } catch (...) {
        Line.Finish();
        WarnAboutUnsafeNames(*Archive);
        throw;
    }
    Line.Complete();
    WarnAboutUnsafeNames(*Archive);
    return kExitOk;
}

int Pack(const TArguments& Args) {
    auto Archive = ArchiveFor(Args[0]);
    Archive->ReadDirectoryFromFile(Args[0]);
    TProgressLine Line("pack");
    ShowArchiveProgress(*Archive, Line);
    Archive->SaveToFileFrom(Args.size() > 2 ? Args[2] : Args[0], Args[1]);
    return kExitOk;
}

const TCommand kCommands[] = {
    {"list", "ARCHIVE", 1, 1, List},
    {"unpack", "ARCHIVE DIR", 2, 2, Unpack},
    {"pack", "ARCHIVE DIR [OUT]", 2, 3, Pack},
};

} // namespace

std::span<const TCommand> ArchiveCommands() {
    return kCommands;
}

} // namespace varnholt::cli

// list, unpack and pack: the archive model driven from the command line.
#include "ArchiveCommon.h"
#include "Cancel.h"
#include "Commands.h"
#include "OutputText.h"
#include "ProgressLine.h"

#include "model/FileKind.h"
#include "model/shared/FileRoutines.h"
#include "platform/Errors.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace varnholt::cli {

std::unique_ptr<THMM3CustomArchive> ArchiveFor(const std::string& FileName) {
    const THMM3CustomArchiveClass Class = ArchiveClassOf(FileKindOf(FileName));
    if (Class == nullptr)
        throw TUsageError("Not implement");
    return Class();
}

void WarnAboutDamage(const std::string& FileName, const THMM3CustomArchive& Archive) {
    if (!Archive.Damage().Any())
        return;
    std::fputs("warning: ", stderr);
    WriteName(stderr, FileName);
    std::fprintf(stderr, ": %s\n", ArchiveDamageText(Archive.Damage()).c_str());
}

void WarnAboutUnsafeNames(const THMM3CustomArchive& Archive, const std::vector<bool>& Chosen) {
    for (int i = 0; i < Archive.Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive.GetEntry(i);
        if (!Chosen.empty() && !Chosen[static_cast<size_t>(i)])
            continue;
        if (Entry.Size >= 0 && !IsPlainFileName(Entry.NameText())) {
            std::fputs("warning: entry \"", stderr);
            WriteName(stderr, Entry.NameText());
            std::fputs("\" is not a plain file name; it was not unpacked\n", stderr);
        }
    }
}

namespace {

constexpr const char* kPackUsage = "[--force] ARCHIVE DIR [OUT]";

int List(const TArguments& Args) {
    auto Archive = ArchiveFor(Args[0]);
    Archive->ReadDirectoryFromFile(Args[0]);
    WarnAboutDamage(Args[0], *Archive);
    bool Unmatched = false;
    const std::vector<bool> Chosen =
        Args.size() > 1
            ? EntriesMatching(*Archive, TArguments(Args.begin() + 1, Args.end()), Unmatched)
            : std::vector<bool>(static_cast<size_t>(Archive->Count()), true);
    for (int i = 0; i < Archive->Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive->GetEntry(i);
        if (!Chosen[static_cast<size_t>(i)])
            continue;
        WriteName(stdout, Entry.NameText());
        std::printf("\t%d\t%d\t%d\n", Entry.Size, Entry.PackedSize, Entry.Offset);
    }
    return Unmatched ? kExitFailed : kExitOk;
}

int Unpack(const TArguments& Args) {
    auto Archive = ArchiveFor(Args[0]);
    CatchTerminationRequests(); // a request removes what the unpack wrote
    TProgressLine Line("unpack");
    ShowArchiveProgress(CommandJob(), Line);
    try {
        Archive->UnpackToFolder(Args[0], Args[1], {}, CommandJob());
    } catch (const EArchiveHeaderError&) {
        throw; // nothing was read
    } catch (...) {
        Line.Finish();
        WarnAboutDamage(Args[0], *Archive);
        WarnAboutUnsafeNames(*Archive);
        throw;
    }
    Line.Complete();
    WarnAboutDamage(Args[0], *Archive);
    WarnAboutUnsafeNames(*Archive);
    return kExitOk;
}

// True when both names lead to one file (the second may not exist yet).
bool SameFile(const std::string& A, const std::string& B) {
    if (A == B)
        return true;
    struct stat StA {
    }, StB{};
    return ::stat(A.c_str(), &StA) == 0 && ::stat(B.c_str(), &StB) == 0 &&
           StA.st_dev == StB.st_dev && StA.st_ino == StB.st_ino;
}

int Pack(const TArguments& Given) {
    TArguments Args = Given;
    const auto Force = std::find(Args.begin(), Args.end(), "--force");
    const bool Forced = Force != Args.end();
    if (Forced)
        Args.erase(Force);
    if (Args.size() < 2 || Args.size() > 3)
        throw TUsageError(std::string("usage: varnholt-cli pack ") + kPackUsage);
    const std::string& Target = Args.size() > 2 ? Args[2] : Args[0];

    auto Archive = ArchiveFor(Args[0]);
    Archive->ReadDirectoryFromFile(Args[0]);
    if (Archive->Damage().Any()) {
        // Packing over the damaged archive would replace what it still holds beyond the
        // directory's reach, and turn its missing data into zeros for good.
        if (!Forced && SameFile(Target, Args[0]))
            throw Exception("Cannot pack over the damaged archive \"" + Args[0] + "\". " +
                            ArchiveDamageText(Archive->Damage()) +
                            " Give --force to replace it anyway.");
        WarnAboutDamage(Args[0], *Archive);
    }
    CatchTerminationRequests();
    TProgressLine Line("pack");
    ShowArchiveProgress(CommandJob(), Line);
    Archive->SaveToFileFrom(Target, Args[1], CommandJob());
    return kExitOk;
}

const TCommand kCommands[] = {
    {"list", "ARCHIVE [PATTERN...]", 1, INT_MAX, List},
    {"unpack", "ARCHIVE DIR", 2, 2, Unpack},
    {"pack", kPackUsage, 2, 4, Pack},
};

} // namespace

std::span<const TCommand> ArchiveCommands() {
    return kCommands;
}

} // namespace varnholt::cli

// test and diff: looking at archives as they lie on the disk, without unpacking them.
#include "ArchiveCommon.h"
#include "Cancel.h"
#include "Commands.h"
#include "OutputText.h"
#include "ProgressLine.h"

#include "model/FileKind.h"
#include "model/archivetools/ArchiveDiff.h"
#include "model/archivetools/ArchiveTest.h"
#include "model/archivetools/EntryData.h"
#include "platform/Errors.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <unordered_set>

namespace varnholt::cli {

namespace {

void PrintEntryLine(const char* Mark, const THMM3ArchiveEntry& Entry) {
    std::fputs(Mark, stdout);
    std::fputc('\t', stdout);
    WriteName(stdout, Entry.NameText());
    std::fputc('\n', stdout);
}

int Test(const TArguments& Args) {
    const auto Archive = ReadArchiveDirectory(Args[0]);
    bool Unmatched = false;
    const std::vector<bool> Chosen =
        Args.size() > 1
            ? EntriesMatching(*Archive, TArguments(Args.begin() + 1, Args.end()), Unmatched)
            : std::vector<bool>();
    struct TLine {
        int Index;
        std::string Reason;
    };
    std::vector<TLine> Damaged;
    TArchiveTestEvents Events;
    Events.Damaged = [&](int Index, const std::string& Reason) {
        Damaged.push_back({Index, Reason});
    };
    {
        TProgressLine Line("test");
        ShowArchiveProgress(CommandJob(), Line);
        TestArchiveEntries(*Archive, Args[0], Chosen, Events, CommandJob());
        Line.Complete();
    }
    // Printed once the progress line has ended, so that the two never share a line.
    for (const TLine& Item : Damaged) {
        WriteName(stdout, Archive->GetEntry(Item.Index)->NameText());
        std::printf("\t%s\n", Item.Reason.c_str());
    }
    const TArchiveDamage& Damage = Archive->Damage();
    if (Damage.MissingRecords > 0) {
        std::fputs("varnholt-cli: ", stderr);
        WriteName(stderr, Args[0]);
        std::fprintf(stderr, ": the directory lists %d entries, but the file holds only %d.\n",
                     Damage.ListedRecords, Damage.ListedRecords - Damage.MissingRecords);
    }
    return Damaged.empty() && Damage.MissingRecords == 0 && !Unmatched ? kExitOk : kExitFailed;
}

int CompareArchives(const std::string& Here, const std::string& There, const std::string& Patch) {
    const auto A = ReadArchiveDirectory(Here);
    const auto B = ReadArchiveDirectory(There);
    WarnAboutDamage(Here, *A);
    WarnAboutDamage(There, *B);
    const std::vector<TEntryComparison> Comparisons =
        CompareArchiveFiles(*A, Here, *B, There, CommandJob());
    std::unordered_set<int> Differing; // of There, by list position
    for (const TEntryComparison& Item : Comparisons) {
        if (Item.State == TEntryState::esOnlyHere)
            PrintEntryLine("-", *A->GetEntry(Item.Here));
        else if (Item.State == TEntryState::esOnlyThere)
            PrintEntryLine("+", *B->GetEntry(Item.There));
        else if (Item.State == TEntryState::esChanged)
            PrintEntryLine("M", *B->GetEntry(Item.There));
        if (Item.State != TEntryState::esSame && Item.There >= 0)
            Differing.insert(Item.There);
    }
    if (!Patch.empty())
        WritePatchArchive(Patch, There, Differing);
    const bool Lines = std::any_of(Comparisons.begin(), Comparisons.end(), [](const auto& Item) {
        return Item.State != TEntryState::esSame;
    });
    return Lines ? kExitFailed : kExitOk;
}

// Exits as diff and cmp do: 0 without differences, 1 with, 2 on any error.
int Diff(const TArguments& Args) {
    const bool Patching = Args[0] == "--patch";
    if (Args.size() != (Patching ? 4u : 2u))
        throw TUsageError("usage: varnholt-cli diff [--patch OUT] A B");
    try {
        std::fflush(stdout);
        return Patching ? CompareArchives(Args[2], Args[3], Args[1])
                        : CompareArchives(Args[0], Args[1], std::string());
    } catch (const Exception& Error) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", Error.what());
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", kOutOfMemoryText);
    }
    return kExitUsage;
}

const TCommand kCommands[] = {
    {"test", "ARCHIVE [PATTERN...]", 1, INT_MAX, Test},
    {"diff", "[--patch OUT] A B", 2, 4, Diff},
};

} // namespace

std::span<const TCommand> ToolCommands() {
    return kCommands;
}

} // namespace varnholt::cli

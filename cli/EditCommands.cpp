// create, add, delete, rename, merge and extract: editing archives from the command line. Each
// command that changes an archive reads its entry list into a private workspace beside it,
// edits that with the model's operations and writes the archive, which is replaced only
// once the new one is complete; on any error the old file stays as it was and the
// workspace goes. Only added files pass through the workspace: the entries left alone are
// copied from the old archive as they are. create, which has no old archive, needs no
// workspace: it writes the new one straight from the files.
#include "ArchiveCommon.h"
#include "Cancel.h"
#include "Commands.h"
#include "OutputText.h"
#include "ProgressLine.h"

#include "model/FileKind.h"
#include "model/archivetools/ArchiveEditing.h"
#include "model/archivetools/ArchiveMerge.h"
#include "model/shared/FileRoutines.h"
#include "model/shared/NamePattern.h"
#include "platform/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>

namespace varnholt::cli {

std::vector<bool> EntriesMatching(const THMM3CustomArchive& Archive,
                                  const std::vector<std::string>& Patterns, bool& Unmatched) {
    std::vector<bool> Chosen(static_cast<size_t>(Archive.Count()), false);
    Unmatched = false;
    for (const std::string& Pattern : Patterns) {
        bool Found = false;
        for (int i = 0; i < Archive.Count(); ++i)
            if (NameMatchesPattern(Archive.GetEntry(i)->NameText(), Pattern)) {
                Chosen[static_cast<size_t>(i)] = true;
                Found = true;
            }
        if (!Found) {
            std::fputs("No entry matches \"", stderr);
            WriteName(stderr, Pattern);
            std::fputs("\".\n", stderr);
            Unmatched = true;
        }
    }
    return Chosen;
}

namespace {

// The folder beside the archive that holds an edit's workspace; removed with everything in
// it when the command ends, however it ends.
class TEditFolder {
public:
    explicit TEditFolder(const std::string& ArchiveName) {
        const auto Slash = ArchiveName.rfind('/');
        std::string Template =
            (Slash == std::string::npos ? std::string() : ArchiveName.substr(0, Slash + 1)) +
            ".varnholt-edit-XXXXXX";
        if (::mkdtemp(Template.data()) == nullptr)
            throw EFCreateError(CannotCreateFileMessage(Template, SystemErrorText(errno)));
        FPath = Template + "/";
    }
    ~TEditFolder() { DeleteDirectory(FPath); }
    TEditFolder(const TEditFolder&) = delete;
    TEditFolder& operator=(const TEditFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// An archive loaded into a workspace of its own for one command.
struct TEditedArchive {
    TEditFolder Folder;
    std::unique_ptr<THMM3CustomArchive> Archive;

    explicit TEditedArchive(const std::string& FileName)
        : Folder(FileName), Archive(ArchiveFor(FileName)) {
        Archive->TempPath = Folder.Path();
    }
    ~TEditedArchive() { Archive.reset(); } // the workspace goes before its folder

    void Load(const std::string& FileName) {
        Archive->LoadForEditing(FileName, CommandJob());
        // Writing over a damaged archive would turn its missing data into zeros for good.
        if (Archive->Damage().Any())
            throw Exception("Cannot change the damaged archive \"" + FileName + "\". " +
                            ArchiveDamageText(Archive->Damage()));
    }
};

std::vector<TFileToAdd> FilesToAdd(const TArguments& Files) {
    std::vector<TFileToAdd> Added;
    Added.reserve(Files.size());
    for (const std::string& File : Files)
        Added.push_back({File, EntryNameOfFile(File)});
    return Added;
}

// All files in one add: one add per file would set up and check its staging once for
// every file, and look its name up in a list that grows with each.
void AddFiles(THMM3CustomArchive& Archive, const TArguments& Files) {
    AddEntriesFromFiles(Archive, FilesToAdd(Files), CommandJob());
}

int Create(const TArguments& Args) {
    const std::string& Target = Args[0];
    struct stat St {};
    if (::lstat(Target.c_str(), &St) == 0)
        throw Exception("Cannot create \"" + Target + "\": the file exists.");
    CatchTerminationRequests();
    // A new archive has no entries to keep: it is written straight from the files, with no
    // workspace beside it that would hold a copy of each first.
    auto Archive = ArchiveFor(Target);
    TProgressLine Line("create");
    ShowArchiveProgress(CommandJob(), Line);
    CreateArchiveFromFiles(*Archive, Target, FilesToAdd(TArguments(Args.begin() + 1, Args.end())),
                           CommandJob());
    return kExitOk;
}

// Loads the archive FileName with the progress line of Command, lets Change edit it and
// saves it over the file. Change returns false to leave the file as it is: the command
// then fails (Change has named why on standard error).
int EditArchive(const char* Command, const std::string& FileName,
                const std::function<bool(THMM3CustomArchive&)>& Change) {
    CatchTerminationRequests(); // before the workspace exists
    TEditedArchive Edit(FileName);
    TProgressLine Line(Command);
    ShowArchiveProgress(CommandJob(), Line);
    Edit.Load(FileName);
    if (!Change(*Edit.Archive))
        return kExitFailed;
    Edit.Archive->SaveToFile(FileName, CommandJob());
    return kExitOk;
}

int Add(const TArguments& Args) {
    return EditArchive("add", Args[0], [&](THMM3CustomArchive& Archive) {
        AddFiles(Archive, TArguments(Args.begin() + 1, Args.end()));
        return true;
    });
}

int Delete(const TArguments& Args) {
    return EditArchive("delete", Args[0], [&](THMM3CustomArchive& Archive) {
        bool Unmatched = false;
        const std::vector<bool> Chosen =
            EntriesMatching(Archive, TArguments(Args.begin() + 1, Args.end()), Unmatched);
        if (Unmatched)
            return false; // named on stderr; the archive stays as it is
        std::vector<THMM3ArchiveEntry*> Doomed;
        for (int i = 0; i < Archive.Count(); ++i)
            if (Chosen[static_cast<size_t>(i)])
                Doomed.push_back(Archive.GetEntry(i));
        DeleteEntries(Archive, Doomed);
        return true;
    });
}

int Rename(const TArguments& Args) {
    return EditArchive("rename", Args[0], [&](THMM3CustomArchive& Archive) {
        THMM3ArchiveEntry* Entry = FindEntry(Archive, Args[1]);
        if (Entry == nullptr)
            throw Exception("Cannot rename \"" + Args[1] + "\": \"" + Args[0] +
                            "\" holds no entry of that name.");
        RenameEntry(Archive, *Entry, Args[2]);
        return true;
    });
}

int Merge(const TArguments& Args) {
    return EditArchive("merge", Args[0], [&](THMM3CustomArchive& Archive) {
        for (auto Source = Args.begin() + 1; Source != Args.end(); ++Source)
            MergeArchive(Archive, *Source);
        return true;
    });
}

int Extract(const TArguments& Args) {
    auto Archive = ArchiveFor(Args[0]);
    Archive->ReadDirectoryFromFile(Args[0]);
    bool Unmatched = false;
    const std::vector<bool> Chosen =
        EntriesMatching(*Archive, TArguments(Args.begin() + 2, Args.end()), Unmatched);
    CatchTerminationRequests(); // a request removes what the extract wrote
    TProgressLine Line("extract");
    ShowArchiveProgress(CommandJob(), Line);
    // The unpack reads the directory again, into the same order, and asks about the
    // entries in list order: each is found by its position.
    int Next = 0;
    auto IsWanted = [&](const THMM3ArchiveEntry& Entry) {
        while (Next < Archive->Count() && Archive->GetEntry(Next) != &Entry)
            ++Next;
        return Next < Archive->Count() && Chosen[static_cast<size_t>(Next)];
    };
    try {
        Archive->UnpackToFolder(Args[0], Args[1], IsWanted, CommandJob());
    } catch (...) {
        Line.Finish();
        WarnAboutDamage(Args[0], *Archive);
        WarnAboutUnsafeNames(*Archive, Chosen);
        throw;
    }
    Line.Complete();
    WarnAboutDamage(Args[0], *Archive);
    WarnAboutUnsafeNames(*Archive, Chosen);
    return Unmatched ? kExitFailed : kExitOk;
}

const TCommand kCommands[] = {
    {"create", "ARCHIVE [FILE...]", 1, INT_MAX, Create},
    {"add", "ARCHIVE FILE...", 2, INT_MAX, Add},
    {"delete", "ARCHIVE PATTERN...", 2, INT_MAX, Delete},
    {"rename", "ARCHIVE OLD NEW", 3, 3, Rename},
    {"extract", "ARCHIVE DIR PATTERN...", 3, INT_MAX, Extract},
    {"merge", "TARGET SOURCE...", 2, INT_MAX, Merge},
};

} // namespace

void WritePatchArchive(const std::string& Out, const std::string& Source,
                       const std::unordered_set<int>& Wanted) {
    TEditFolder Folder(Out);
    const auto Patch = PatchArchive(Out, Source, TMergeChoice::Only(Wanted),
                                    Folder.Path()); // goes before its folder
    TProgressLine Line("patch");
    ShowArchiveProgress(CommandJob(), Line);
    Patch->SaveToFile(Out, CommandJob());
}

std::span<const TCommand> EditCommands() {
    return kCommands;
}

} // namespace varnholt::cli

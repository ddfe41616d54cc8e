#include "StagedFiles.h"

#include "model/shared/EntryFile.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Streams.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace varnholt {

namespace {

// How much is written between two looks at the cancel token.
constexpr int64_t kPieceBytes = 4 << 20;

// Writes Count bytes into To, made anew, a piece at a time through Piece(Writer, At, Size);
// To is removed when a piece fails or the job stops.
template <class TPiece>
void WriteInPieces(int64_t Count, const std::string& To, TJob& Job, TPiece Piece) {
    TEntryFileWriter Writer(To, true);
    try {
        for (int64_t Done = 0; Done < Count;) {
            Job.CheckCancelled();
            const int64_t Size = std::min(kPieceBytes, Count - Done);
            Piece(Writer, Done, Size);
            Done += Size;
            Job.AddBytes(Size);
        }
        Writer.Finish(Count);
    } catch (...) {
        Writer.Discard();
        DeleteFile(To); // a writer that could not even open leaves nothing to discard
        throw;
    }
}

} // namespace

void CopyFileInSteps(const std::string& From, const std::string& To, TJob& Job) {
    TFileStream Source(From, TFileMode::fmOpenReadShareDenyWrite);
    CopyStreamInSteps(Source, 0, Source.Size(), To, Job);
}

void CopyStreamInSteps(TStream& From, int64_t Pos, int64_t Count, const std::string& To,
                       TJob& Job) {
    std::vector<uint8_t> Scratch;
    WriteInPieces(Count, To, Job, [&](TEntryFileWriter& Writer, int64_t At, int64_t Size) {
        Writer.CopyFrom(From, Pos + At, Size, At, Scratch);
    });
}

void WriteFileInSteps(const uint8_t* Data, int64_t Count, const std::string& To, TJob& Job) {
    WriteInPieces(Count, To, Job, [&](TEntryFileWriter& Writer, int64_t At, int64_t Size) {
        Writer.WriteAt(At, Data + At, Size);
    });
}

std::string NewFileBeside(const std::string& Target) {
    // Created with O_EXCL under names tried in turn rather than by mkstemp, whose file is
    // its owner's only: the system gives it the mode of any new file, without the process
    // mask being read (and set back) while other threads create files.
    static std::atomic<uint32_t> Counter{0};
    const std::string Stem = ExtractFilePath(Target) + "." + ExtractFileName(Target) + ".part-" +
                             std::to_string(::getpid()) + "-";
    for (;;) {
        const std::string Name = Stem + std::to_string(Counter.fetch_add(1));
        const int Handle = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Handle >= 0) {
            ::close(Handle);
            return Name;
        }
        if (errno != EEXIST)
            throw EFCreateError(CannotCreateFileMessage(Target, SystemErrorText(errno)));
    }
}

void MoveFile(const std::string& From, const std::string& To) {
    if (::rename(From.c_str(), To.c_str()) != 0)
        throw EFCreateError(CannotCreateFileMessage(To, SystemErrorText(errno)));
}

TStagedFiles::~TStagedFiles() {
    for (size_t i = FMoved; i < FItems.size(); ++i)
        DeleteFile(FItems[i].Staged);
}

std::string TStagedFiles::Stage(const std::string& Target) {
    FItems.push_back({NewFileBeside(Target), Target});
    return FItems.back().Staged;
}

void TStagedFiles::MoveIntoPlace() {
    // Renaming onto a folder fails: found first, it cannot leave some targets replaced.
    for (const TItem& Item : FItems)
        if (DirectoryExists(Item.Target) && !IsSymbolicLink(Item.Target))
            throw EFCreateError(CannotCreateFileMessage(Item.Target, SystemErrorText(EISDIR)));
    for (; FMoved < FItems.size(); ++FMoved)
        MoveFile(FItems[FMoved].Staged, FItems[FMoved].Target);
}

TStagingFolder::TStagingFolder(std::string Path) : FPath(std::move(Path)) {
    DeleteDirectory(FPath);
    if (!ForceDirectories(FPath))
        throw EFCreateError(CannotCreateFileMessage(FPath, SystemErrorText(errno)));
}

TStagingFolder::~TStagingFolder() {
    DeleteDirectory(FPath);
}

TMadeFolder::TMadeFolder(const std::string& Folder) {
    for (std::string Path = ExcludeTrailingSlash(Folder);
         !Path.empty() && Path != "/" && !DirectoryExists(Path);
         Path = ExcludeTrailingSlash(ExtractFilePath(Path)))
        FMade.push_back(Path);
    if (!ForceDirectories(Folder)) {
        const int Error = errno;
        RemoveMade();
        throw EFCreateError(CannotCreateFileMessage(Folder, SystemErrorText(Error)));
    }
}

TMadeFolder::~TMadeFolder() {
    RemoveMade();
}

void TMadeFolder::RemoveMade() {
    for (const std::string& Path : FMade)
        RemoveDir(Path);
    FMade.clear();
}

} // namespace varnholt

/*
 * Tracks two ends besides the open stream: where the next Append goes, and how far bytes were
 * really written. The gap between them is a hole that Finish turns into file length. Once the
 * stream is gone, after a failed creation, a discard or Finish, later calls write nothing, so
 * callers need not test for it.
 */
#include "EntryFile.h"

#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace varnholt {

TEntryFileWriter::TEntryFileWriter(const std::string& Path, bool ReportFailures)
    : FPath(Path), FReportFailures(ReportFailures) {
    try {
        FFile = std::make_unique<TFileStream>(Path, TFileMode::fmCreateFresh);
    } catch (const Exception&) {
        if (FReportFailures)
            throw;
    }
}

void TEntryFileWriter::Failed(int64_t Wanted, int64_t Done) {
    if (Done == Wanted)
        return;
    if (FReportFailures)
        throw EWriteError(kStreamWriteErrorText);
    // Unreported, but never a cut-off file that a rebuild would take for the entry: the
    // entry gets no file, and the rebuild stops at it.
    Discard();
}

TEntryFileWriter::~TEntryFileWriter() = default;

void TEntryFileWriter::WriteAt(int64_t Position, const uint8_t* Data, int64_t Count) {
    if (!FFile || Count <= 0)
        return;
    Failed(Count, FFile->WriteAt(Position, Data, Count));
    // After an unreported failure the ends still move, but FFile is gone, so no later call reaches
    // a file through them.
    FWrittenEnd = std::max(FWrittenEnd, Position + Count);
    FEnd = std::max(FEnd, Position + Count);
}

void TEntryFileWriter::Append(const uint8_t* Data, int64_t Count) {
    // Runs of zeros (inflated padding, or a hostile "bomb") are left as a hole.
    if (Count > 0 && std::all_of(Data, Data + Count, [](uint8_t B) { return B == 0; })) {
        // Only the append position moves: 10 data bytes and then 90 zeros give FEnd 100 and
        // FWrittenEnd 10, and Finish(100) sets the length.
        FEnd += Count;
        return;
    }
    WriteAt(FEnd, Data, Count);
}

void TEntryFileWriter::CopyFrom(TStream& From, int64_t FromPos, int64_t Count, int64_t At,
                                std::vector<uint8_t>& Scratch) {
    if (!FFile || Count <= 0)
        return;
    const int64_t Copied = CopyBetweenStreams(From, FromPos, *FFile, At, Count, Scratch);
    Failed(Count, Copied);
    FWrittenEnd = std::max(FWrittenEnd, At + Copied);
    FEnd = std::max(FEnd, At + Copied);
}

void TEntryFileWriter::Finish(int64_t Size, TFileIdentity* Written) {
    if (Written != nullptr)
        *Written = {};
    if (!FFile)
        return;
    try {
        // Compared with FWrittenEnd because trailing zeros move FEnd alone. A smaller Size does
        // not shorten the file.
        if (Size > FWrittenEnd)
            FFile->SetSize(Size);
    } catch (const Exception&) {
        if (FReportFailures)
            throw;
        Discard();
        return;
    }
    // Needs the open handle, and comes after the last change of size.
    if (Written != nullptr)
        *Written = FileIdentityOfHandle(FFile->Handle());
    FFile.reset();
}

void TEntryFileWriter::Discard() {
    // After Finish there is no stream either, so a late Discard leaves the finished file in place.
    if (!FFile)
        return;
    FFile.reset();
    DeleteFile(FPath);
}

} // namespace varnholt

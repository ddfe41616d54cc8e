// Writes one unpacked entry into its file. Failures to create or write a workspace file are
// not reported: the entry then has no file (never a part of one), which shows when the
// archive is rebuilt. A writer that reports them raises EFCreateError or EWriteError
// instead. The file is extended with zeros to the entry's size without writing them, so
// hostile sizes cost no disk space.
#pragma once

#include "platform/FileIdentity.h"
#include "platform/Streams.h"

#include <memory>
#include <string>
#include <vector>

namespace varnholt {

class TEntryFileWriter {
public:
    // Creates Path anew; a symbolic link of that name is replaced by a plain file.
    explicit TEntryFileWriter(const std::string& Path, bool ReportFailures = false);
    ~TEntryFileWriter();

    void WriteAt(int64_t Position, const uint8_t* Data, int64_t Count);
    void Append(const uint8_t* Data, int64_t Count);
    // Copies Count bytes from position FromPos of From to position At.
    void CopyFrom(TStream& From, int64_t FromPos, int64_t Count, int64_t At,
                  std::vector<uint8_t>& Scratch);
    // Makes the file at least Size bytes long and closes it. Written, when given, receives
    // the identity of the file as it was closed (none when the file was left out).
    void Finish(int64_t Size, TFileIdentity* Written = nullptr);
    // Removes the file (an entry that failed half-way gets none).
    void Discard();

private:
    void Failed(int64_t Wanted, int64_t Done);

    std::string FPath;
    bool FReportFailures;
    std::unique_ptr<TFileStream> FFile;
    int64_t FEnd = 0;        // where the next Append goes
    int64_t FWrittenEnd = 0; // the end of what was written to the file
};

} // namespace varnholt

#include "EntryExtract.h"

#include "model/ArchiveEditing.h"
#include "model/EntryFile.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt {

namespace {

// A new, empty file beside Target, under a name of its own, with the mode a file created
// anew gets; returns its name.
std::string NewFileBeside(const std::string& Target) {
    std::string Name = ExtractFilePath(Target) + "." + ExtractFileName(Target) + ".part-XXXXXX";
    const int Handle = ::mkstemp(Name.data());
    if (Handle < 0)
        throw EFCreateError(CannotCreateFileMessage(Target, SystemErrorText(errno)));
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    (void)::fchmod(Handle, 0666 & ~Mask); // mkstemp makes it readable by its owner only
    ::close(Handle);
    return Name;
}

} // namespace

std::string ExtractedFileOf(const THMM3ArchiveEntry& Entry, const std::string& Folder) {
    const std::string Name = Entry.NameText();
    if (!IsPlainFileName(Name))
        throw EEntryNameError("The entry \"" + Name +
                              "\" is not a plain file name; it was not extracted.");
    return IncludeTrailingSlash(Folder) + Name;
}

void ExtractEntry(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry,
                  const std::string& Folder) {
    const std::string Target = ExtractedFileOf(Entry, Folder);
    TFileStream From(Archive.WorkspaceFileOf(Entry), TFileMode::fmOpenReadShareDenyWrite);
    const std::string Copy = NewFileBeside(Target);
    try {
        std::vector<uint8_t> Scratch;
        TEntryFileWriter To(Copy, true);
        const int64_t Size = From.Size();
        To.CopyFrom(From, 0, Size, 0, Scratch);
        To.Finish(Size);
        // Renaming replaces a symbolic link of the target's name, not what it points to.
        if (::rename(Copy.c_str(), Target.c_str()) != 0)
            throw EFCreateError(CannotCreateFileMessage(Target, SystemErrorText(errno)));
    } catch (...) {
        DeleteFile(Copy);
        throw;
    }
}

} // namespace varnholt

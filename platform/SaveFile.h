// A file stream that replaces its target only when the new content is complete.
// Writing goes to a temporary file in the target's folder (unnamed where the file system
// allows, so a process killed while writing leaves nothing behind); Commit flushes it to
// the disk, gives it the target's mode, owner and group, renames it over the target and
// flushes the folder, so that a power cut after the save finds the old file or the new one.
// Destroying an uncommitted stream removes the temporary file, so a failed save leaves the
// previous file exactly as it was. Temporaries that a killed process left under a name are
// removed by the next save of the same target.
//
// Where the folder refuses a new file but the target may be written, or where the target
// has other names (hard links) that must keep seeing it, the temporary goes to the system's
// temporary folder instead, and Commit copies the complete content into the target itself:
// nothing in the target changes before the new content is whole.
#pragma once

#include "Streams.h"

#include <functional>
#include <string>

namespace varnholt {

class TSaveFileStream : public TFileStream {
public:
    // Raises EFCreateError "Cannot create file "<Target>". <reason>" when the target
    // cannot be written (folder missing, target read-only or in use, or a new target in a
    // folder that cannot be written).
    explicit TSaveFileStream(const std::string& Target);
    ~TSaveFileStream() override;

    // Makes the written content the target's, on the disk. Raises EWriteError when the
    // data could not be completed or flushed, EFCreateError when the target could not be
    // replaced. LastCheck, when given, is called before the content is flushed (which may
    // take long), and again once it is on the disk, just before the target changes: its
    // exception (a cancel) leaves the target as it was.
    void Commit(const std::function<void()>& LastCheck = {});

    // Prefix shared by every temporary file made for Target (for clean-up of stale ones).
    static std::string TemporaryPrefix(const std::string& Target);

    // Starts writing the copied bytes to the disk without waiting for it: Commit's flush
    // then waits only for what came last (an archive's unchanged entries, copied by the
    // kernel, are most of it), where it would wait for the whole file.
    void WrittenByCopy(int64_t Position, int64_t Count) override;

private:
    struct TPrepared {
        std::string Target;
        std::string Temporary;
        int TemporaryHandle = -1;
        int TargetLock = -1;
        int TargetWrite = -1; // open for writing when the target is written in place
    };
    static TPrepared Prepare(const std::string& Target);
    // Opens the target for writing and the temporary outside its folder.
    static void PrepareInPlace(const std::string& Shown, TPrepared& P);
    explicit TSaveFileStream(TPrepared Prepared);
    void CommitByRename(const std::function<void()>& LastCheck);
    void CommitInPlace(const std::function<void()>& LastCheck);

    std::string FTarget; // the file that Commit replaces (symbolic links resolved)
    int FTargetLock = -1;
    int FTargetWrite = -1;
    bool FCommitted = false;
};

} // namespace varnholt

// Work that must leave things as they were when it is cancelled or fails writes its files
// under names of their own first and moves them into place only at its end, in one go
// that is not cancelled: until then every target holds what it held before, and what the
// work wrote goes with it.
#pragma once

#include "model/shared/Job.h"
#include "platform/Streams.h"

#include <string>
#include <vector>

namespace varnholt {

// Copies the file From into To, made anew (a symbolic link of that name is replaced), a
// few megabytes at a time, adding the bytes to Job and stopping once it is cancelled.
// To is removed when the copy fails or stops. Raises EFOpenError for a From that cannot
// be opened, EFCreateError or EWriteError for a To that cannot be written.
void CopyFileInSteps(const std::string& From, const std::string& To, TJob& Job);

// Copies Count bytes of From from position Pos into To, made anew, as CopyFileInSteps does.
void CopyStreamInSteps(TStream& From, int64_t Pos, int64_t Count, const std::string& To, TJob& Job);

// Writes Count bytes of Data into To, made anew, as CopyFileInSteps writes a copy.
void WriteFileInSteps(const uint8_t* Data, int64_t Count, const std::string& To, TJob& Job);

// A new, empty file beside Target, under a name of its own, with the mode a file created
// anew gets; returns its name. Raises EFCreateError naming Target.
std::string NewFileBeside(const std::string& Target);

// Renames From to To, replacing To (a symbolic link of that name, not what it points to).
// Raises EFCreateError naming To.
void MoveFile(const std::string& From, const std::string& To);

// Files written beside their targets and moved into place together at the end. The files
// not moved into place are removed when it goes.
class TStagedFiles {
public:
    TStagedFiles() = default;
    TStagedFiles(const TStagedFiles&) = delete;
    TStagedFiles& operator=(const TStagedFiles&) = delete;
    ~TStagedFiles();

    // Reserves a file beside Target (NewFileBeside) for the work to write; returns its name.
    std::string Stage(const std::string& Target);
    // Moves every staged file onto its target, in the order staged. A target that is a
    // folder is refused before any file moves.
    void MoveIntoPlace();

private:
    struct TItem {
        std::string Staged;
        std::string Target;
    };
    std::vector<TItem> FItems;
    size_t FMoved = 0;
};

// A folder of the work's own, made empty when it starts and removed with what it holds
// when it goes.
class TStagingFolder {
public:
    // Path ends in "/". Raises EFCreateError when it cannot be made.
    explicit TStagingFolder(std::string Path);
    TStagingFolder(const TStagingFolder&) = delete;
    TStagingFolder& operator=(const TStagingFolder&) = delete;
    ~TStagingFolder();
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// The folder a job writes into, made with its missing parents; the folders it made are
// removed again when it goes (when they are empty) unless Keep was called.
class TMadeFolder {
public:
    // Raises EFCreateError when the folder cannot be made.
    explicit TMadeFolder(const std::string& Folder);
    TMadeFolder(const TMadeFolder&) = delete;
    TMadeFolder& operator=(const TMadeFolder&) = delete;
    ~TMadeFolder();
    void Keep() { FMade.clear(); }

private:
    void RemoveMade();
    std::vector<std::string> FMade; // innermost first
};

} // namespace varnholt

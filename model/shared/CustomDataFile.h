// The base of the single-file data objects: objects that hold the whole content of one
// file in memory, are filled from a file or a stream as a whole and written back as a whole.
#pragma once

#include "platform/Streams.h"

#include <string>

namespace varnholt {

class THHM3CustomDataFile {
public:
    THHM3CustomDataFile() = default;
    THHM3CustomDataFile(const THHM3CustomDataFile&) = delete;
    THHM3CustomDataFile& operator=(const THHM3CustomDataFile&) = delete;
    // Calls Reset. A derived class that overrides Reset calls it from its own destructor,
    // since the base's destructor reaches only the base's Reset.
    virtual ~THHM3CustomDataFile();

    // Discards the content. Does nothing in the base.
    virtual void Reset() {}
    // Opens the file for reading (others may read, none may write) and hands it to
    // LoadFromStream. Raises EFOpenError when the file cannot be opened.
    virtual void LoadFromFile(const std::string& FileName);
    virtual void LoadFromStream(TStream& Stream);
    // Writes the content through SaveToStream into a temporary file beside FileName and
    // puts it in place only once it is complete: a failed save leaves the old file as it
    // was. Raises EFCreateError when the file cannot be created, EWriteError when writing fails.
    virtual void SaveToFile(const std::string& FileName);
    virtual void SaveToStream(TStream& Stream);
};

} // namespace varnholt

// Exceptions raised by the platform layer and the file model. Each carries the
// message text the user sees; callers show what() as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace varnholt {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be opened for reading.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A file could not be created or truncated for writing.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// Writing to a stream failed (disk full, I/O error).
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// Reading from a stream failed.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// An index outside an ordered list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// The system's text for an errno value, e.g. "No such file or directory".
std::string SystemErrorText(int errorNumber);

// Text used when another process holds a file in a conflicting mode.
inline constexpr const char* kSharingViolationText = "The file is being used by another process.";

// Text used for a name that cannot be a file name inside a folder.
inline constexpr const char* kInvalidNameText = "The file name is not valid.";

// "Cannot open file "<path>". <reason>"
std::string CannotOpenFileMessage(const std::string& path, const std::string& reason);
// "Cannot create file "<path>". <reason>"
std::string CannotCreateFileMessage(const std::string& path, const std::string& reason);

inline constexpr const char* kStreamWriteErrorText = "Stream write error";
inline constexpr const char* kStreamReadErrorText = "Stream read error";
inline constexpr const char* kOutOfMemoryText = "Out of memory";
inline constexpr const char* kMemoryStreamExpandText =
    "Out of memory while expanding memory stream";

// "List index out of bounds (<index>)"
std::string ListIndexErrorMessage(long long index);

} // namespace varnholt

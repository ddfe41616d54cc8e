// The parts of a path: its folder, its file name, its extension. Paths are raw bytes with
// "/" between folders; nothing here touches the disk.
#pragma once

#include <string>

namespace varnholt {

// The file-name part of Path: the text after the last "/".
std::string ExtractFileName(const std::string& Path);
// The folder part of Path with its trailing "/": the text up to and including the last "/";
// empty when there is none.
std::string ExtractFilePath(const std::string& Path);
// The extension of Path without its leading dot: the text after the last "." that comes
// after the last "/"; empty when there is none.
std::string ExtractExtensionWithoutDot(const std::string& Path);

// Folder with a "/" appended when it lacks one (an empty folder stays empty).
std::string IncludeTrailingSlash(const std::string& Folder);

// Folder without its trailing "/"s; the root "/" stays.
std::string ExcludeTrailingSlash(const std::string& Folder);

// Text with its extension changed: from the last "." after the last "/" on, or appended.
std::string ChangeFileExt(const std::string& Text, const std::string& Extension);

// True when Name can only name a file directly inside a folder: not empty, not "." or
// "..", and without "/" or "\". Entry names are outside input; others get no file.
bool IsPlainFileName(const std::string& Name);

} // namespace varnholt

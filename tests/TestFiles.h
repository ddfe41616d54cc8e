// Test fixtures: a scratch folder per test and small byte builders for archive images.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varnholt::test {

using TBytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    // The folder with a trailing "/".
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + Name; }
    // Writes Bytes as the file Name in the folder; returns its full name.
    std::string Write(const std::string& Name, const TBytes& Bytes) const;

private:
    std::string FPath;
};

TBytes ReadFileBytes(const std::string& Path);
void WriteFileBytes(const std::string& Path, const TBytes& Bytes);
bool PathExists(const std::string& Path);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderNames(const std::string& Folder);
// Everything under Folder by its path from there: each file with its content, each folder
// as its path and "/" with none. Compared before and after, it shows any change.
std::map<std::string, TBytes> FolderContents(const std::string& Folder);

// Little-endian builders.
void PutInt32(TBytes& Bytes, int32_t Value);
void PutBytes(TBytes& Bytes, const std::string& Text);
// Text padded with NULs (or cut) to Width bytes.
void PutField(TBytes& Bytes, const std::string& Text, size_t Width);
int32_t Int32At(const TBytes& Bytes, size_t Pos);
TBytes BytesOf(const std::string& Text);

// zlib at the default level, in one call, for comparison with the archive writer.
TBytes Deflate(const TBytes& Data, int Level = 6);
TBytes Inflate(const TBytes& Packed, size_t Size);

} // namespace varnholt::test

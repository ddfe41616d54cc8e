#include "TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <zlib.h>

#include "model/shared/FileRoutines.h"

namespace varnholt::test {

TScratchFolder::TScratchFolder() {
    const char* Base = std::getenv("TMPDIR");
    std::string Template = std::string(Base && *Base ? Base : "/tmp") + "/varnholt-test-XXXXXX";
    if (::mkdtemp(Template.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    FPath = Template + "/";
}

TScratchFolder::~TScratchFolder() {
    DeleteDirectory(FPath);
}

std::string TScratchFolder::Write(const std::string& Name, const TBytes& Bytes) const {
    const std::string Path = FPath + Name;
    WriteFileBytes(Path, Bytes);
    return Path;
}

TBytes ReadFileBytes(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + Path);
    return TBytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& Path, const TBytes& Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Bytes.data()),
              static_cast<std::streamsize>(Bytes.size()));
    if (!Out)
        throw std::runtime_error("cannot write " + Path);
}

bool PathExists(const std::string& Path) {
    struct stat St {};
    return ::lstat(Path.c_str(), &St) == 0;
}

std::vector<std::string> FolderNames(const std::string& Folder) {
    std::vector<std::string> Names;
    if (DIR* Dir = ::opendir(Folder.c_str())) {
        while (const dirent* Item = ::readdir(Dir)) {
            const std::string Name = Item->d_name;
            if (Name != "." && Name != "..")
                Names.push_back(Name);
        }
        ::closedir(Dir);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

namespace {
void AddContents(const std::string& Folder, const std::string& Prefix,
                 std::map<std::string, TBytes>& Contents) {
    for (const std::string& Name : FolderNames(Folder + Prefix)) {
        const std::string Path = Folder + Prefix + Name;
        struct stat St {};
        if (::lstat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
            Contents[Prefix + Name + "/"] = {};
            AddContents(Folder, Prefix + Name + "/", Contents);
        } else {
            Contents[Prefix + Name] = ReadFileBytes(Path);
        }
    }
}
} // namespace

std::map<std::string, TBytes> FolderContents(const std::string& Folder) {
    std::map<std::string, TBytes> Contents;
    AddContents(Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/", "", Contents);
    return Contents;
}

void PutInt32(TBytes& Bytes, int32_t Value) {
    const auto U = static_cast<uint32_t>(Value);
    for (int i = 0; i < 4; ++i)
        Bytes.push_back(static_cast<uint8_t>(U >> (8 * i)));
}

void PutBytes(TBytes& Bytes, const std::string& Text) {
    Bytes.insert(Bytes.end(), Text.begin(), Text.end());
}

void PutField(TBytes& Bytes, const std::string& Text, size_t Width) {
    for (size_t i = 0; i < Width; ++i)
        Bytes.push_back(i < Text.size() ? static_cast<uint8_t>(Text[i]) : 0);
}

int32_t Int32At(const TBytes& Bytes, size_t Pos) {
    uint32_t U = 0;
    for (int i = 3; i >= 0; --i)
        U = U << 8 | Bytes.at(Pos + static_cast<size_t>(i));
    return static_cast<int32_t>(U);
}

TBytes BytesOf(const std::string& Text) {
    return TBytes(Text.begin(), Text.end());
}

TBytes Deflate(const TBytes& Data, int Level) {
    uLongf Length = compressBound(static_cast<uLong>(Data.size()));
    TBytes Out(Length);
    if (compress2(Out.data(), &Length, Data.data(), static_cast<uLong>(Data.size()), Level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    Out.resize(Length);
    return Out;
}

TBytes Inflate(const TBytes& Packed, size_t Size) {
    TBytes Out(Size);
    uLongf Length = static_cast<uLongf>(Size);
    if (uncompress(Out.data(), &Length, Packed.data(), static_cast<uLong>(Packed.size())) != Z_OK)
        throw std::runtime_error("uncompress failed");
    Out.resize(Length);
    return Out;
}

} // namespace varnholt::test

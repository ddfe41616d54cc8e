#include "FileRoutines.h"

#include "platform/FileSystem.h"

#include <vector>

namespace varnholt {

bool DeleteDirectory(const std::string& Folder) {
    std::string Path = Folder;
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    if (Path.empty())
        return true;
    if (IsSymbolicLink(Path)) {
        DeleteFile(Path);
        return true;
    }
    MakeWritable(Path); // so that its items can be listed and removed
    std::vector<TSearchRec> Items;
    ForEachItem(Path, [&](const TSearchRec& Item) { Items.push_back(Item); });
    const std::string Prefix = Path == "/" ? Path : Path + "/";
    for (const TSearchRec& Item : Items) {
        if (Item.IsDirectory) {
            if (Item.Name.empty() || Item.Name == "." || Item.Name == "..")
                continue;
            DeleteDirectory(Prefix + Item.Name);
        } else {
            DeleteFile(Prefix + Item.Name);
        }
    }
    RemoveDir(Path);
    return true;
}

void WriteLenString(TStream& Stream, const std::string& Text) {
    Stream.WriteInt32(static_cast<int32_t>(Text.size()));
    if (!Text.empty())
        Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

void NulToDot(char* Name, int N) {
    for (int i = 0; i < N; ++i)
        if (Name[i] == '\0') {
            Name[i] = '.';
            return;
        }
}

void DotToNul(char* Name, int N) {
    for (int i = 0; i < N; ++i)
        if (Name[i] == '.') {
            Name[i] = '\0';
            return;
        }
}

void TrimAfterExtension(char* Name, int N) {
    for (int i = 0; i < N; ++i)
        if (Name[i] == '.') {
            for (int j = i + 4; j < N; ++j)
                Name[j] = '\0';
            return;
        }
}

bool IsPlainFileName(const std::string& Name) {
    return !Name.empty() && Name != "." && Name != ".." &&
           Name.find_first_of("/\\") == std::string::npos;
}

std::string IncludeTrailingSlash(const std::string& Folder) {
    return Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
}

std::string ChangeFileExt(const std::string& Text, const std::string& Extension) {
    const auto Dot = Text.rfind('.');
    const auto Slash = Text.rfind('/');
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return Text + Extension;
    return Text.substr(0, Dot) + Extension;
}

} // namespace varnholt

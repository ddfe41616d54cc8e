#include "Paths.h"

namespace varnholt {

std::string ExtractFileName(const std::string& Path) {
    const auto Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string ExtractFilePath(const std::string& Path) {
    const auto Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string ExtractExtensionWithoutDot(const std::string& Path) {
    const std::string Name = ExtractFileName(Path);
    const auto Dot = Name.rfind('.');
    return Dot == std::string::npos ? std::string() : Name.substr(Dot + 1);
}

std::string IncludeTrailingSlash(const std::string& Folder) {
    return Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
}

std::string ExcludeTrailingSlash(const std::string& Folder) {
    std::string Trimmed = Folder;
    while (Trimmed.size() > 1 && Trimmed.back() == '/')
        Trimmed.pop_back();
    return Trimmed;
}

std::string ChangeFileExt(const std::string& Text, const std::string& Extension) {
    const auto Dot = Text.rfind('.');
    const auto Slash = Text.rfind('/');
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return Text + Extension;
    return Text.substr(0, Dot) + Extension;
}

bool IsPlainFileName(const std::string& Name) {
    return !Name.empty() && Name != "." && Name != ".." &&
           Name.find_first_of("/\\") == std::string::npos;
}

} // namespace varnholt

#include "FileSystem.h"

#include "Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace varnholt {

bool FileExists(const std::string& Path) {
    struct stat St {};
    return !Path.empty() && ::stat(Path.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const std::string& Path) {
    struct stat St {};
    return !Path.empty() && ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool IsSymbolicLink(const std::string& Path) {
    struct stat St {};
    return ::lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

bool ForceDirectories(const std::string& Path) {
    if (Path.empty())
        return false;
    const std::string Trimmed = ExcludeTrailingSlash(Path);
    if (DirectoryExists(Trimmed))
        return true;
    const auto Slash = Trimmed.rfind('/');
    if (Slash != std::string::npos && Slash > 0)
        ForceDirectories(Trimmed.substr(0, Slash));
    return ::mkdir(Trimmed.c_str(), 0777) == 0 || DirectoryExists(Trimmed);
}

bool DeleteFile(const std::string& Path) {
    return ::unlink(Path.c_str()) == 0;
}

bool RemoveDir(const std::string& Path) {
    return ::rmdir(Path.c_str()) == 0;
}

bool ForEachItem(const std::string& Folder, const std::function<void(const TSearchRec&)>& Visit) {
    DIR* Dir = ::opendir(Folder.empty() ? "." : Folder.c_str());
    if (Dir == nullptr)
        return false;
    const std::string Prefix = IncludeTrailingSlash(Folder);
    while (const dirent* Item = ::readdir(Dir)) {
        TSearchRec Rec{Item->d_name, Item->d_type == DT_DIR};
        if (Item->d_type == DT_UNKNOWN) { // a file system that does not say: ask
            struct stat St {};
            Rec.IsDirectory = ::lstat((Prefix + Rec.Name).c_str(), &St) == 0 && S_ISDIR(St.st_mode);
        }
        Visit(Rec);
    }
    ::closedir(Dir);
    return true;
}

namespace {

bool Resolve(const std::string& Path, std::string& Resolved) {
    char Buffer[PATH_MAX];
    if (::realpath(Path.c_str(), Buffer) == nullptr)
        return false;
    Resolved = Buffer;
    return true;
}

} // namespace

std::string CanonicalFileName(const std::string& Path) {
    std::string Resolved;
    if (Resolve(Path, Resolved))
        return Resolved;
    const auto Slash = Path.rfind('/');
    const std::string Folder = Slash == std::string::npos ? "." : Path.substr(0, Slash + 1);
    const std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    if (Name.empty() || Name == "." || Name == ".." || !Resolve(Folder, Resolved))
        return Path;
    return Resolved + (Resolved.back() == '/' ? "" : "/") + Name;
}

bool SameFile(const std::string& A, const std::string& B) {
    if (A.empty() || B.empty())
        return false;
    if (CanonicalFileName(A) == CanonicalFileName(B))
        return true;
    struct stat StA {
    }, StB{};
    return ::stat(A.c_str(), &StA) == 0 && ::stat(B.c_str(), &StB) == 0 &&
           StA.st_dev == StB.st_dev && StA.st_ino == StB.st_ino;
}

void MakeWritable(const std::string& Path) {
    struct stat St {};
    if (::lstat(Path.c_str(), &St) != 0 || S_ISLNK(St.st_mode))
        return;
    const mode_t Wanted = S_ISDIR(St.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR;
    if ((St.st_mode & Wanted) != Wanted)
        ::chmod(Path.c_str(), (St.st_mode & 07777) | Wanted);
}

std::string UserCacheFolder() {
    const char* Cache = std::getenv("XDG_CACHE_HOME");
    if (Cache != nullptr && Cache[0] == '/')
        return Cache;
    const char* Home = std::getenv("HOME");
    if (Home == nullptr || Home[0] != '/') {
        const passwd* User = ::getpwuid(::getuid());
        Home = User != nullptr ? User->pw_dir : nullptr;
    }
    return std::string(Home != nullptr ? Home : "") + "/.cache";
}

bool DeleteDirectory(const std::string& Folder) {
    const std::string Path = ExcludeTrailingSlash(Folder);
    if (Path.empty())
        return true;
    if (IsSymbolicLink(Path)) {
        DeleteFile(Path);
        return true;
    }
    MakeWritable(Path); // so that its items can be listed and removed
    std::vector<TSearchRec> Items;
    ForEachItem(Path, [&](const TSearchRec& Item) { Items.push_back(Item); });
    const std::string Prefix = IncludeTrailingSlash(Path);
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

} // namespace varnholt

// Runs a fuzz target over saved inputs without libFuzzer: every file named on the command
// line, or every file inside a named folder. Used by the tests to replay the corpora and
// the regression cases under the sanitizers of an ordinary build.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

int RunFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    return 1;
}

int RunPath(const std::string& Path) {
    struct stat St {};
    if (::stat(Path.c_str(), &St) != 0) {
        std::fprintf(stderr, "missing: %s\n", Path.c_str());
        return -1;
    }
    if (!S_ISDIR(St.st_mode))
        return RunFile(Path);
    int Count = 0;
    if (DIR* Dir = ::opendir(Path.c_str())) {
        while (const dirent* Item = ::readdir(Dir)) {
            const std::string Name = Item->d_name;
            if (Name != "." && Name != "..")
                Count += RunPath(Path + "/" + Name);
        }
        ::closedir(Dir);
    }
    return Count;
}

} // namespace

int main(int Argc, char** Argv) {
    int Count = 0;
    for (int i = 1; i < Argc; ++i) {
        const int Ran = RunPath(Argv[i]);
        if (Ran < 0)
            return 1;
        Count += Ran;
    }
    std::printf("replayed %d inputs\n", Count);
    return 0;
}

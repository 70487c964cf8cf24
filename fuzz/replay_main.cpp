// Runs a fuzz target over files and directories given on the command line,
// for builds without libFuzzer (and to replay a crash by hand). A path that
// does not exist, or a run that replays nothing, fails: a replay that quietly
// tests nothing would hide lost regressions.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int run_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::vector<uint8_t> data;
    int c;
    while ((c = std::fgetc(f)) != EOF) data.push_back((uint8_t)c);
    std::fclose(f);
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return 1;
}

int run_path(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) return run_file(path);
    int n = 0;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') n += run_path(path + "/" + e->d_name);
        closedir(dir);
    }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    int n = 0;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return 1;
        }
        n += run_path(argv[i]);
    }
    std::printf("replayed %d inputs\n", n);
    if (n == 0) {
        std::fprintf(stderr, "replay: nothing to replay\n");
        return 1;
    }
    return 0;
}

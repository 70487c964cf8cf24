// Test support: where the shared corpus of real files lives, for every suite.
//
// The folder comes from the environment variable MIFDRIVER_CORPUS_DIR when it
// is set, otherwise from the build's setting of the same name. A clone with
// nothing beside it has no corpus: listing it then gives nothing (it never
// throws, so test discovery works), and MIFDRIVER_SKIP_WITHOUT_CORPUS() skips
// a case with one line naming the folder it looked in.
#ifndef MIFDRIVER_TESTS_CORPUS_H
#define MIFDRIVER_TESTS_CORPUS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace corpus {

inline std::string Dir() {
    const char* env = std::getenv("MIFDRIVER_CORPUS_DIR");
    return env != nullptr && env[0] != '\0' ? env : MIFDRIVER_CORPUS_DIR;
}

inline bool Present() {
    struct stat st;
    return stat(Dir().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline std::string Path(const std::string& name) {
    return Dir() + "/" + name;
}

// The names of the corpus files ending in extension (".mif", ".mid"), sorted;
// none when the folder is absent.
inline std::vector<std::string> Files(const std::string& extension) {
    std::vector<std::string> names;
    DIR* dir = opendir(Dir().c_str());
    if (dir == nullptr) return names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string SkipReason() {
    return "real-file case skipped: no corpus folder at " + Dir() + " (set MIFDRIVER_CORPUS_DIR)";
}

} // namespace corpus

#define MIFDRIVER_SKIP_WITHOUT_CORPUS()                                                            \
    do {                                                                                           \
        if (!corpus::Present()) GTEST_SKIP() << corpus::SkipReason();                              \
    } while (0)

#endif

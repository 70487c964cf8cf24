// Copy throughput: `mifkit copy` of a pair (read, then write it again), next
// to the strtod yardstick measured in the same run over the same two files.
// The copy runs as its own process, exactly as a user runs it, so its peak
// resident memory is the copy's alone.
//
//   copy_bench FILE.mif [REPETITIONS] [MIFKIT]
//
// The .MID is the .MIF path with its extension swapped. MIFKIT defaults to
// the mifkit built beside this program. The copy goes to a scratch folder
// that is removed afterwards.
#include "bench_util.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Runs the copy; its exit status, wall seconds and peak RSS in KiB.
int run_copy(const std::string& mifkit, const std::string& in, const std::string& out,
             double& seconds, long& peakKib) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execl(mifkit.c_str(), mifkit.c_str(), "copy", "-q", in.c_str(), out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    seconds = bench::seconds_since(t0);
    peakKib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: copy_bench FILE.mif [REPETITIONS] [MIFKIT]\n");
        return 2;
    }
    const std::string mif = argv[1];
    const std::string mid = bench::sibling_mid(mif);
    int reps = argc > 2 ? std::atoi(argv[2]) : 3;
    if (reps < 1) reps = 1;
    std::string mifkit = argc > 3 ? argv[3] : MIFDRIVER_MIFKIT;

    const long mifBytes = bench::file_size(mif.c_str());
    const long midBytes = bench::file_size(mid.c_str());
    if (mifBytes < 0) {
        std::perror(mif.c_str());
        return 1;
    }
    const double mb = (mifBytes + std::max(midBytes, 0L)) / 1e6;

    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("copy_bench." + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string out = (scratch / "copy.mif").string();

    double bestCopy = 1e30;
    long peak = 0;
    for (int i = 0; i < reps; i++) {
        double seconds = 0;
        long kib = 0;
        const int rc = run_copy(mifkit, mif, out, seconds, kib);
        if (rc != 0) {
            std::fprintf(stderr, "%s copy failed (status %d)\n", mifkit.c_str(), rc);
            fs::remove_all(scratch);
            return 1;
        }
        bestCopy = std::min(bestCopy, seconds);
        peak = std::max(peak, kib);
    }
    const long outBytes = bench::file_size(out.c_str()) +
                          std::max(bench::file_size((scratch / "copy.mid").string().c_str()), 0L);
    fs::remove_all(scratch);

    double sink = 0;
    long numbers = 0;
    const double bestYard = bench::pair_yardstick(mif, mid, reps, &numbers, &sink);

    const double inKib = (mifBytes + std::max(midBytes, 0L)) / 1024.0;
    std::printf("files            %.1f MB (.mif %.1f MB, .mid %.1f MB), copy %.1f MB\n", mb,
                mifBytes / 1e6, std::max(midBytes, 0L) / 1e6, outBytes / 1e6);
    std::printf("copy             %.1f MB/s (%.3f s), peak RSS %ld KiB (%.2f x the pair)\n",
                mb / bestCopy, bestCopy, peak, peak / inKib);
    std::printf("strtod yardstick %.1f MB/s (%.3f s), %ld numbers (checksum %g)\n", mb / bestYard,
                bestYard, numbers, sink);
    std::printf("ratio            %.2f\n", bestYard / bestCopy);
    return 0;
}

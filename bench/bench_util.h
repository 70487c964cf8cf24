// Helpers the benchmarks share: timing, peak resident memory, file sizes and
// the strtod yardstick that every throughput is reported next to.
#ifndef MIFDRIVER_BENCH_UTIL_H
#define MIFDRIVER_BENCH_UTIL_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

inline double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Peak resident set size in KiB so far (-1 when it cannot be read).
inline long peak_rss_kib() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

// Size of the file in bytes, -1 when it cannot be opened.
inline long file_size(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// The yardstick: read the whole file into memory, then convert every number
// in it with strtod. Returns the sum of the numbers; *numbers gets their count.
inline double yardstick(const char* path, long* numbers) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::vector<char> data;
    char block[1 << 16];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        data.insert(data.end(), block, block + n);
    std::fclose(f);
    data.push_back('\0');
    double sum = 0;
    long count = 0;
    const char* p = data.data();
    const char* end = p + data.size() - 1;
    while (p < end) {
        char c = *p;
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            char* after;
            double v = std::strtod(p, &after);
            if (after == p) {
                p++;
                continue;
            }
            sum += v;
            count++;
            p = after;
        } else {
            p++;
        }
    }
    *numbers = count;
    return sum;
}

// The .MID beside a .MIF: the extension swapped, in the case of its first
// letter; ".mid" appended when the path has no three-letter extension.
inline std::string sibling_mid(const std::string& mif) {
    std::string mid = mif;
    size_t dot = mid.find_last_of('.');
    if (dot != std::string::npos && dot + 4 == mid.size())
        mid.replace(dot, 4, mid[dot + 1] == 'M' ? ".MID" : ".mid");
    else
        mid += ".mid";
    return mid;
}

// The yardstick over a pair, reps times: the best time in seconds. The .MID
// counts only when it exists. *numbers gets the numbers of one run, *sink
// the sum of all runs.
inline double pair_yardstick(const std::string& mif, const std::string& mid, int reps,
                             long* numbers, double* sink) {
    const bool withMid = file_size(mid.c_str()) >= 0;
    double best = 1e30;
    for (int i = 0; i < reps; i++) {
        auto t0 = std::chrono::steady_clock::now();
        long n = 0, m = 0;
        *sink += yardstick(mif.c_str(), &n);
        if (withMid) *sink += yardstick(mid.c_str(), &m);
        *numbers = n + m;
        const double seconds = seconds_since(t0);
        if (seconds < best) best = seconds;
    }
    return best;
}

} // namespace bench

#endif

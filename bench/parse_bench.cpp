// Parse throughput of the MIF parser, next to a yardstick measured in the same
// run: read the whole file into memory, then convert every number in it with
// strtod. The parser reads header and all objects, building and releasing
// every record, through its fixed-size window.
//
//   parse_bench FILE.mif [REPETITIONS]
#include "bench_util.h"
#include "parser/parser.h"
#include "runtime/zev.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using bench::peak_rss_kib;
using bench::seconds_since;
using bench::yardstick;

struct parse_result {
    long objects;
    int error;
};

parse_result parse(const char* path) {
    parse_result r{0, 0};
    mif_src_t* src = mif_open(path);
    if (!src) {
        r.error = -1;
        return r;
    }
    if (mif_hdr_t* hdr = mif_read_header(src)) {
        while (mif_obj_t* obj = mif_next_object(src)) {
            r.objects++;
            mif_free_object(obj);
        }
        mif_free_header(hdr);
    }
    r.error = mif_src_error(src).code;
    mif_close(src);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: parse_bench FILE.mif [REPETITIONS]\n");
        return 2;
    }
    const char* path = argv[1];
    int reps = argc > 2 ? std::atoi(argv[2]) : 3;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::perror(path);
        return 1;
    }
    std::fseek(f, 0, SEEK_END);
    double mb = std::ftell(f) / 1e6;
    std::fclose(f);

    mif_lex_init();
    double best_parse = 1e30, best_yard = 1e30;
    parse_result pr{};
    for (int i = 0; i < reps; i++) {
        auto t0 = std::chrono::steady_clock::now();
        pr = parse(path);
        best_parse = std::min(best_parse, seconds_since(t0));
    }
    long parse_peak = peak_rss_kib();
    long numbers = 0;
    double sink = 0;
    for (int i = 0; i < reps; i++) {
        auto t0 = std::chrono::steady_clock::now();
        sink += yardstick(path, &numbers);
        best_yard = std::min(best_yard, seconds_since(t0));
    }
    std::printf("file            %.1f MB, %ld objects, parse error code %d\n", mb, pr.objects,
                pr.error);
    std::printf("parser          %.1f MB/s (%.3f s), peak RSS %ld KiB\n", mb / best_parse,
                best_parse, parse_peak);
    std::printf("strtod yardstick %.1f MB/s (%.3f s), %ld numbers (checksum %g)\n", mb / best_yard,
                best_yard, numbers, sink);
    std::printf("ratio           %.2f\n", best_yard / best_parse);
    return 0;
}

// Fuzz target: the object grammar's fast path for runs of points against the
// general path. One .MIF text is parsed both ways; every record, the lexer's
// position after each object and the error triple must agree. Odd-sized
// inputs use a small window, so numbers meet the window's edges often.
#include "parser/parser.h"
#include "record_dump.h"
#include "runtime/zev.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string parse(const uint8_t* data, size_t size, int fast) {
    mif_set_fast_path(fast);
    std::string out;
    try {
        FILE* f = std::tmpfile();
        if (!f) return "no temporary file";
        if (size) std::fwrite(data, 1, size, f);
        std::rewind(f);
        out = dump_parse(mif_open_stream(f, "fuzz.mif"), size + 1);
    } catch (const zev_stop&) {
        zev_recover();
        out += "stopped";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mif_lex_init();
    mif_lex_set_window_half(size % 2 ? 16 + (int)(size % 61) : MIF_WINDOW_HALF);
    std::string general = parse(data, size, 0);
    std::string fast = parse(data, size, 1);
    if (general != fast) {
        std::fprintf(stderr, "fast path differs\ngeneral:\n%s\nfast:\n%s\n", general.c_str(),
                     fast.c_str());
        std::abort();
    }
    return 0;
}

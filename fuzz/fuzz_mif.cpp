// Fuzz target: a .MIF text through the header grammar, then every object.
// Even-sized inputs use the normal window; odd-sized ones a small window, so
// tokens cross window boundaries often.
#include "parser/parser.h"
#include "runtime/zev.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        mif_lex_init();
        mif_lex_set_window_half(size % 2 ? 16 + (int)(size % 61) : MIF_WINDOW_HALF);
        FILE* f = std::tmpfile();
        if (!f) return 0;
        if (size) std::fwrite(data, 1, size, f);
        std::rewind(f);
        mif_src_t* src = mif_open_stream(f, "fuzz.mif");
        if (mif_hdr_t* hdr = mif_read_header(src)) {
            // Every object consumes input, so this ends; the bound only guards it.
            for (size_t n = 0; n <= size; n++) {
                mif_obj_t* obj = mif_next_object(src);
                if (!obj) break;
                mif_free_object(obj);
            }
            mif_free_header(hdr);
        }
        mif_close(src);
    } catch (const zev_stop&) {
        zev_recover();
    }
    return 0;
}

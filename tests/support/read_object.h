// Test support: one object read back through the parser.
#ifndef MIFDRIVER_TESTS_READ_OBJECT_H
#define MIFDRIVER_TESTS_READ_OBJECT_H

#include "parser/parser.h"

#include <cstdio>
#include <memory>
#include <string>

struct ObjectDeleter {
    void operator()(mif_obj_t* obj) const { mif_free_object(obj); }
};

// Reads the first object of a data section; null when none or on error.
inline std::unique_ptr<mif_obj_t, ObjectDeleter> read_object(const std::string& data) {
    mif_lex_init();
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return nullptr;
    const std::string text = "Data\n" + data;
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    mif_src_t* src = mif_open_stream(f, "roundtrip.mif");
    mif_hdr_t* hdr = mif_read_header(src);
    mif_obj_t* obj = hdr != nullptr ? mif_next_object(src) : nullptr;
    mif_free_header(hdr);
    mif_close(src);
    return std::unique_ptr<mif_obj_t, ObjectDeleter>(obj);
}

#endif

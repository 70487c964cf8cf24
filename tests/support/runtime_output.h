// Test support: what the runtime prints, captured.
#ifndef MIFDRIVER_TESTS_RUNTIME_OUTPUT_H
#define MIFDRIVER_TESTS_RUNTIME_OUTPUT_H

#include "runtime/zev.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// Collects what the runtime prints while it lives.
struct output_capture {
    char* buf = nullptr;
    size_t size = 0;
    FILE* stream;
    output_capture() : stream(open_memstream(&buf, &size)) { F_SetOutput(stream); }
    ~output_capture() {
        F_SetOutput(nullptr);
        fclose(stream);
        free(buf);
    }
    output_capture(const output_capture&) = delete;
    output_capture& operator=(const output_capture&) = delete;
    std::string text() {
        fflush(stream);
        return std::string(buf, size);
    }
};

// Runs fn, which must end in a fatal stop, and returns what the runtime printed.
inline std::string stop_output(const std::function<void()>& fn) {
    output_capture out;
    bool stopped = false;
    try {
        fn();
    } catch (const zev_stop&) {
        stopped = true;
    }
    zev_recover();
    EXPECT_TRUE(stopped);
    return out.text();
}

#endif

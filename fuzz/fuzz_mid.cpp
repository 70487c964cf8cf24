// Fuzz target: .MID row splitting. The first byte chooses the column count
// and the second the delimiter (0 stands for a header without Delimiter).
#include "parser/mid.h"
#include "runtime/zev.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int ncols = data[0] % 12;
    char delimiter = (char)data[1];
    char path[] = "/tmp/fuzz_mid_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 0;
    if (size > 2 && write(fd, data + 2, size - 2) != (ssize_t)(size - 2)) {
        close(fd);
        unlink(path);
        return 0;
    }
    close(fd);
    try {
        mid_src_t* mid = mid_open(path, data[1] ? &delimiter : nullptr, ncols);
        for (int pass = 0; pass < 2 && mid; pass++) {
            while (char** row = mid_next_row(mid)) {
                for (int k = 0; k < ncols; k++) (void)std::strlen(row[k]);
                mid_free_row(row);
            }
            mid_rewind(mid);
        }
        mid_close(mid);
    } catch (const zev_stop&) {
        zev_recover();
    }
    unlink(path);
    return 0;
}

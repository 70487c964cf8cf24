// Block allocation that never returns NULL: exhaustion is a fatal stop.
#include "runtime/zev.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

// A test hook for the whole process; relaxed atomics cost a plain load.
static std::atomic<void* (*)(size_t)> alloc_hook{nullptr};
static std::atomic<void* (*)(void*, size_t)> realloc_hook{nullptr};

void F_SetAllocator(void* (*alloc)(size_t), void* (*realloc_fn)(void*, size_t)) {
    alloc_hook.store(alloc, std::memory_order_relaxed);
    realloc_hook.store(realloc_fn, std::memory_order_relaxed);
}

[[noreturn]] static void out_of_memory() {
    F_Fatal(ZEV_FACILITY, ZEV_MSG_OUT_OF_MEMORY, "OUT OF MEMORY");
}

void* F_Alloc(size_t size) {
    if (size == 0) size = 1;
    void* (*hook)(size_t) = alloc_hook.load(std::memory_order_relaxed);
    void* p = hook ? hook(size) : malloc(size);
    if (!p) out_of_memory();
    return p;
}

void* F_Realloc(void* p, size_t size) {
    if (!p) return F_Alloc(size);
    if (size == 0) size = 1;
    // On failure p stays valid and owned by the caller.
    void* (*hook)(void*, size_t) = realloc_hook.load(std::memory_order_relaxed);
    void* q = hook ? hook(p, size) : realloc(p, size);
    if (!q) out_of_memory();
    return q;
}

void F_Free(void* p) {
    free(p);
}

char* F_StrDup(const char* s) {
    if (!s) s = "";
    size_t n = strlen(s) + 1;
    char* copy = static_cast<char*>(F_Alloc(n));
    memcpy(copy, s, n);
    return copy;
}

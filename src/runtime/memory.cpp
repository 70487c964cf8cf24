// Block allocation that never returns NULL: exhaustion is a fatal stop.
#include "runtime/zev.h"

#include <cstdlib>
#include <cstring>

static void* (*alloc_hook)(size_t) = nullptr;
static void* (*realloc_hook)(void*, size_t) = nullptr;

void F_SetAllocator(void* (*alloc)(size_t), void* (*realloc_fn)(void*, size_t)) {
    alloc_hook = alloc;
    realloc_hook = realloc_fn;
}

[[noreturn]] static void out_of_memory() {
    F_Fatal(ZEV_FACILITY, ZEV_MSG_OUT_OF_MEMORY, "OUT OF MEMORY");
}

void* F_Alloc(size_t size) {
    if (size == 0) size = 1;
    void* p = alloc_hook ? alloc_hook(size) : malloc(size);
    if (!p) out_of_memory();
    return p;
}

void* F_Realloc(void* p, size_t size) {
    if (!p) return F_Alloc(size);
    if (size == 0) size = 1;
    // On failure p stays valid and owned by the caller.
    void* q = realloc_hook ? realloc_hook(p, size) : realloc(p, size);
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

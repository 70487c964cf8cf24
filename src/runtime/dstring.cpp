// Dynamic strings: a zero-terminated buffer that grows to the needed length
// plus 256 whenever an operation needs more room, and at least by half its
// size, so a long line read a character at a time is not copied over and over.
#include "runtime/zev.h"

#include <climits>
#include <cstdint>
#include <cstring>

zev_dstr_t* F_DStrCreate(int n) {
    if (n < 0) n = 0;
    if (n == INT_MAX) n = INT_MAX - 1;
    zev_dstr_t* ds = static_cast<zev_dstr_t*>(F_Alloc(sizeof(zev_dstr_t)));
    ds->text = nullptr;
    ds->length = 0;
    ds->capacity = 0;
    // A stop here leaks only the record, which the caller never saw.
    int capacity = n == 0 ? 256 : n + 1;
    ds->text = static_cast<char*>(F_Alloc(static_cast<size_t>(capacity)));
    ds->text[0] = '\0';
    ds->capacity = capacity;
    return ds;
}

void F_DStrFree(zev_dstr_t* ds) {
    if (!ds) return;
    F_Free(ds->text);
    F_Free(ds);
}

// Makes room for a text of `length` characters plus the terminator. A length
// an int cannot hold is treated as exhaustion.
static void reserve(zev_dstr_t* ds, long long length) {
    if (length + 1 <= ds->capacity) return;
    if (length > INT_MAX - 257) F_Fatal(ZEV_FACILITY, ZEV_MSG_OUT_OF_MEMORY, "OUT OF MEMORY");
    long long capacity = length + 256;
    long long grown = static_cast<long long>(ds->capacity) + ds->capacity / 2;
    if (grown > capacity) capacity = grown < INT_MAX ? grown : INT_MAX;
    ds->text = static_cast<char*>(F_Realloc(ds->text, static_cast<size_t>(capacity)));
    ds->capacity = static_cast<int>(capacity);
}

void F_DStrAppendN(zev_dstr_t* ds, const char* s, int n) {
    if (!ds || !s || n <= 0) return;
    // s may point into our own buffer, which the growth may move.
    uintptr_t at = reinterpret_cast<uintptr_t>(s);
    uintptr_t base = reinterpret_cast<uintptr_t>(ds->text);
    bool inside = at >= base && at < base + static_cast<uintptr_t>(ds->capacity);
    size_t offset = static_cast<size_t>(at - base);
    reserve(ds, static_cast<long long>(ds->length) + n);
    if (inside) s = ds->text + offset;
    memmove(ds->text + ds->length, s, static_cast<size_t>(n));
    ds->length += n;
    ds->text[ds->length] = '\0';
}

void F_DStrAssign(zev_dstr_t* ds, const char* s) {
    if (!ds) return;
    if (!s) s = "";
    size_t n = strlen(s);
    if (n > static_cast<size_t>(INT_MAX - 257))
        F_Fatal(ZEV_FACILITY, ZEV_MSG_OUT_OF_MEMORY, "OUT OF MEMORY");
    // A source inside our buffer is never longer than the buffer, so no growth moves it.
    reserve(ds, static_cast<long long>(n));
    memmove(ds->text, s, n);
    ds->length = static_cast<int>(n);
    ds->text[n] = '\0';
}

void F_DStrAppend(zev_dstr_t* ds, const char* s) {
    if (!s) return;
    size_t n = strlen(s);
    if (n > static_cast<size_t>(INT_MAX - 257))
        F_Fatal(ZEV_FACILITY, ZEV_MSG_OUT_OF_MEMORY, "OUT OF MEMORY");
    F_DStrAppendN(ds, s, static_cast<int>(n));
}

void F_DStrAppendChar(zev_dstr_t* ds, int c) {
    if (!ds) return;
    reserve(ds, static_cast<long long>(ds->length) + 1);
    ds->text[ds->length++] = static_cast<char>(c);
    ds->text[ds->length] = '\0';
}

void F_DStrCut(zev_dstr_t* ds, int length) {
    if (!ds) return;
    if (length < 0) length = 0;
    if (length >= ds->length) return;
    ds->length = length;
    ds->text[length] = '\0';
}

int F_DStrReadLine(zev_dstr_t* ds, FILE* f, int max_bytes) {
    if (!ds) return 0;
    F_DStrCut(ds, 0);
    if (!f) return 0;
    for (;;) {
        if (max_bytes > 0 && ds->length >= max_bytes) break;
        int c = getc(f);
        if (c == EOF) break;
        if (c == '\r') {
            int next = getc(f);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                ungetc(next, f);
            }
        }
        F_DStrAppendChar(ds, c);
        if (c == '\n') break;
    }
    return ds->length;
}

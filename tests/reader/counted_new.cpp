// Test support: the program's global allocation, counted so that a test can
// make it fail. Kept in a file of its own, so that no call site sees the
// malloc behind operator new and the free behind operator delete together.
#include "counted_new.h"

#include <cstdlib>
#include <new>

long g_newBudget = -1;
bool g_newFailOnce = false;

bool TakeFromBudget(long& budget) {
    if (budget < 0) return true;
    if (budget == 0) return false;
    --budget;
    return true;
}

namespace {
void* CountedNew(size_t size) noexcept {
    if (TakeFromBudget(g_newBudget)) return std::malloc(size != 0 ? size : 1);
    if (g_newFailOnce) g_newBudget = -1;
    return nullptr;
}
} // namespace

// Every form, so that all of them allocate and free the same way.
void* operator new(size_t size) {
    if (void* p = CountedNew(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = CountedNew(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return CountedNew(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return CountedNew(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

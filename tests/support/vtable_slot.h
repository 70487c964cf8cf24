// Test support: the host-visible slot of a virtual member function.
#ifndef MIFDRIVER_TESTS_VTABLE_SLOT_H
#define MIFDRIVER_TESTS_VTABLE_SLOT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// Host slot of a virtual member function, or -1 when pmf is not virtual
// (Itanium ABI: the vtable byte offset plus one; the destructor takes two
// entries where the host counts one).
template <class PMF>
long SlotOf(PMF pmf) {
    struct Rep {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    };
    static_assert(sizeof(PMF) == sizeof(Rep), "not an Itanium pointer to member function");
    Rep rep;
    std::memcpy(&rep, &pmf, sizeof rep);
#if defined(__arm__) || defined(__aarch64__)
    // ARM variant: the virtual bit lives in adj and ptr is the plain offset.
    if ((rep.adj & 1) == 0) return -1;
    const std::uintptr_t offset = rep.ptr;
#else
    if ((rep.ptr & 1) == 0) return -1;
    const std::uintptr_t offset = rep.ptr - 1;
#endif
    return static_cast<long>(offset / sizeof(void*)) - 1;
}

#endif

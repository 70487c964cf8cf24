// Internal header: growing the arrays the grammars fill while they read.
#ifndef MIFDRIVER_PARSER_GROWTH_H
#define MIFDRIVER_PARSER_GROWTH_H

#include "runtime/zev.h"

#include <cstddef>

// Makes room for one more element after count, doubling the block (first
// elements the first time). Arrays grow with what was read, never from a
// count in the file. The capacity changes only once the block has grown, so
// a fatal stop in between leaves the two in agreement.
template <class T>
void grow_for_one_more(T*& block, int count, int& capacity, int first) {
    if (count < capacity) return;
    int grown = capacity ? capacity * 2 : first;
    block = static_cast<T*>(F_Realloc(block, sizeof(T) * static_cast<size_t>(grown)));
    capacity = grown;
}

#endif

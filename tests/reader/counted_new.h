// Test support: allocation failure injection for the reader tests.
//
// Every operator new of the test program (the library's included) counts
// down g_newBudget while it is not negative and throws std::bad_alloc (or
// gives null) once it reaches 0. Disabled (-1) except inside the sweeps.
#ifndef MIFDRIVER_TESTS_COUNTED_NEW_H
#define MIFDRIVER_TESTS_COUNTED_NEW_H

extern long g_newBudget;
// When set, the allocation that exhausts g_newBudget is the only one that
// fails: the budget then goes back to -1.
extern bool g_newFailOnce;

// Takes one allocation from budget: true while it lasts (always for -1).
bool TakeFromBudget(long& budget);

#endif

// Internal header: number conversion that ignores the host's locale.
//
// The host may have set any LC_NUMERIC; MIF and MID text always uses '.'.
#ifndef MIFDRIVER_RUNTIME_NUMBERS_H
#define MIFDRIVER_RUNTIME_NUMBERS_H

// atoi in the C locale: leading white space, an optional sign, digits; 0
// when there are none. Values beyond int are clamped to INT_MIN/INT_MAX.
int F_Atoi(const char* s);
// atof in the C locale (decimal point '.'); 0.0 when s holds no number.
double F_Atof(const char* s);
// The same for a text of n bytes that need not be terminated.
double F_AtofN(const char* s, int n);

#endif

// Locale-independent number conversion.
//
// std::from_chars never looks at the locale and is much faster than strtod,
// but it differs from atof in what it accepts around the number: it takes no
// leading white space, no '+', and no "0x" prefix, and on overflow or
// underflow to zero it leaves the value untouched. Those parts are handled
// here; out-of-range texts go to strtod_l in the C locale, which gives
// exactly atof's result there (+-HUGE_VAL, or the underflowed value).
#include "runtime/numbers.h"

#include "runtime/zev.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <system_error>

namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

locale_t c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// strtod in the C locale over n bytes that need not be terminated.
double strtod_c(const char* s, size_t n) {
    char small[128];
    char* copy = n < sizeof small ? small : static_cast<char*>(F_Alloc(n + 1));
    memcpy(copy, s, n);
    copy[n] = 0;
    locale_t loc = c_locale();
    double v = loc != static_cast<locale_t>(0) ? strtod_l(copy, nullptr, loc) : strtod(copy, nullptr);
    if (copy != small) F_Free(copy);
    return v;
}

} // namespace

int F_Atoi(const char* s) {
    if (s == nullptr) return 0;
    while (is_c_space(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    // Accumulate toward the negative side, whose range is larger.
    long long v = 0;
    const long long limit = -static_cast<long long>(INT_MAX) - 1;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 - (*s - '0');
        if (v < limit) {
            v = limit - 1; // saturated; keep consuming digits
            while (s[1] >= '0' && s[1] <= '9') ++s;
        }
    }
    if (negative) return v < limit ? INT_MIN : static_cast<int>(v);
    return -v > INT_MAX ? INT_MAX : static_cast<int>(-v);
}

double F_Atof(const char* s) {
    if (s == nullptr) return 0.0;
    size_t n = strlen(s);
    return F_AtofN(s, n > INT_MAX ? INT_MAX : static_cast<int>(n));
}

double F_AtofN(const char* s, int n) {
    if (s == nullptr || n <= 0) return 0.0;
    const char* p = s;
    const char* end = s + n;
    while (p < end && is_c_space(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // from_chars would take a second sign that atof rejects.
    if (p == end || *p == '+' || *p == '-') return 0.0;

    double v = 0.0;
    std::from_chars_result r;
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (end - p > 2 && (p[2] == '+' || p[2] == '-')) {
            r.ec = std::errc::invalid_argument; // "0x-1" is the number 0
        } else {
            r = std::from_chars(p + 2, end, v, std::chars_format::hex);
        }
        if (r.ec == std::errc::invalid_argument) v = 0.0; // just the "0"
    } else {
        r = std::from_chars(p, end, v, std::chars_format::general);
        if (r.ec == std::errc::invalid_argument) return 0.0; // no number, no sign
    }
    if (r.ec == std::errc::result_out_of_range) return strtod_c(s, static_cast<size_t>(end - s));
    return negative ? -v : v;
}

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

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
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
    double v =
        loc != static_cast<locale_t>(0) ? strtod_l(copy, nullptr, loc) : strtod(copy, nullptr);
    if (copy != small) F_Free(copy);
    return v;
}

const double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common short decimal: at most 2^53 as an integer of its digits and a
// power of ten up to 22, all exactly representable, so one multiplication or
// division gives the correctly rounded value. Returns false for anything
// else (and for no digits), leaving it to from_chars.
bool short_decimal(const char* p, const char* end, double* out) {
    unsigned long long m = 0;
    int ndigits = 0;
    int fraction = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++ndigits) m = m * 10 + (*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++ndigits, ++fraction)
            m = m * 10 + (*p - '0');
    }
    if (ndigits == 0 || ndigits > 19 || m > (1ULL << 53)) return false;
    int e10 = -fraction;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negative = false;
        if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        if (q < end && *q >= '0' && *q <= '9') {
            int e = 0;
            for (; q < end && *q >= '0' && *q <= '9'; ++q)
                if (e < 100000) e = e * 10 + (*q - '0');
            e10 += negative ? -e : e;
        }
    }
    double v = static_cast<double>(m);
    if (e10 < -22 || e10 > 22) return false;
    *out = e10 < 0 ? v / exact_powers_of_ten[-e10] : v * exact_powers_of_ten[e10];
    return true;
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
    std::from_chars_result r{p, std::errc()};
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // from_chars would also take a sign, "inf" or "nan" after the prefix.
        const char* h = p + 2;
        bool digits = h < end && (is_hex_digit(*h) || *h == '.');
        if (!digits) {
            r.ec = std::errc::invalid_argument; // "0x-1", "0xinf": the number 0
        } else {
            r = std::from_chars(h, end, v, std::chars_format::hex);
        }
        if (r.ec == std::errc::invalid_argument) v = 0.0; // just the "0"
    } else if (short_decimal(p, end, &v)) {
        return negative ? -v : v;
    } else {
        r = std::from_chars(p, end, v, std::chars_format::general);
        if (r.ec == std::errc::invalid_argument) return 0.0; // no number, no sign
    }
    if (r.ec == std::errc::result_out_of_range) return strtod_c(s, static_cast<size_t>(end - s));
    return negative ? -v : v;
}

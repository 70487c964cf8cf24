#include "model/number_out.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>

namespace mifdriver {

namespace {

// Whether numbers may go out as g15_text: the writer's stream at precision
// 15 in general notation with no padding, sign or point forced.
bool plain(std::ostream& os) {
    const std::ios_base::fmtflags forced = std::ios_base::floatfield | std::ios_base::showpos |
                                           std::ios_base::showpoint | std::ios_base::uppercase;
    return os.iword(plain_numbers_index()) != 0 && os.precision() == 15 &&
           (os.flags() & forced) == 0 && os.width() == 0;
}

// The number's text into out, or nothing and the mark for one not finite.
char* put_plain(std::ostream& os, char* out, double v) {
    if (std::isfinite(v)) return g15_text(out, v);
    os.iword(nonfinite_mark_index()) = 1;
    return out;
}

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// The common case of a coordinate with a few decimals, found without the
// general digit search. From 1e-4 to 1e15 "%g" uses fixed notation. k is
// chosen so that |v| 10^k has 15 digits before the point; if a decimal
// D = N 10^-k reads as v, then |v - D| is at most half an ulp of v, so |v|
// 10^k lies within 0.11 of the integer N and the product, rounded, within
// 0.18: n, its nearest integer, is N. The division of the two exact doubles
// n and 10^k is rounded as reading D is, so it gives back |v| exactly when D
// reads as v; such a D of at most 15 digits is what "%.15g" prints (see
// g15_text). False when there is none.
bool short_decimal(double v, uint64_t& n, int& k) noexcept {
    const double a = std::fabs(v);
    if (!(a >= 1e-4 && a < 1e15)) return false;
    uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int e2 = static_cast<int>(bits >> 52) - 1023;
    // floor(e2 log10 2): the decimal exponent of a, or one below it (e2 is
    // at least -14 here, so the biased division floors).
    const int e10 = (e2 * 1233 + 20 * 4096) / 4096 - 20;
    k = std::min(18, std::max(0, 14 - e10));
    double scaled = a * kPow10[k];
    if (scaled >= 1e15 && k > 0) scaled = a * kPow10[--k];
    n = static_cast<uint64_t>(scaled + 0.5);
    return static_cast<double>(n) / kPow10[k] == a;
}

const char kDigitPairs[] = "0001020304050607080910111213141516171819"
                           "2021222324252627282930313233343536373839"
                           "4041424344454647484950515253545556575859"
                           "6061626364656667686970717273747576777879"
                           "8081828384858687888990919293949596979899";

// The decimal digits of n, two at a time in 32 bits, ending at end; returns
// their start.
char* put_digits(char* end, uint64_t n) noexcept {
    while (n >= 100000000) {
        uint32_t low = static_cast<uint32_t>(n % 100000000);
        n /= 100000000;
        for (int i = 0; i < 4; ++i, low /= 100) {
            end -= 2;
            std::memcpy(end, kDigitPairs + 2 * (low % 100), 2);
        }
    }
    uint32_t m = static_cast<uint32_t>(n);
    for (; m >= 100; m /= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (m % 100), 2);
    }
    if (m >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * m, 2);
    } else {
        *--end = static_cast<char>('0' + m);
    }
    return end;
}

// v as n 10^-k in fixed notation, without trailing zeros after the point.
// Digits go in fixed blocks of 16 bytes (at most 15 count), which the
// buffers' room allows; what lies past the returned end is not text.
char* fixed_decimal(char* out, double v, uint64_t n, int k) noexcept {
    if (v < 0) *out++ = '-';
    char buffer[48];
    char* end = buffer + 24;
    const char* digits = put_digits(end, n);
    for (; k > 0 && end[-1] == '0'; --k) --end;
    const int count = static_cast<int>(end - digits);
    if (count > k) {
        std::memcpy(out, digits, 16);
        out += count - k;
        if (k == 0) return out;
        *out++ = '.';
        std::memcpy(out, digits + count - k, 16);
        return out + k;
    }
    // Below 1 (at least 1e-4): "0." and up to three zeros.
    static const char lead[] = "0.000000";
    std::memcpy(out, lead, 8);
    out += 2 + (k - count);
    std::memcpy(out, digits, 16);
    return out + count;
}

} // namespace

// Past short_decimal: when the shortest text that reads back as v has at most 15 significant
// digits, those are the digits "%.15g" gives too: v lies within half an ulp
// (under 1.2e-16 of it) of that text, nearer than half a unit of the 15th
// digit (at least 5e-16 of it). Subnormal numbers have fewer bits, so a
// wider ulp: they take the exact path. The shortest form is much cheaper to find
// than the exact rounding to 15 digits; only its layout is "%g"'s own: fixed
// notation for decimal exponents from -4 to 14, else the scientific text
// to_chars gives as it is.
char* g15_text(char* first, double v) noexcept {
    char* out = first;
    if (v == 0) {
        if (std::signbit(v)) *out++ = '-';
        *out++ = '0';
        return out;
    }
    uint64_t n = 0;
    int k = 0;
    if (short_decimal(v, n, k)) return fixed_decimal(out, v, n, k);
    if (!(std::fabs(v) >= DBL_MIN))
        return std::to_chars(first, first + kG15Max, v, std::chars_format::general, 15).ptr;
    char sci[kG15Max];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char* p = sci;
    const char* end = r.ptr;
    if (*p == '-') ++p;
    // "D[.DDD]e[+-]XX": the digits, then the exponent.
    char digits[20];
    int count = 0;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    if (count > 15 || p == end) {
        return std::to_chars(first, first + kG15Max, v, std::chars_format::general, 15).ptr;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    if (exponent < -4 || exponent >= 15) {
        std::memcpy(first, sci, static_cast<size_t>(end - sci));
        return first + (end - sci);
    }
    if (v < 0) *out++ = '-';
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = exponent + 1; i < 0; ++i) *out++ = '0';
        std::memcpy(out, digits, static_cast<size_t>(count));
        return out + count;
    }
    const int whole = exponent + 1;
    if (count <= whole) {
        std::memcpy(out, digits, static_cast<size_t>(count));
        out += count;
        for (int i = count; i < whole; ++i) *out++ = '0';
        return out;
    }
    std::memcpy(out, digits, static_cast<size_t>(whole));
    out += whole;
    *out++ = '.';
    std::memcpy(out, digits + whole, static_cast<size_t>(count - whole));
    return out + (count - whole);
}

int nonfinite_mark_index() {
    static const int index = std::ios_base::xalloc();
    return index;
}

int plain_numbers_index() {
    static const int index = std::ios_base::xalloc();
    return index;
}

void set_plain_numbers(std::ostream& os) {
    os.iword(plain_numbers_index()) = 1;
}

void put_number(std::ostream& os, double v) {
    if (!plain(os)) {
        os << v;
        return;
    }
    char text[kG15Max];
    os.write(text, put_plain(os, text, v) - text);
}

TFgnFmtErr put_xy_lines(std::ostream& os, const MIFXY* pts, size_t count) noexcept {
    if (count == 0) return FgnErrNone;
    try {
        if (!plain(os)) {
            for (size_t i = 0; i < count; ++i) {
                os << pts[i].x << ' ' << pts[i].y << '\n';
                if (os.fail()) return FgnErrFailed;
            }
            return os.fail() ? FgnErrFailed : FgnErrNone;
        }
        // Blocks of lines go to the stream at once; under 1 KiB, since a file
        // stream writes a larger block out at once instead of buffering it.
        char block[1000];
        const size_t line = 2 * kG15Max + 2;
        char* out = block;
        for (size_t i = 0; i < count; ++i) {
            if (static_cast<size_t>(block + sizeof block - out) < line) {
                if (os.write(block, out - block).fail()) return FgnErrFailed;
                out = block;
            }
            out = put_plain(os, out, pts[i].x);
            *out++ = ' ';
            out = put_plain(os, out, pts[i].y);
            *out++ = '\n';
        }
        if (out != block) os.write(block, out - block);
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) { // a stream with exceptions enabled
        return FgnErrFailed;
    }
}

} // namespace mifdriver

// The column types of Version 900 files in an attribute table.
#include "table/extended_values.h"
#include "common/text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Only ASCII '0' to '9' count; no locale is consulted.
bool digit(char c) {
    return c >= '0' && c <= '9';
}

// n digits at p as a number; false unless all are digits.
bool digits(const char* p, int n, int& out) {
    out = 0;
    for (int k = 0; k < n; ++k) {
        // Stops at the first non-digit, including a terminator, so asking for more digits than a
        // short string holds never reads past its end.
        if (!digit(p[k])) return false;
        out = out * 10 + (p[k] - '0');
    }
    return true;
}

// Skips spaces and tabs, then at most one opening quote, so `  "12"` and `12` parse alike.
const char* skip_lead(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '"') ++text;
    return text;
}

// Only blanks or a closing quote may follow a value.
bool rest_is_empty(const char* p) {
    // At most one closing quote, then any blanks, carriage returns or newlines, up to the
    // terminator.
    if (*p == '"') ++p;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return *p == 0;
}

// Month 1 to 12 and day 1 to 31 are checked only with a date; the year is never checked. Times
// must fall between 00:00:00.000 and 23:59:59.999.
bool in_range(const mifdriver::DateTime& v, bool withDate) {
    if (withDate && (v.month < 1 || v.month > 12 || v.day < 1 || v.day > 31)) return false;
    return v.hour >= 0 && v.hour <= 23 && v.minute >= 0 && v.minute <= 59 && v.second >= 0 &&
           v.second <= 59 && v.millisecond >= 0 && v.millisecond <= 999;
}

} // namespace

// Identifies the extended classes by dynamic_cast and returns 0 for every other column. A null
// pointer also yields 0, because dynamic_cast of null gives null.
int MIF_ExtendedType(const CFgnTblClmn* column) {
    if (dynamic_cast<const MIFClmnLargeInt*>(column) != nullptr) return MIF_COL_LARGEINT;
    if (auto* t = dynamic_cast<const MIFClmnTime*>(column))
        return t->WithDate() ? MIF_COL_DATETIME : MIF_COL_TIME;
    return 0;
}

// Reads an optional sign and then digits, stopping silently at the first non-digit: "12abc" gives
// 12 and "" gives 0. The negative limit is 2^63, so the most negative long long can be reached.
long long MIF_ParseLargeInt(const char* text) {
    if (text == nullptr) return 0;
    const char* p = skip_lead(text);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; digit(*p); ++p) {
        unsigned d = static_cast<unsigned>(*p - '0');
        // Tests magnitude * 10 + d > limit without overflowing. With magnitude 922337203685477580,
        // digit 8 gives (limit - 8) / 10 = ...579 < ...580, so the value saturates; digit 7 gives
        // ...580, which is not exceeded, so the result is exactly the maximum.
        if (magnitude > (limit - d) / 10) {
            magnitude = limit;
            while (digit(*p)) ++p;
            break;
        }
        magnitude = magnitude * 10 + d;
    }
    // Negation in unsigned arithmetic, then conversion back, yields -magnitude; for 2^63 that is
    // the most negative long long.
    if (negative) return magnitude == 0 ? 0 : static_cast<long long>(0ULL - magnitude);
    return static_cast<long long>(magnitude);
}

bool MIF_ParseTime(const char* text, bool withDate, mifdriver::DateTime& value) {
    if (text == nullptr) return false;
    const char* p = skip_lead(text);
    mifdriver::DateTime v;
    int run = 0;
    while (digit(p[run])) ++run;
    // The character after the leading digit run selects the form. A date's year stops at '-' and a
    // time's hour stops at ':', giving the ISO form; anything else is the compact all-digit form.
    if (p[run] == ':' || p[run] == '-') { // ISO 8601
        if (withDate) {
            // Requires YYYY-MM-DD followed by either 'T' or a space.
            if (!digits(p, 4, v.year) || p[4] != '-' || !digits(p + 5, 2, v.month) || p[7] != '-' ||
                !digits(p + 8, 2, v.day) || (p[10] != 'T' && p[10] != ' '))
                return false;
            p += 11;
        }
        if (!digits(p, 2, v.hour) || p[2] != ':' || !digits(p + 3, 2, v.minute) || p[5] != ':' ||
            !digits(p + 6, 2, v.second))
            return false;
        p += 8;
        // One to three fraction digits, scaled up to milliseconds: ".5" gives 500 and ".25" gives
        // 250. More than three digits is rejected.
        if (*p == '.') {
            int n = 0;
            while (digit(p[1 + n])) ++n;
            if (n == 0 || n > 3 || !digits(p + 1, n, v.millisecond)) return false;
            for (int k = n; k < 3; ++k) v.millisecond *= 10;
            p += 1 + n;
        }
    } else {
        // The run must have exactly 17 or 14 digits with a date, or 9 or 6 without one
        // (milliseconds are optional). Because the run was counted as digits, the digits calls
        // below cannot fail, and their results are ignored.
        const int full = withDate ? 17 : 9;
        if (run != full && run != full - 3) return false;
        const char* d = p;
        if (withDate) {
            digits(d, 4, v.year);
            digits(d + 4, 2, v.month);
            digits(d + 6, 2, v.day);
            d += 8;
        }
        digits(d, 2, v.hour);
        digits(d + 2, 2, v.minute);
        digits(d + 4, 2, v.second);
        if (run == full) digits(d + 6, 3, v.millisecond);
        p += run;
    }
    // The output parameter is written only on success, so on failure the caller's value is left
    // unchanged.
    if (!rest_is_empty(p) || !in_range(v, withDate)) return false;
    value = v;
    return true;
}

std::string MIF_IsoTime(const mifdriver::DateTime& v, bool withDate) {
    char buf[48];
    int n = 0;
    // snprintf returns the number of characters written, so n indexes the end of the text for the
    // next append.
    if (withDate) n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT", v.year, v.month, v.day);
    n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%02d:%02d:%02d", v.hour,
                       v.minute, v.second);
    // Milliseconds appear only when nonzero, always as three digits: 5 becomes ".005". The output
    // has the ISO form that MIF_ParseTime accepts.
    if (v.millisecond != 0)
        std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%03d", v.millisecond);
    return buf;
}

// Always includes three millisecond digits, giving the full 17- or 9-digit compact length that
// MIF_ParseTime accepts.
std::string MIF_MidTime(const mifdriver::DateTime& v, bool withDate) {
    char buf[48];
    if (withDate)
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", v.year, v.month, v.day,
                      v.hour, v.minute, v.second, v.millisecond);
    else
        std::snprintf(buf, sizeof buf, "%02d%02d%02d%03d", v.hour, v.minute, v.second,
                      v.millisecond);
    return buf;
}

// ---- columns

MIFClmnLargeInt::MIFClmnLargeInt(int index, mif_hdr_t* hdr) : MIFClmn(index, hdr) {}
MIFClmnLargeInt::MIFClmnLargeInt(const char* name, TFgnBool key, TFgnBool indexed)
    : MIFClmn(name, key, indexed) {}
MIFClmnLargeInt::~MIFClmnLargeInt() = default;

TFgnBool MIFClmnLargeInt::GetIndexed(TFgnFmtErr& err) {
    return MIFClmn::GetIndexed(err);
}
TFgnBool MIFClmnLargeInt::GetKey(TFgnFmtErr& err) {
    return MIFClmn::GetKey(err);
}
const char* MIFClmnLargeInt::GetName(TFgnFmtErr& err) const {
    return MIFClmn::GetName(err);
}
// Presented to the host as a decimal column 20 wide with 0 decimals; 20 characters fit
// "-9223372036854775808".
TFgnClmnType MIFClmnLargeInt::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnClmnDbl;
}
short MIFClmnLargeInt::GetDecimal(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return 0;
}
short MIFClmnLargeInt::GetWidth(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return 20;
}

MIFClmnTime::MIFClmnTime(int index, mif_hdr_t* hdr, bool withDate)
    : MIFClmn(index, hdr), m_bWithDate(withDate) {}
MIFClmnTime::MIFClmnTime(const char* name, TFgnBool key, TFgnBool indexed, bool withDate)
    : MIFClmn(name, key, indexed), m_bWithDate(withDate) {}
MIFClmnTime::~MIFClmnTime() = default;

TFgnBool MIFClmnTime::GetIndexed(TFgnFmtErr& err) {
    return MIFClmn::GetIndexed(err);
}
TFgnBool MIFClmnTime::GetKey(TFgnFmtErr& err) {
    return MIFClmn::GetKey(err);
}
const char* MIFClmnTime::GetName(TFgnFmtErr& err) const {
    return MIFClmn::GetName(err);
}
// Presented to the host as text. Width 23 fits "YYYY-MM-DDThh:mm:ss.mmm", and width 12 fits
// "hh:mm:ss.mmm".
TFgnClmnType MIFClmnTime::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnClmnChar;
}
short MIFClmnTime::GetWidth(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_bWithDate ? 23 : 12;
}

// ---- values

MIFDataLargeInt::MIFDataLargeInt(long long value) : m_nValue(value) {}
// Text that does not parse still gives a number: leading digits only, 0, or a saturated limit.
MIFDataLargeInt::MIFDataLargeInt(const char* text) : m_nValue(MIF_ParseLargeInt(text)) {}
MIFDataLargeInt::~MIFDataLargeInt() = default;

// Values beyond 2^53 lose precision in the conversion: 9007199254740993 is returned as
// 9007199254740992.
double MIFDataLargeInt::GetData(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return static_cast<double>(m_nValue);
}

// NaN is the only value unequal to itself and becomes 0. The constant 9223372036854775807.0 is
// 2^63 as a double, so anything at or above it saturates, as does anything at or below -2^63. Only
// values in range reach llround, which rounds halves away from zero (2.5 gives 3). Always returns
// FgnErrNone.
TFgnFmtErr MIFDataLargeInt::SetData(double value) {
    if (!(value == value)) {
        m_nValue = 0;
    } else if (value >= 9223372036854775807.0) {
        m_nValue = 9223372036854775807LL;
    } else if (value <= -9223372036854775808.0) {
        m_nValue = static_cast<long long>(-9223372036854775807LL - 1);
    } else {
        m_nValue = std::llround(value);
    }
    return FgnErrNone;
}

// The text is the ISO form of a value in range, and empty otherwise. m_pszText is null until
// text_copy succeeds.
MIFDataTime::MIFDataTime(const mifdriver::DateTime& value, bool withDate)
    : m_Value(value), m_bValid(in_range(value, withDate)), m_bWithDate(withDate),
      m_pszText(nullptr) {
    m_pszText = mifdriver::text_copy(m_bValid ? MIF_IsoTime(value, withDate).c_str() : "");
}

MIFDataTime::MIFDataTime(const char* text, bool withDate)
    : m_Value(), m_bValid(false), m_bWithDate(withDate), m_pszText(nullptr) {
    m_bValid = MIF_ParseTime(text, withDate, m_Value);
    // Valid input is normalised: "123000" without a date is stored as "12:30:00". Invalid input is
    // kept verbatim, while m_Value stays default because MIF_ParseTime did not write it.
    m_pszText = mifdriver::text_copy(m_bValid ? MIF_IsoTime(m_Value, withDate).c_str() : text);
}

MIFDataTime::~MIFDataTime() {
    delete[] m_pszText;
}

const char* MIFDataTime::GetData(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszText;
}

// The new text is built before any member changes, so a failed copy returns FgnErrFailed with the
// old value intact. Invalid text is stored as given, and Value then reports false.
TFgnFmtErr MIFDataTime::SetData(const char* text) {
    mifdriver::DateTime value;
    bool valid = MIF_ParseTime(text, m_bWithDate, value);
    char* copy = nullptr;
    try {
        copy = mifdriver::text_copy(valid ? MIF_IsoTime(value, m_bWithDate).c_str() : text);
    } catch (...) {
        return FgnErrFailed;
    }
    delete[] m_pszText;
    m_pszText = copy;
    m_bValid = valid;
    m_Value = valid ? value : mifdriver::DateTime();
    return FgnErrNone;
}

// Fails without touching value when the stored text did not parse or was out of range.
bool MIFDataTime::Value(mifdriver::DateTime& value) const {
    if (!m_bValid) return false;
    value = m_Value;
    return true;
}

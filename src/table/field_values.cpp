// Field values: conversions from .MID text and the host's values.
#include "table/field_values.h"

#include "runtime/numbers.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d" of sscanf: white space, a sign, at least one digit. Numbers beyond
// int saturate, which the range check of the date then rejects.
bool scan_int(const char*& p, long long& value) {
    while (is_c_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v <= INT_MAX) v = v * 10 + (*p - '0');
    value = negative ? -v : v;
    return true;
}

void put_digits(char* out, long long v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Stores year, month, day as eight digits in out; false, with out left
// empty, when they do not fit.
bool put_date(long long year, long long month, long long day, char* out) {
    if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99) return false;
    put_digits(out, year, 4);
    put_digits(out + 4, month, 2);
    put_digits(out + 6, day, 2);
    out[8] = 0;
    return true;
}

// The number of digits at p.
int count_digits(const char* p) {
    int n = 0;
    while (is_digit(p[n])) ++n;
    return n;
}

// Writes the stored form of a date text into out (MIF_DATE_SIZE bytes);
// false, with the empty text, when there is no date or it does not fit eight
// digits. Files write YYYYMMDD (quoted or not) and year-first YYYY/MM/DD as
// well as month/day/year; the first two are told apart by the digits that
// open the text, and take only real months and days.
bool convert_date(const char* text, char* out) {
    out[0] = 0;
    if (text == nullptr) return false;
    const char* p = text;
    while (is_c_space(*p)) ++p;
    const char* digits = *p == '"' ? p + 1 : p;
    int lead = count_digits(digits);
    if (lead == 8 || (lead == 4 && digits[4] == '/')) {
        long long year = 0, month = 0, day = 0;
        for (int i = 0; i < 4; ++i) year = year * 10 + (digits[i] - '0');
        if (lead == 8) {
            month = (digits[4] - '0') * 10 + (digits[5] - '0');
            day = (digits[6] - '0') * 10 + (digits[7] - '0');
        } else {
            p = digits + 5;
            if (!scan_int(p, month) || *p++ != '/' || !scan_int(p, day)) return false;
        }
        if (month < 1 || month > 12 || day < 1 || day > 31) return false;
        return put_date(year, month, day, out);
    }
    long long month = 0, day = 0, year = 0;
    if (!scan_int(p, month) || *p++ != '/') return false;
    if (!scan_int(p, day) || *p++ != '/') return false;
    if (!scan_int(p, year)) return false;
    return put_date(year, month, day, out);
}

bool is_true(char c) {
    return c == 'T' || c == 't';
}

} // namespace

// ---- Smallint

MIFDataInt2::MIFDataInt2() : m_nData(0) {}
MIFDataInt2::MIFDataInt2(short value) : m_nData(value) {}
// The low 16 bits, taken through unsigned arithmetic so no value is out of range.
MIFDataInt2::MIFDataInt2(const char* text)
    : m_nData(
          static_cast<short>(static_cast<unsigned short>(static_cast<unsigned>(F_Atoi(text))))) {}
MIFDataInt2::~MIFDataInt2() = default;

short MIFDataInt2::GetData(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_nData;
}

TFgnFmtErr MIFDataInt2::SetData(short value) {
    m_nData = value;
    return FgnErrNone;
}

// ---- Integer

MIFDataInt4::MIFDataInt4() : m_nData(0) {}
MIFDataInt4::MIFDataInt4(int value) : m_nData(value) {}
MIFDataInt4::MIFDataInt4(const char* text) : m_nData(F_Atoi(text)) {}
MIFDataInt4::~MIFDataInt4() = default;

long MIFDataInt4::GetData(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_nData;
}

TFgnFmtErr MIFDataInt4::SetData(long value) {
    m_nData = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(value)));
    return FgnErrNone;
}

// ---- Float

MIFDataFloat::MIFDataFloat() : m_fData(0), m_dAsRead(0) {}
MIFDataFloat::MIFDataFloat(float value) : m_fData(value), m_dAsRead(value) {}
MIFDataFloat::MIFDataFloat(const char* text)
    : m_fData(static_cast<float>(F_Atof(text))), m_dAsRead(F_Atof(text)) {}
MIFDataFloat::~MIFDataFloat() = default;

float MIFDataFloat::GetData(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_fData;
}

TFgnFmtErr MIFDataFloat::SetData(float value) {
    m_fData = value;
    m_dAsRead = value;
    return FgnErrNone;
}

// ---- Decimal

MIFDataDbl::MIFDataDbl() : m_dData(0.0) {}
MIFDataDbl::MIFDataDbl(double value) : m_dData(value) {}
MIFDataDbl::MIFDataDbl(const char* text) : m_dData(F_Atof(text)) {}
MIFDataDbl::~MIFDataDbl() = default;

double MIFDataDbl::GetData(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_dData;
}

TFgnFmtErr MIFDataDbl::SetData(double value) {
    m_dData = value;
    return FgnErrNone;
}

// ---- Date

MIFDataDte::MIFDataDte() : m_szDate() {}

MIFDataDte::MIFDataDte(const char* text) {
    convert_date(text, m_szDate);
}

MIFDataDte::~MIFDataDte() {}

const char* MIFDataDte::GetData(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_szDate;
}

TFgnFmtErr MIFDataDte::SetData(const char* text) {
    // The buffer has a fixed size; converting in place needs no allocation
    // and so cannot fail for want of memory.
    return convert_date(text, m_szDate) ? FgnErrNone : FgnErrFailed;
}

// ---- Char

MIFDataChar::MIFDataChar() {}
MIFDataChar::MIFDataChar(const char* text) : m_pszText(text) {}
MIFDataChar::~MIFDataChar() {}

const char* MIFDataChar::GetData(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszText.get();
}

TFgnFmtErr MIFDataChar::SetData(const char* text) {
    return m_pszText.assign_nothrow(text) ? FgnErrNone : FgnErrFailed;
}

// ---- Logical

MIFDataLgcl::MIFDataLgcl() : m_bData(0) {}
MIFDataLgcl::MIFDataLgcl(char value) : m_bData(is_true(value) ? 1 : 0) {}
MIFDataLgcl::MIFDataLgcl(const char* text) : m_bData(text != nullptr && is_true(*text) ? 1 : 0) {}
MIFDataLgcl::~MIFDataLgcl() = default;

char MIFDataLgcl::GetData(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_bData;
}

TFgnFmtErr MIFDataLgcl::SetData(const char* text) {
    if (text == nullptr) {
        m_bData = 0;
        return FgnErrFailed;
    }
    m_bData = is_true(*text) ? 1 : 0;
    return FgnErrNone;
}

TFgnFmtErr MIFDataLgcl::SetData(char value) {
    m_bData = is_true(value) ? 1 : 0;
    return FgnErrNone;
}

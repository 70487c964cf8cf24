// Internal header: the field values of an attribute table.
//
// A value is built either from the text of one .MID field (reading) or from a
// host value (writing) and changes only through SetData. Conversions from
// text never fail and ignore the host's locale: numbers follow atoi/atof in
// the C locale (no number: 0), dates the date rule below, logicals the 'T'
// rule. Values are owned by their table and are not copyable.
//
// Text constructors may throw std::bad_alloc; GetData and SetData never throw.
//
// Dates are kept as eight digits, year, month, day ("YYYYMMDD"), or as the
// empty text. Three text forms are read, after leading white space:
// - eight digits YYYYMMDD, possibly after a double quote;
// - year-first YYYY/MM/DD, told by a first number of exactly four digits;
// - month/day/year: three decimal integers (each may have leading white
//   space and a sign) separated by '/'.
// Anything may follow. The first two take only months 1-12 and days 1-31.
// A month/day/year date whose year is outside 0-9999 or whose month or day
// is outside 0-99 (negative values included, and numbers too large for an
// int) does not fit the eight digits. Every date that is not taken is kept
// as the empty text, exactly like an unreadable one.
#ifndef MIFDRIVER_TABLE_FIELD_VALUES_H
#define MIFDRIVER_TABLE_FIELD_VALUES_H

#include "common/owned_text.h"
#include "mifdriver/fgn_table.h"

#include <cstdint>

// Room of a date text: eight digits and the terminator, with one byte spare.
#define MIF_DATE_SIZE 10

// Smallint value.
class MIFDataInt2 : public CFgnTblDataInt2 {
  public:
    MIFDataInt2(); // 0
    explicit MIFDataInt2(short value);
    // atoi of text (null: 0), then the low 16 bits.
    explicit MIFDataInt2(const char* text);
    ~MIFDataInt2() override;
    MIFDataInt2(const MIFDataInt2&) = delete;
    MIFDataInt2& operator=(const MIFDataInt2&) = delete;

    // The value, FgnErrNone.
    short GetData(TFgnFmtErr& err) const override;
    // FgnErrNone.
    virtual TFgnFmtErr SetData(short value);

  private:
    short m_nData;
};

// Integer value (32 bits whatever the width of long).
class MIFDataInt4 : public CFgnTblDataInt4 {
  public:
    MIFDataInt4(); // 0
    explicit MIFDataInt4(int value);
    // atoi of text (null: 0).
    explicit MIFDataInt4(const char* text);
    ~MIFDataInt4() override;
    MIFDataInt4(const MIFDataInt4&) = delete;
    MIFDataInt4& operator=(const MIFDataInt4&) = delete;

    // The value, FgnErrNone.
    long GetData(TFgnFmtErr& err) const override;
    // Keeps the low 32 bits of value (an Integer column holds 32 bits); FgnErrNone.
    virtual TFgnFmtErr SetData(long value);

  private:
    int32_t m_nData;
};

// Float value. The interface hands out a float, but files hold Float values
// with more digits than a float keeps: the value as read stays beside it.
class MIFDataFloat : public CFgnTblDataFloat {
  public:
    MIFDataFloat(); // 0
    explicit MIFDataFloat(float value);
    // atof of text (null: 0), narrowed to float; the double kept as read.
    explicit MIFDataFloat(const char* text);
    ~MIFDataFloat() override;
    MIFDataFloat(const MIFDataFloat&) = delete;
    MIFDataFloat& operator=(const MIFDataFloat&) = delete;

    // The value, FgnErrNone.
    float GetData(TFgnFmtErr& err) const override;
    // FgnErrNone.
    virtual TFgnFmtErr SetData(float value);
    // The value as read from text; the float widened when it was given as one.
    double GetAsRead() const { return m_dAsRead; }

  private:
    float m_fData;
    double m_dAsRead;
};

// Decimal value.
class MIFDataDbl : public CFgnTblDataDbl {
  public:
    MIFDataDbl(); // 0.0
    explicit MIFDataDbl(double value);
    // atof of text (null: 0).
    explicit MIFDataDbl(const char* text);
    ~MIFDataDbl() override;
    MIFDataDbl(const MIFDataDbl&) = delete;
    MIFDataDbl& operator=(const MIFDataDbl&) = delete;

    // The value, FgnErrNone.
    double GetData(TFgnFmtErr& err) const override;
    // FgnErrNone.
    virtual TFgnFmtErr SetData(double value);

  private:
    double m_dData;
};

// Date value: "YYYYMMDD" or "".
class MIFDataDte : public CFgnTblDataDte {
  public:
    MIFDataDte(); // the empty text
    // The date conversion of text (the forms above); null or unreadable: "".
    explicit MIFDataDte(const char* text);
    ~MIFDataDte() override;
    MIFDataDte(const MIFDataDte&) = delete;
    MIFDataDte& operator=(const MIFDataDte&) = delete;

    // The stored text, never null; FgnErrNone.
    const char* GetData(TFgnFmtErr& err) const override;
    // The date conversion of text: FgnErrNone when it gave a date; otherwise
    // (null, unreadable or out-of-range text) the empty text and FgnErrFailed.
    virtual TFgnFmtErr SetData(const char* text);

  private:
    char m_szDate[MIF_DATE_SIZE];
};

// Text value.
class MIFDataChar : public CFgnTblDataChar {
  public:
    MIFDataChar(); // null text
    // A copy of the whole text; null stays null.
    explicit MIFDataChar(const char* text);
    ~MIFDataChar() override;
    MIFDataChar(const MIFDataChar&) = delete;
    MIFDataChar& operator=(const MIFDataChar&) = delete;

    // The text (may be null), FgnErrNone.
    const char* GetData(TFgnFmtErr& err) const override;
    // Replaces the text with a copy of text (null: no text), FgnErrNone; with
    // no memory for the copy the old text stays and the result is FgnErrFailed.
    virtual TFgnFmtErr SetData(const char* text);

  private:
    mifdriver::OwnedText m_pszText; // may be null
};

// Logical value: 1 true, 0 false.
class MIFDataLgcl : public CFgnTblDataLgcl {
  public:
    MIFDataLgcl(); // false
    // True exactly for 'T' and 't'.
    explicit MIFDataLgcl(char value);
    // True when the first character is 'T' or 't'; null: false.
    explicit MIFDataLgcl(const char* text);
    ~MIFDataLgcl() override;
    MIFDataLgcl(const MIFDataLgcl&) = delete;
    MIFDataLgcl& operator=(const MIFDataLgcl&) = delete;

    // 1 or 0, FgnErrNone.
    char GetData(TFgnFmtErr& err) const override;
    // The first character decides as for SetData(char); null: false and FgnErrFailed.
    virtual TFgnFmtErr SetData(const char* text);
    // True exactly for 'T' and 't'; FgnErrNone.
    virtual TFgnFmtErr SetData(char value);

  private:
    char m_bData;
};

#endif

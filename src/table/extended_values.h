// Internal header: the column types of Version 900 files (LargeInt, Time,
// DateTime) in an attribute table.
//
// The host interface knows seven column types, fixed before any row is read,
// so each of these columns shows itself as one of them and keeps its own
// value beside:
// - LargeInt as Decimal(20,0): GetData gives the double, exact up to 2^53;
//   the 64-bit integer stays as read.
// - Time as Char(12) and DateTime as Char(23): GetData gives ISO 8601 text
//   ("23:59:00", "2022-03-23T14:56:00", milliseconds only when not 0); the
//   components stay as read. A field that is no time keeps its text as read
//   and has no components.
// Reading makes them only for tolerant reading's headers; writing only
// through the extended writing mode, so the contract's tables never hold them.
#ifndef MIFDRIVER_TABLE_EXTENDED_VALUES_H
#define MIFDRIVER_TABLE_EXTENDED_VALUES_H

#include "mifdriver/feature.h"
#include "table/columns.h"

#include <string>

// The header type (MIF_COL_LARGEINT, MIF_COL_TIME, MIF_COL_DATETIME) of a
// column of these types, 0 for any other column.
int MIF_ExtendedType(const CFgnTblClmn* column);

// 64-bit integer of a .MID field: blanks and a double quote may come first,
// then an optional sign and digits; beyond 64 bits it saturates; no digits: 0.
long long MIF_ParseLargeInt(const char* text);
// A Time (withDate false: HHMMSSmmm or HHMMSS, or HH:MM:SS[.mmm]) or a
// DateTime (YYYYMMDDHHMMSSmmm or YYYYMMDDHHMMSS, or YYYY-MM-DD[T ]HH:MM:SS[.mmm]),
// after blanks and a double quote; false unless every part is in range.
bool MIF_ParseTime(const char* text, bool withDate, mifdriver::DateTime& value);
// ISO 8601 text of a value ("HH:MM:SS", "YYYY-MM-DDTHH:MM:SS", ".mmm" when not 0).
std::string MIF_IsoTime(const mifdriver::DateTime& value, bool withDate);
// The .MID form: HHMMSSmmm, or YYYYMMDDHHMMSSmmm.
std::string MIF_MidTime(const mifdriver::DateTime& value, bool withDate);

// LargeInt.
class MIFClmnLargeInt : public MIFClmn, public virtual CFgnTblClmnDbl {
  public:
    MIFClmnLargeInt(int index, mif_hdr_t* hdr);
    MIFClmnLargeInt(const char* name, TFgnBool key, TFgnBool indexed);
    ~MIFClmnLargeInt() override;

    TFgnBool GetIndexed(TFgnFmtErr& err) override;
    TFgnBool GetKey(TFgnFmtErr& err) override;
    const char* GetName(TFgnFmtErr& err) const override;
    // FgnClmnDbl, FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
    // 0, FgnErrNone.
    short GetDecimal(TFgnFmtErr& err) const override;
    // 20, FgnErrNone.
    short GetWidth(TFgnFmtErr& err) const override;
};

// Time (withDate false) or DateTime.
class MIFClmnTime : public MIFClmn, public virtual CFgnTblClmnChar {
  public:
    MIFClmnTime(int index, mif_hdr_t* hdr, bool withDate);
    MIFClmnTime(const char* name, TFgnBool key, TFgnBool indexed, bool withDate);
    ~MIFClmnTime() override;

    TFgnBool GetIndexed(TFgnFmtErr& err) override;
    TFgnBool GetKey(TFgnFmtErr& err) override;
    const char* GetName(TFgnFmtErr& err) const override;
    // FgnClmnChar, FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
    // 12 (Time) or 23 (DateTime), FgnErrNone.
    short GetWidth(TFgnFmtErr& err) const override;

    bool WithDate() const { return m_bWithDate; }

  private:
    bool m_bWithDate;
};

// A LargeInt value.
class MIFDataLargeInt : public CFgnTblDataDbl {
  public:
    explicit MIFDataLargeInt(long long value);
    // MIF_ParseLargeInt of text (null: 0).
    explicit MIFDataLargeInt(const char* text);
    ~MIFDataLargeInt() override;
    MIFDataLargeInt(const MIFDataLargeInt&) = delete;
    MIFDataLargeInt& operator=(const MIFDataLargeInt&) = delete;

    // The value as a double, FgnErrNone.
    double GetData(TFgnFmtErr& err) const override;
    // The value rounded to the nearest integer (saturated); FgnErrNone.
    virtual TFgnFmtErr SetData(double value);

    long long Value() const { return m_nValue; }

  private:
    long long m_nValue;
};

// A Time or DateTime value.
class MIFDataTime : public CFgnTblDataChar {
  public:
    MIFDataTime(const mifdriver::DateTime& value, bool withDate);
    // MIF_ParseTime of text; text that is no time is kept as it is, without
    // components (null: no text).
    MIFDataTime(const char* text, bool withDate);
    ~MIFDataTime() override;
    MIFDataTime(const MIFDataTime&) = delete;
    MIFDataTime& operator=(const MIFDataTime&) = delete;

    // The ISO 8601 text, or the text as read when it is no time; FgnErrNone.
    const char* GetData(TFgnFmtErr& err) const override;
    // Reads text as the text constructor does; FgnErrNone, FgnErrFailed
    // (the old value kept) when memory runs out.
    virtual TFgnFmtErr SetData(const char* text);

    // The components; false when the value is no time.
    bool Value(mifdriver::DateTime& value) const;

  private:
    mifdriver::DateTime m_Value;
    bool m_bValid;
    bool m_bWithDate;
    char* m_pszText; // owned, new[]; may be null
};

#endif

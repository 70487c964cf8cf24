// The attribute table: typed columns, field values and rows.
//
// Column kinds and value kinds pair up by TFgnClmnType. Lists and strings the
// table hands out belong to the table and stay valid until it changes them or
// is destroyed. The order of the virtual operations in each class is part of
// the contract with the host.
#ifndef MIFDRIVER_FGN_TABLE_H
#define MIFDRIVER_FGN_TABLE_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_error.h"
#include "mifdriver/fgn_types.h"

#include <list>

// A field value. Values are set through the table's field setters, not here.
class MIFDRIVER_API CFgnTblData {
  public:
    CFgnTblData() = default;
    CFgnTblData(const CFgnTblData&) = default;
    CFgnTblData& operator=(const CFgnTblData&) = default;
    virtual ~CFgnTblData() = 0;

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
};

// A 16-bit integer value.
class MIFDRIVER_API CFgnTblDataInt2 : public CFgnTblData {
  public:
    CFgnTblDataInt2() = default;
    CFgnTblDataInt2(const CFgnTblDataInt2&) = default;
    CFgnTblDataInt2& operator=(const CFgnTblDataInt2&) = default;
    ~CFgnTblDataInt2() override;

    // The value.
    virtual short GetData(TFgnFmtErr& err) const = 0;
};

// A 32-bit integer value.
class MIFDRIVER_API CFgnTblDataInt4 : public CFgnTblData {
  public:
    CFgnTblDataInt4() = default;
    CFgnTblDataInt4(const CFgnTblDataInt4&) = default;
    CFgnTblDataInt4& operator=(const CFgnTblDataInt4&) = default;
    ~CFgnTblDataInt4() override;

    // The value.
    virtual long GetData(TFgnFmtErr& err) const = 0;
};

// A single-precision value.
class MIFDRIVER_API CFgnTblDataFloat : public CFgnTblData {
  public:
    CFgnTblDataFloat() = default;
    CFgnTblDataFloat(const CFgnTblDataFloat&) = default;
    CFgnTblDataFloat& operator=(const CFgnTblDataFloat&) = default;
    ~CFgnTblDataFloat() override;

    // The value.
    virtual float GetData(TFgnFmtErr& err) const = 0;
};

// A double-precision value.
class MIFDRIVER_API CFgnTblDataDbl : public CFgnTblData {
  public:
    CFgnTblDataDbl() = default;
    CFgnTblDataDbl(const CFgnTblDataDbl&) = default;
    CFgnTblDataDbl& operator=(const CFgnTblDataDbl&) = default;
    ~CFgnTblDataDbl() override;

    // The value.
    virtual double GetData(TFgnFmtErr& err) const = 0;
};

// A date, as text.
class MIFDRIVER_API CFgnTblDataDte : public CFgnTblData {
  public:
    CFgnTblDataDte() = default;
    CFgnTblDataDte(const CFgnTblDataDte&) = default;
    CFgnTblDataDte& operator=(const CFgnTblDataDte&) = default;
    ~CFgnTblDataDte() override;

    // The date text, owned by the value.
    virtual const char* GetData(TFgnFmtErr& err) const = 0;
};

// A text value.
class MIFDRIVER_API CFgnTblDataChar : public CFgnTblData {
  public:
    CFgnTblDataChar() = default;
    CFgnTblDataChar(const CFgnTblDataChar&) = default;
    CFgnTblDataChar& operator=(const CFgnTblDataChar&) = default;
    ~CFgnTblDataChar() override;

    // The text, owned by the value.
    virtual const char* GetData(TFgnFmtErr& err) const = 0;
};

// A logical value: one character.
class MIFDRIVER_API CFgnTblDataLgcl : public CFgnTblData {
  public:
    CFgnTblDataLgcl() = default;
    CFgnTblDataLgcl(const CFgnTblDataLgcl&) = default;
    CFgnTblDataLgcl& operator=(const CFgnTblDataLgcl&) = default;
    ~CFgnTblDataLgcl() override;

    // The character.
    virtual char GetData(TFgnFmtErr& err) const = 0;
};

// A column of the table.
class MIFDRIVER_API CFgnTblClmn {
  public:
    CFgnTblClmn() = default;
    CFgnTblClmn(const CFgnTblClmn&) = default;
    CFgnTblClmn& operator=(const CFgnTblClmn&) = default;
    virtual ~CFgnTblClmn();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // FgnTrue when the column is indexed.
    virtual TFgnBool GetIndexed(TFgnFmtErr& err) = 0;
    // FgnTrue when the column is the key column.
    virtual TFgnBool GetKey(TFgnFmtErr& err) = 0;
    // The column name, owned by the column.
    virtual const char* GetName(TFgnFmtErr& err) const = 0;
    // The column's kind, answered by each column interface itself with FgnErrNone.
    virtual TFgnClmnType GetType(TFgnFmtErr& err) = 0;
};

// A column of 16-bit integers.
class MIFDRIVER_API CFgnTblClmnInt2 : public CFgnTblClmn {
  public:
    CFgnTblClmnInt2() = default;
    CFgnTblClmnInt2(const CFgnTblClmnInt2&) = default;
    CFgnTblClmnInt2& operator=(const CFgnTblClmnInt2&) = default;
    ~CFgnTblClmnInt2() override;

    // FgnClmnInt2 with FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
};

// A column of 32-bit integers.
class MIFDRIVER_API CFgnTblClmnInt4 : public CFgnTblClmn {
  public:
    CFgnTblClmnInt4() = default;
    CFgnTblClmnInt4(const CFgnTblClmnInt4&) = default;
    CFgnTblClmnInt4& operator=(const CFgnTblClmnInt4&) = default;
    ~CFgnTblClmnInt4() override;

    // FgnClmnInt4 with FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
};

// A column of single-precision values.
class MIFDRIVER_API CFgnTblClmnFloat : public CFgnTblClmn {
  public:
    CFgnTblClmnFloat() = default;
    CFgnTblClmnFloat(const CFgnTblClmnFloat&) = default;
    CFgnTblClmnFloat& operator=(const CFgnTblClmnFloat&) = default;
    ~CFgnTblClmnFloat() override;

    // FgnClmnFloat with FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
    // Digits after the decimal point.
    virtual short GetDecimal(TFgnFmtErr& err) const = 0;
    // Total width in characters.
    virtual short GetWidth(TFgnFmtErr& err) const = 0;
};

// A column of double-precision values.
class MIFDRIVER_API CFgnTblClmnDbl : public CFgnTblClmn {
  public:
    CFgnTblClmnDbl() = default;
    CFgnTblClmnDbl(const CFgnTblClmnDbl&) = default;
    CFgnTblClmnDbl& operator=(const CFgnTblClmnDbl&) = default;
    ~CFgnTblClmnDbl() override;

    // FgnClmnDbl with FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
    // Digits after the decimal point.
    virtual short GetDecimal(TFgnFmtErr& err) const = 0;
    // Total width in characters.
    virtual short GetWidth(TFgnFmtErr& err) const = 0;
};

// A column of dates.
class MIFDRIVER_API CFgnTblClmnDte : public CFgnTblClmn {
  public:
    CFgnTblClmnDte() = default;
    CFgnTblClmnDte(const CFgnTblClmnDte&) = default;
    CFgnTblClmnDte& operator=(const CFgnTblClmnDte&) = default;
    ~CFgnTblClmnDte() override;

    // FgnClmnDte with FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
};

// A column of texts.
class MIFDRIVER_API CFgnTblClmnChar : public CFgnTblClmn {
  public:
    CFgnTblClmnChar() = default;
    CFgnTblClmnChar(const CFgnTblClmnChar&) = default;
    CFgnTblClmnChar& operator=(const CFgnTblClmnChar&) = default;
    ~CFgnTblClmnChar() override;

    // FgnClmnChar with FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
    // Width in characters.
    virtual short GetWidth(TFgnFmtErr& err) const = 0;
};

// A column of logical values.
class MIFDRIVER_API CFgnTblClmnLgcl : public CFgnTblClmn {
  public:
    CFgnTblClmnLgcl() = default;
    CFgnTblClmnLgcl(const CFgnTblClmnLgcl&) = default;
    CFgnTblClmnLgcl& operator=(const CFgnTblClmnLgcl&) = default;
    ~CFgnTblClmnLgcl() override;

    // FgnClmnLgcl with FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
};

// An attribute table with its rows. The column, row and field changes answer
// FgnErrReadOnly on a table that was read from a file; LinkLayer there, as on
// a table for all layers, does nothing and answers FgnErrNone.
class MIFDRIVER_API CFgnTbl {
  public:
    // The concrete class sets m_bReadOnly; it starts FgnFalse only so it is never read unset.
    CFgnTbl() : m_bReadOnly(FgnFalse) {}
    // Copies the read-only flag.
    CFgnTbl(const CFgnTbl& other) : m_bReadOnly(other.m_bReadOnly) {}
    // Copies the read-only flag.
    CFgnTbl& operator=(const CFgnTbl& other) {
        m_bReadOnly = other.m_bReadOnly;
        return *this;
    }
    virtual ~CFgnTbl();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // Adds a layer to the table's layer list (the name is copied); FgnErrNone
    // without a change on a read table or a table for all layers.
    virtual TFgnFmtErr LinkLayer(const char* layer) = 0;
    // Adds a text column; FgnErrFailed for an empty or repeated name or after the first AddRow.
    virtual TFgnFmtErr AddClmnChar(const char* name, TFgnBool key, TFgnBool indexed,
                                   short width) = 0;
    // Adds a double-precision column with its width and decimals.
    virtual TFgnFmtErr AddClmnDbl(const char* name, TFgnBool key, TFgnBool indexed, short width,
                                  short decimals) = 0;
    // Adds a date column.
    virtual TFgnFmtErr AddClmnDte(const char* name, TFgnBool key, TFgnBool indexed) = 0;
    // Adds a single-precision column with its width and decimals.
    virtual TFgnFmtErr AddClmnFloat(const char* name, TFgnBool key, TFgnBool indexed, short width,
                                    short decimals) = 0;
    // Adds a 16-bit integer column.
    virtual TFgnFmtErr AddClmnInt2(const char* name, TFgnBool key, TFgnBool indexed) = 0;
    // Adds a 32-bit integer column.
    virtual TFgnFmtErr AddClmnInt4(const char* name, TFgnBool key, TFgnBool indexed) = 0;
    // Adds a logical column.
    virtual TFgnFmtErr AddClmnLgcl(const char* name, TFgnBool key, TFgnBool indexed) = 0;
    // Opens a new row for the field setters; FgnErrFailed while one is open.
    virtual TFgnFmtErr AddRow() = 0;
    // FgnTrue when no current row remains (reading).
    virtual TFgnBool DoneRow(TFgnFmtErr& err) = 0;
    // The columns in order, owned by the table.
    virtual const std::list<const CFgnTblClmn*>* GetColumns(TFgnFmtErr& err) const = 0;
    // One value per column, in column order, owned by the table; null when not reading.
    virtual const std::list<const CFgnTblData*>* GetCurrentRow(TFgnFmtErr& err) const = 0;
    // The layer names, owned by the table; null with FgnErrAllLayers when it serves all layers.
    virtual const std::list<const char*>* GetLayers(TFgnFmtErr& err) const = 0;
    // The table name, owned by the table.
    virtual const char* GetName(TFgnFmtErr& err) const = 0;
    // Back to the first row (reading).
    virtual TFgnFmtErr RewindRow() = 0;
    // To the next row (reading).
    virtual TFgnFmtErr StepRow() = 0;
    // Stores the row opened by AddRow; FgnErrFailed when none is open.
    virtual TFgnFmtErr UpdateRow() = 0;
    // Sets a 16-bit integer field of the open row; FgnErrFailed for an unknown column or type.
    virtual TFgnFmtErr SetInt2Field(const char* column, short value) = 0;
    // Sets a 32-bit integer field of the open row.
    virtual TFgnFmtErr SetInt4Field(const char* column, long value) = 0;
    // Sets a single-precision field of the open row.
    virtual TFgnFmtErr SetFloatField(const char* column, float value) = 0;
    // Sets a double-precision field of the open row.
    virtual TFgnFmtErr SetDblField(const char* column, double value) = 0;
    // Sets a text field of the open row (the text is copied).
    virtual TFgnFmtErr SetCharField(const char* column, const char* value) = 0;
    // Sets a date field of the open row (the text is copied).
    virtual TFgnFmtErr SetDteField(const char* column, const char* value) = 0;
    // Sets a logical field of the open row.
    virtual TFgnFmtErr SetLgclField(const char* column, char value) = 0;

  protected:
    TFgnBool m_bReadOnly; // FgnTrue for a table read from a file: changes are refused
};

#endif

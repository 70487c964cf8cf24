// Internal header: the column classes of an attribute table.
//
// A column is built either from one column record of a parsed header
// (reading) or from the host's values (writing), and never changes after.
// Each concrete class derives from MIFClmn, which holds what every column
// shares, and virtually from its interface class, whose slot order the host
// relies on. Columns are owned by their table and are not copyable.
//
// Constructors may throw std::bad_alloc (the name is copied); the operations
// the host reaches never throw. A header column that does not exist (index
// outside the header, a null record) gives a column with a null name, neither
// indexed nor key.
#ifndef MIFDRIVER_TABLE_COLUMNS_H
#define MIFDRIVER_TABLE_COLUMNS_H

#include "common/owned_text.h"
#include "mifdriver/fgn_table.h"
#include "parser/records.h"

// What every column shares: the flags and the name.
class MIFClmn {
  public:
    // Copies name (null stays null); flags stored as given.
    MIFClmn(const char* name, TFgnBool key, TFgnBool indexed);
    // Column index (0-based) of hdr: its name, indexed when index + 1 is in
    // the header's Index list, key when the name is "MAPKEY" in any case.
    MIFClmn(int index, mif_hdr_t* hdr);
    virtual ~MIFClmn();
    MIFClmn(const MIFClmn&) = delete;
    MIFClmn& operator=(const MIFClmn&) = delete;

    // m_bIndexed, FgnErrNone.
    virtual TFgnBool GetIndexed(TFgnFmtErr& err);
    // m_bKey, FgnErrNone.
    virtual TFgnBool GetKey(TFgnFmtErr& err);
    // The name (may be null), FgnErrNone.
    virtual const char* GetName(TFgnFmtErr& err) const;

  protected:
    TFgnBool m_bIndexed;            // the column is indexed
    TFgnBool m_bKey;                // the column links rows to objects
    mifdriver::OwnedText m_pszName; // null only for a null host name
};

// Smallint.
class MIFClmnInt2 : public MIFClmn, public virtual CFgnTblClmnInt2 {
  public:
    MIFClmnInt2(int index, mif_hdr_t* hdr);
    MIFClmnInt2(const char* name, TFgnBool key, TFgnBool indexed);
    ~MIFClmnInt2() override;

    TFgnBool GetIndexed(TFgnFmtErr& err) override;
    TFgnBool GetKey(TFgnFmtErr& err) override;
    const char* GetName(TFgnFmtErr& err) const override;
    // FgnClmnInt2, FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
};

// Integer.
class MIFClmnInt4 : public MIFClmn, public virtual CFgnTblClmnInt4 {
  public:
    MIFClmnInt4(int index, mif_hdr_t* hdr);
    MIFClmnInt4(const char* name, TFgnBool key, TFgnBool indexed);
    ~MIFClmnInt4() override;

    TFgnBool GetIndexed(TFgnFmtErr& err) override;
    TFgnBool GetKey(TFgnFmtErr& err) override;
    const char* GetName(TFgnFmtErr& err) const override;
    // FgnClmnInt4, FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
};

// Float: from a header always width 25 and 12 decimals.
class MIFClmnFloat : public MIFClmn, public virtual CFgnTblClmnFloat {
  public:
    MIFClmnFloat(int index, mif_hdr_t* hdr);
    // Width and decimals stored unchecked.
    MIFClmnFloat(const char* name, short width, short decimals, TFgnBool key, TFgnBool indexed);
    ~MIFClmnFloat() override;

    TFgnBool GetIndexed(TFgnFmtErr& err) override;
    TFgnBool GetKey(TFgnFmtErr& err) override;
    const char* GetName(TFgnFmtErr& err) const override;
    // FgnClmnFloat, FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
    // m_nDecimal, FgnErrNone.
    short GetDecimal(TFgnFmtErr& err) const override;
    // m_nWidth, FgnErrNone.
    short GetWidth(TFgnFmtErr& err) const override;

  private:
    short m_nDecimal;
    short m_nWidth;
};

// Decimal (w, d).
class MIFClmnDbl : public MIFClmn, public virtual CFgnTblClmnDbl {
  public:
    // The record's width and decimals, clamped to the range of short.
    MIFClmnDbl(int index, mif_hdr_t* hdr);
    // Width and decimals stored unchecked.
    MIFClmnDbl(const char* name, short width, short decimals, TFgnBool key, TFgnBool indexed);
    ~MIFClmnDbl() override;

    TFgnBool GetIndexed(TFgnFmtErr& err) override;
    TFgnBool GetKey(TFgnFmtErr& err) override;
    const char* GetName(TFgnFmtErr& err) const override;
    // FgnClmnDbl, FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
    // m_nDecimal, FgnErrNone.
    short GetDecimal(TFgnFmtErr& err) const override;
    // m_nWidth, FgnErrNone.
    short GetWidth(TFgnFmtErr& err) const override;

  private:
    short m_nDecimal;
    short m_nWidth;
};

// Date.
class MIFClmnDte : public MIFClmn, public virtual CFgnTblClmnDte {
  public:
    MIFClmnDte(int index, mif_hdr_t* hdr);
    MIFClmnDte(const char* name, TFgnBool key, TFgnBool indexed);
    ~MIFClmnDte() override;

    TFgnBool GetIndexed(TFgnFmtErr& err) override;
    TFgnBool GetKey(TFgnFmtErr& err) override;
    const char* GetName(TFgnFmtErr& err) const override;
    // FgnClmnDte, FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
};

// Char (w).
class MIFClmnChar : public MIFClmn, public virtual CFgnTblClmnChar {
  public:
    // The record's width, clamped to the range of short.
    MIFClmnChar(int index, mif_hdr_t* hdr);
    // Width stored unchecked.
    MIFClmnChar(const char* name, short width, TFgnBool key, TFgnBool indexed);
    ~MIFClmnChar() override;

    TFgnBool GetIndexed(TFgnFmtErr& err) override;
    TFgnBool GetKey(TFgnFmtErr& err) override;
    const char* GetName(TFgnFmtErr& err) const override;
    // FgnClmnChar, FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
    // m_nWidth (characters), FgnErrNone.
    short GetWidth(TFgnFmtErr& err) const override;

  private:
    short m_nWidth;
};

// Logical.
class MIFClmnLgcl : public MIFClmn, public virtual CFgnTblClmnLgcl {
  public:
    MIFClmnLgcl(int index, mif_hdr_t* hdr);
    MIFClmnLgcl(const char* name, TFgnBool key, TFgnBool indexed);
    ~MIFClmnLgcl() override;

    TFgnBool GetIndexed(TFgnFmtErr& err) override;
    TFgnBool GetKey(TFgnFmtErr& err) override;
    const char* GetName(TFgnFmtErr& err) const override;
    // FgnClmnLgcl, FgnErrNone.
    TFgnClmnType GetType(TFgnFmtErr& err) override;
};

#endif

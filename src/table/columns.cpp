// Columns: built from a header column record or from the host's values.
#include "table/columns.h"

#include <climits>
#include <cstring>

namespace {

// The record of column index, or null when the header has none there.
const mif_col_t* column_record(int index, const mif_hdr_t* hdr) {
    // Returns null for a null header, a null column array, or an index outside 0 to ncols - 1;
    // within range the slot itself may still be null, which callers treat the same as a missing
    // column.
    if (hdr == nullptr || hdr->cols == nullptr || index < 0 || index >= hdr->ncols) return nullptr;
    return hdr->cols[index];
}

// Case-insensitive comparison against the six letters of "MAPKEY", followed by a check that the
// name ends there. "MapKey" matches; "MAPKEYS" fails at name[6]; "MAP" fails at i = 3, where its
// terminator differs from 'K'.
bool is_mapkey(const char* name) {
    static const char key[] = "MAPKEY";
    if (name == nullptr) return false;
    for (int i = 0; i < 6; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != key[i]) return false; // also stops at a shorter name's terminator
    }
    // Reached only after all six characters matched, so name[6] is inside the string or is its
    // terminator.
    return name[6] == 0;
}

// The header's Index list holds 1-based column numbers, so column 0 is indexed when the list
// contains 1. A null header, list or value array means no column is indexed.
bool is_indexed(int index, const mif_hdr_t* hdr) {
    const mif_intlist_t* list = hdr != nullptr ? hdr->index : nullptr;
    if (list == nullptr || list->values == nullptr) return false;
    for (int i = 0; i < list->count; ++i)
        if (list->values[i] == index + 1) return true;
    return false;
}

// Clamps instead of letting the cast wrap: 40000 becomes 32767 (a plain cast would give -25536),
// and -40000 becomes -32768.
short narrow(int v) {
    return static_cast<short>(v < SHRT_MIN ? SHRT_MIN : v > SHRT_MAX ? SHRT_MAX : v);
}

// Width from the column's record, or 0 when the header has no record at that index.
int record_width(int index, const mif_hdr_t* hdr) {
    const mif_col_t* col = column_record(index, hdr);
    return col != nullptr ? col->width : 0;
}

// Decimals from the column's record, or 0 when the header has no record at that index.
int record_decimals(int index, const mif_hdr_t* hdr) {
    const mif_col_t* col = column_record(index, hdr);
    return col != nullptr ? col->decimals : 0;
}

} // namespace

MIFClmn::MIFClmn(const char* name, TFgnBool key, TFgnBool indexed)
    : m_bIndexed(indexed), m_bKey(key), m_pszName(name) {}

// Both flags start false, so a missing record returns here with the name still null and neither
// flag set. The name is assigned before the flags are worked out.
MIFClmn::MIFClmn(int index, mif_hdr_t* hdr) : m_bIndexed(FgnFalse), m_bKey(FgnFalse) {
    const mif_col_t* col = column_record(index, hdr);
    if (col == nullptr) return;
    m_pszName.assign(col->name);
    m_bIndexed = is_indexed(index, hdr) ? FgnTrue : FgnFalse;
    m_bKey = is_mapkey(col->name) ? FgnTrue : FgnFalse;
}

MIFClmn::~MIFClmn() {}

TFgnBool MIFClmn::GetIndexed(TFgnFmtErr& err) {
    err = FgnErrNone;
    return m_bIndexed;
}

TFgnBool MIFClmn::GetKey(TFgnFmtErr& err) {
    err = FgnErrNone;
    return m_bKey;
}

const char* MIFClmn::GetName(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszName.get();
}

// The three shared operations of a concrete column forward to MIFClmn.
#define MIF_CLMN_FORWARDS(Class)                                                                   \
    TFgnBool Class::GetIndexed(TFgnFmtErr& err) {                                                  \
        return MIFClmn::GetIndexed(err);                                                           \
    }                                                                                              \
    TFgnBool Class::GetKey(TFgnFmtErr& err) {                                                      \
        return MIFClmn::GetKey(err);                                                               \
    }                                                                                              \
    const char* Class::GetName(TFgnFmtErr& err) const {                                            \
        return MIFClmn::GetName(err);                                                              \
    }

// Defines GetType to return the class's fixed type code. The type comes from which class was
// built, never from the header record.
#define MIF_CLMN_TYPE(Class, code)                                                                 \
    TFgnClmnType Class::GetType(TFgnFmtErr& err) {                                                 \
        err = FgnErrNone;                                                                          \
        return code;                                                                               \
    }

// Both constructors only pass their arguments on to MIFClmn; a Smallint column has no width of its
// own.
MIFClmnInt2::MIFClmnInt2(int index, mif_hdr_t* hdr) : MIFClmn(index, hdr) {}
MIFClmnInt2::MIFClmnInt2(const char* name, TFgnBool key, TFgnBool indexed)
    : MIFClmn(name, key, indexed) {}
MIFClmnInt2::~MIFClmnInt2() = default;
// The forwarding overrides send the interface's name and flag slots to the single implementation
// in MIFClmn.
MIF_CLMN_FORWARDS(MIFClmnInt2)
MIF_CLMN_TYPE(MIFClmnInt2, FgnClmnInt2)

MIFClmnInt4::MIFClmnInt4(int index, mif_hdr_t* hdr) : MIFClmn(index, hdr) {}
MIFClmnInt4::MIFClmnInt4(const char* name, TFgnBool key, TFgnBool indexed)
    : MIFClmn(name, key, indexed) {}
MIFClmnInt4::~MIFClmnInt4() = default;
MIF_CLMN_FORWARDS(MIFClmnInt4)
MIF_CLMN_TYPE(MIFClmnInt4, FgnClmnInt4)

// A Float column of a header takes nothing from the record.
MIFClmnFloat::MIFClmnFloat(int index, mif_hdr_t* hdr)
    : MIFClmn(index, hdr), m_nDecimal(12), m_nWidth(25) {}
// Stores the host's width and decimals exactly as given; only the header constructor above
// substitutes 25 and 12.
MIFClmnFloat::MIFClmnFloat(const char* name, short width, short decimals, TFgnBool key,
                           TFgnBool indexed)
    : MIFClmn(name, key, indexed), m_nDecimal(decimals), m_nWidth(width) {}
MIFClmnFloat::~MIFClmnFloat() = default;
MIF_CLMN_FORWARDS(MIFClmnFloat)
MIF_CLMN_TYPE(MIFClmnFloat, FgnClmnFloat)

short MIFClmnFloat::GetDecimal(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_nDecimal;
}

short MIFClmnFloat::GetWidth(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_nWidth;
}

// The record's decimals and width each pass through narrow, so an out-of-range record value is
// clamped rather than wrapped. A missing record gives 0 for both.
MIFClmnDbl::MIFClmnDbl(int index, mif_hdr_t* hdr)
    : MIFClmn(index, hdr), m_nDecimal(narrow(record_decimals(index, hdr))),
      m_nWidth(narrow(record_width(index, hdr))) {}
MIFClmnDbl::MIFClmnDbl(const char* name, short width, short decimals, TFgnBool key,
                       TFgnBool indexed)
    : MIFClmn(name, key, indexed), m_nDecimal(decimals), m_nWidth(width) {}
MIFClmnDbl::~MIFClmnDbl() = default;
MIF_CLMN_FORWARDS(MIFClmnDbl)
MIF_CLMN_TYPE(MIFClmnDbl, FgnClmnDbl)

short MIFClmnDbl::GetDecimal(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_nDecimal;
}

short MIFClmnDbl::GetWidth(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_nWidth;
}

MIFClmnDte::MIFClmnDte(int index, mif_hdr_t* hdr) : MIFClmn(index, hdr) {}
MIFClmnDte::MIFClmnDte(const char* name, TFgnBool key, TFgnBool indexed)
    : MIFClmn(name, key, indexed) {}
MIFClmnDte::~MIFClmnDte() = default;
MIF_CLMN_FORWARDS(MIFClmnDte)
MIF_CLMN_TYPE(MIFClmnDte, FgnClmnDte)

MIFClmnChar::MIFClmnChar(int index, mif_hdr_t* hdr)
    : MIFClmn(index, hdr), m_nWidth(narrow(record_width(index, hdr))) {}
// The host's width is stored as given; the header constructor instead takes the record's width
// through narrow.
MIFClmnChar::MIFClmnChar(const char* name, short width, TFgnBool key, TFgnBool indexed)
    : MIFClmn(name, key, indexed), m_nWidth(width) {}
MIFClmnChar::~MIFClmnChar() = default;
MIF_CLMN_FORWARDS(MIFClmnChar)
MIF_CLMN_TYPE(MIFClmnChar, FgnClmnChar)

short MIFClmnChar::GetWidth(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_nWidth;
}

// Like the other fixed-size types, a Logical column carries only the name and flags from MIFClmn.
MIFClmnLgcl::MIFClmnLgcl(int index, mif_hdr_t* hdr) : MIFClmn(index, hdr) {}
MIFClmnLgcl::MIFClmnLgcl(const char* name, TFgnBool key, TFgnBool indexed)
    : MIFClmn(name, key, indexed) {}
MIFClmnLgcl::~MIFClmnLgcl() = default;
MIF_CLMN_FORWARDS(MIFClmnLgcl)
MIF_CLMN_TYPE(MIFClmnLgcl, FgnClmnLgcl)

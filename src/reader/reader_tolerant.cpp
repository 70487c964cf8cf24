// The reader's tolerant reading: its settings, its messages, skipping broken
// objects, and the accessors that give tools what the host interface cannot
// carry (later column types as read, whole Collections, the CoordSys clause's
// numbers as written).
//
// What this needs beyond the installed class lives in MIFReaderExtras, beside
// the reader (reader_extras.h).
#include "mifdriver/feature.h"
#include "mifdriver/mif_reader.h"

#include "model/collection.h"
#include "model/settings.h"
#include "parser/mid.h"
#include "parser/parser.h"
#include "reader/reader_extras.h"
#include "table/table.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Strips spaces and tabs and lowercases ASCII letters, then accepts only "1", "yes", "true" or
// "on". For example " Yes " becomes "yes" and is on, while "", "2" or "enable" are off.
bool setting_on(const std::string& value) {
    std::string v;
    for (char c : value)
        if (c != ' ' && c != '\t') v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return v == "1" || v == "yes" || v == "true" || v == "on";
}

// Compares two strings character by character, ignoring ASCII case. The final test makes a prefix
// fail: for "UTF-8" against "UTF-80", a ends while b still holds '0', so the result is false.
bool same_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// A null charset is not UTF-8. "Neutral" counts the same as "UTF-8", in any case.
bool utf8_charset(const char* charset) {
    return charset != nullptr && (same_nocase(charset, "UTF-8") || same_nocase(charset, "Neutral"));
}

// The text pointer points into the extras' own string. It goes stale once MR_StartLoad clears the
// lists or MIF_ForgetReaderExtras drops the extras.
void fill(MIFReadMessage& out, const MIFReaderMessage& in) {
    out.text = in.text.c_str();
    out.line = in.line;
    out.column = in.column;
}

// Header types not listed here, MIF_COL_CHAR among them, all map to Char.
mifdriver::ColumnType column_type(int headerType) {
    switch (headerType) {
    case MIF_COL_INTEGER:
        return mifdriver::ColumnType::Integer;
    case MIF_COL_SMALLINT:
        return mifdriver::ColumnType::SmallInt;
    case MIF_COL_DECIMAL:
        return mifdriver::ColumnType::Decimal;
    case MIF_COL_FLOAT:
        return mifdriver::ColumnType::Float;
    case MIF_COL_DATE:
        return mifdriver::ColumnType::Date;
    case MIF_COL_LOGICAL:
        return mifdriver::ColumnType::Logical;
    case MIF_COL_LARGEINT:
        return mifdriver::ColumnType::LargeInt;
    case MIF_COL_TIME:
        return mifdriver::ColumnType::Time;
    case MIF_COL_DATETIME:
        return mifdriver::ColumnType::DateTime;
    default:
        return mifdriver::ColumnType::Char;
    }
}

// Copies the first count texts exactly as written. A null list gives an empty vector. push_back
// can throw std::bad_alloc, which the callers catch.
std::vector<std::string> texts(const mif_numlist_t* list) {
    std::vector<std::string> out;
    if (list == nullptr) return out;
    for (int k = 0; k < list->count; ++k) out.push_back(list->texts[k]);
    return out;
}

} // namespace

// ---- settings --------------------------------------------------------------------

void MIFReader::SetTolerant(bool on) {
    // MIF_ReaderExtras makes the extras on first use and may throw. The stored 1 or 0 overrides
    // the settings file at the next MR_StartLoad.
    try {
        MIF_ReaderExtras(this).tolerant = on ? 1 : 0;
    } catch (...) {
        // Out of memory: the setting stays as it was.
    }
}

void MIFReader::SetSkipFailures(bool on) {
    try {
        MIF_ReaderExtras(this).skipFailures = on ? 1 : 0;
    } catch (...) {
    }
}

void MIFReader::SetDecimalComma(bool on) {
    try {
        MIF_ReaderExtras(this).decimalComma = on ? 1 : 0;
    } catch (...) {
    }
}

// Before a load this reports only an explicit setter value, so -1 (unset) reads as false even when
// the settings file would turn it on. Once loaded, it reports what the load decided.
bool MIFReader::GetTolerant() const {
    const MIFReaderExtras* x = MIF_FindReaderExtras(this);
    if (x == nullptr) return false;
    return m_bLoaded ? x->tolerantOn : x->tolerant == 1;
}

bool MIFReader::GetSkipFailures() const {
    const MIFReaderExtras* x = MIF_FindReaderExtras(this);
    if (x == nullptr) return false;
    return m_bLoaded ? x->skipOn : x->skipFailures == 1;
}

bool MIFReader::GetDecimalComma() const {
    const MIFReaderExtras* x = MIF_FindReaderExtras(this);
    if (x == nullptr) return false;
    return m_bLoaded ? x->commaOn : x->decimalComma == 1;
}

// Has no try of its own, so std::bad_alloc from MIF_ReaderExtras reaches the caller. Every message
// of the previous load is dropped here, and texts handed out earlier through fill go stale.
void MIFReader::MR_StartLoad() {
    MIFReaderExtras& x = MIF_ReaderExtras(this);
    std::string value;
    // An explicit setter value (0 or 1) wins. Otherwise the key under "Reading" in the settings
    // file decides, defaulting to "0" (off) when absent.
    auto decide = [&](int set, const char* key) {
        if (set >= 0) return set == 1;
        return GetSetting("Reading", key, "0", value) && setting_on(value);
    };
    x.tolerantOn = decide(x.tolerant, "Tolerant");
    x.skipOn = decide(x.skipFailures, "SkipFailures");
    x.commaOn = decide(x.decimalComma, "DecimalComma");
    x.warnings.clear();
    // Clearing forms lets each warning form be reported once again in this load.
    x.forms = 0;
    x.skippedCount = 0;
    x.skipped.clear();
    x.skippedStarts.clear();
    x.skippedRows.clear();
    x.hasError = false;
    x.error = MIFReaderMessage();
}

// Does nothing when no extras exist yet or the header already declares UTF-8 or Neutral. The mark
// gets the form number MIF_FORM_COUNT, so Warn deduplicates it apart from the parser's own forms.
void MIFReader::MR_NoteMidBom() {
    MIFReaderExtras* x = MIF_FindReaderExtras(this);
    if (x == nullptr || m_pHdr == nullptr || utf8_charset(m_pHdr->charset)) return;
    x->Warn(MIF_FORM_COUNT, // a form of its own: the .MID's mark
            std::string("dropped a UTF-8 byte order mark at the start of the .MID, ") +
                (m_pHdr->charset != nullptr
                     ? std::string("whose .MIF has Charset \"") + m_pHdr->charset + "\""
                     : std::string("whose .MIF names no Charset")),
            0, 0);
}

// ---- messages -------------------------------------------------------------------

void MIFReader::MR_KeepError(const char* text) {
    // A given text is kept with line and column 0. With no text, the source's current message and
    // position are used. If both are null, nothing changes and any earlier error stays.
    try {
        MIFReaderExtras& x = MIF_ReaderExtras(this);
        long line = 0, column = 0;
        const char* why = text;
        if (why == nullptr) why = mif_src_error_message(m_pMifSrc, &line, &column);
        if (why == nullptr) return;
        x.error.text = why;
        x.error.line = line;
        x.error.column = column;
        x.hasError = true;
    } catch (...) {
        // Out of memory: the reason is lost, the result code stays.
    }
}

int MIFReader::GetWarningCount() const {
    const MIFReaderExtras* x = MIF_FindReaderExtras(this);
    return x != nullptr ? static_cast<int>(x->warnings.size()) : 0;
}

bool MIFReader::GetWarning(int i, MIFReadMessage& message) const {
    const MIFReaderExtras* x = MIF_FindReaderExtras(this);
    if (x == nullptr || i < 0 || static_cast<size_t>(i) >= x->warnings.size()) return false;
    fill(message, x->warnings[static_cast<size_t>(i)]);
    return true;
}

// skippedCount counts every distinct skipped object, but skipped holds at most kMaxSkipped
// entries. The count can therefore exceed the range GetSkipped accepts.
long long MIFReader::GetSkippedCount() const {
    const MIFReaderExtras* x = MIF_FindReaderExtras(this);
    return x != nullptr ? x->skippedCount : 0;
}

bool MIFReader::GetSkipped(int i, MIFReadMessage& message) const {
    const MIFReaderExtras* x = MIF_FindReaderExtras(this);
    if (x == nullptr || i < 0 || static_cast<size_t>(i) >= x->skipped.size()) return false;
    fill(message, x->skipped[static_cast<size_t>(i)]);
    return true;
}

// While loaded, the live source's current error comes first. The kept copy is the fallback, and it
// still answers after the source is closed.
bool MIFReader::GetErrorMessage(MIFReadMessage& message) const {
    if (m_bLoaded && m_pMifSrc != nullptr) {
        long line = 0, column = 0;
        const char* text = mif_src_error_message(m_pMifSrc, &line, &column);
        if (text != nullptr) {
            message.text = text;
            message.line = line;
            message.column = column;
            return true;
        }
    }
    const MIFReaderExtras* x = MIF_FindReaderExtras(this);
    if (x == nullptr || !x->hasError) return false;
    fill(message, x->error);
    return true;
}

// ---- skipping broken objects ---------------------------------------------------------

mif_obj* MIFReader::MR_SkipBroken() {
    // Loops while skipping is on and the source reports an error. Each pass records a first-seen
    // object, advances the key sequence past its row, resyncs to the next object keyword and
    // parses again. It returns the first object that parses. It returns null when skipping is off,
    // or when the source ends or its error clears without yielding an object.
    MIFReaderExtras* x = MIF_FindReaderExtras(this);
    mif_obj* obj = nullptr;
    while (obj == nullptr && x != nullptr && x->skipOn && m_pMifSrc != nullptr &&
           mif_src_error(m_pMifSrc).code != MIF_ERR_NONE) {
        // A rewind meets the same broken object again: it is counted once.
        const bool again = !x->skippedStarts.insert(m_pMifSrc->obj_start).second;
        if (!again) {
            ++x->skippedCount;
            if (x->skipped.size() < MIFReaderExtras::kMaxSkipped) {
                long line = 0, column = 0;
                const char* why = mif_src_error_message(m_pMifSrc, &line, &column);
                mif_error_t error = mif_src_error(m_pMifSrc);
                // Without a source message the text falls back to a fixed phrase, with the line
                // taken from the error record and column 0.
                if (why == nullptr) {
                    why = "it does not parse";
                    line = error.line;
                }
                x->skipped.push_back(MIFReaderMessage{"skipped the object at line " +
                                                          std::to_string(m_pMifSrc->obj_line) +
                                                          ": " + why,
                                                      line, column});
            }
        }
        // Its .MID row goes with it: the keys of the objects after it stay theirs.
        long row = 0;
        // With a key column, the row is the key table's current row, read before stepping past it.
        // With generated keys, m_nNextKey 7 makes row 7 and the next object is keyed 8, just as if
        // this object had been built.
        if (m_nKeyClmn != 0) {
            if (m_pKeyTbl != nullptr) {
                row = m_pKeyTbl->MT_RowNumber();
                m_pKeyTbl->StepRow();
            }
        } else {
            row = m_nNextKey;
            if (m_nNextKey < INT_MAX) ++m_nNextKey;
        }
        // Row 0 (no key table) is not listed, and a repeated object still advances the keys.
        // lower_bound keeps the list sorted and without duplicates: 5 goes into {3,8} before 8,
        // giving {3,5,8}.
        if (row > 0 && !again) {
            auto at = std::lower_bound(x->skippedRows.begin(), x->skippedRows.end(), row);
            if (at == x->skippedRows.end() || *at != row) x->skippedRows.insert(at, row);
            if (m_pTbl != nullptr) m_pTbl->MT_SetSkippedRows(&x->skippedRows);
        }
        // The tolerant setting chooses which set of object keywords the lexer searches for.
        mif_lex_resync(m_pMifSrc, mif_object_keywords(x->tolerantOn));
        obj = mif_next_object(m_pMifSrc);
    }
    return obj;
}

// ---- values and objects as read --------------------------------------------------------

bool MIFReader::GetColumnType(int i, mifdriver::ColumnType& type) const {
    // i is 0-based, and header types this reader does not name are reported as Char.
    if (i < 0 || i >= GetColumnCount() || m_pHdr->cols == nullptr || m_pHdr->cols[i] == nullptr)
        return false;
    type = column_type(m_pHdr->cols[i]->type);
    return true;
}

// column is 0-based and is checked against the column count; the value itself comes from the
// table's current row.
bool MIFReader::GetLargeIntAsRead(int column, long long& value) const {
    if (m_pTbl == nullptr || column < 0 || column >= GetColumnCount()) return false;
    return m_pTbl->MT_GetLargeIntAsRead(column, value);
}

bool MIFReader::GetTimeAsRead(int column, mifdriver::DateTime& value) const {
    if (m_pTbl == nullptr || column < 0 || column >= GetColumnCount()) return false;
    return m_pTbl->MT_GetTimeAsRead(column, value);
}

bool MIFReader::GetCurrentCollection(mifdriver::Geometry& geometry, mifdriver::Style& style) const {
    // Only a current object of kind Collection qualifies. Any exception while converting it,
    // std::bad_alloc included, yields false.
    if (!m_bLoaded || m_pCurObj == nullptr || m_pCurObj->type != MIF_OBJ_COLLECTION) return false;
    try {
        return MIF_FeatureOf(m_pCurObj, geometry, style);
    } catch (...) {
        return false;
    }
}

// Everything is built into cs and moved into out only on success, so out keeps its old value on
// failure. A header without CoordSys yields a default cs and true.
bool MIFReader::GetCoordSysAsRead(MIFCoordSysAsRead& out) const {
    if (!m_bLoaded || m_pHdr == nullptr) return false;
    try {
        MIFCoordSysAsRead cs;
        const mif_coordsys_t* c = m_pHdr->coordsys;
        if (c != nullptr) {
            cs.earth = c->earth;
            if (c->units != nullptr) cs.units = c->units;
            if (c->proj_numbers != nullptr) {
                // The numbers as written are preferred. Otherwise the parsed values go through
                // std::to_string, which prints like "%f": 0.5 becomes "0.500000".
                cs.projection = texts(c->proj_numbers);
            } else if (c->projection != nullptr) {
                for (int k = 0; k < c->projection->count; ++k)
                    cs.projection.push_back(std::to_string(c->projection->values[k]));
            }
            if (c->proj_units != nullptr) cs.projectionUnits = c->proj_units;
            cs.parameters = texts(c->proj_params);
            if (c->affine_units != nullptr) cs.affineUnits = c->affine_units;
            cs.affine = texts(c->affine);
            if (c->bounds != nullptr) {
                cs.hasBounds = true;
                cs.x1 = c->bounds->pt1.x;
                cs.y1 = c->bounds->pt1.y;
                cs.x2 = c->bounds->pt2.x;
                cs.y2 = c->bounds->pt2.y;
            }
        }
        out = std::move(cs);
    } catch (...) {
        return false;
    }
    return true;
}

// Returns false when the header has no transform. The numbers as written are preferred, with
// std::to_string ("%f") used for parsed values otherwise.
bool MIFReader::GetTransformAsRead(std::vector<std::string>& numbers) const {
    if (!m_bLoaded || m_pHdr == nullptr || m_pHdr->transform == nullptr) return false;
    try {
        if (m_pHdr->transform_numbers != nullptr) {
            numbers = texts(m_pHdr->transform_numbers);
        } else {
            numbers.clear();
            for (int k = 0; k < m_pHdr->transform->count; ++k)
                numbers.push_back(std::to_string(m_pHdr->transform->values[k]));
        }
    } catch (...) {
        return false;
    }
    return true;
}

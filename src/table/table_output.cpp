// Output of a write-mode table: the Index line and the Columns section of the
// MIF header, and the .MID rows matched to the objects by the key column.
//
// The hidden MAPKEY column. In a table of two or more columns the first one
// named MAPKEY (ASCII letters in any case) only links rows to objects: it is
// left out of the Index line, the Columns section and the rows.
//
// Key texts. Rows are matched to entities by the text form of their key
// column value (integers in decimal, Float and Decimal as "%.*f" with the
// column's decimals cut to its width, dates in their stored form, texts as
// they are), compared with MIFKeyCompare. Rows are sorted by that text; the
// entities come sorted the same way, so one forward walk pairs them.
//
// Every number is formatted with std::to_chars, which ignores the locale.
#include "common/text.h"
#include "interface/call_guard.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "table/field_values.h"
#include "table/table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using mifdriver::guarded_call;
namespace cp = mifdriver::platform;

namespace {

// Counted in characters, not bytes: a multibyte character counts as one, so a printed name may
// take more than 31 bytes.
const int kMaxNameChars = 31;

// The list holds const pointers, but the column getters used below (GetIndexed, GetType, GetWidth,
// GetDecimal, GetKey) are called on non-const objects, so the const is cast away only for those
// calls.
CFgnTblClmn* mutable_clmn(const CFgnTblClmn* c) {
    return const_cast<CFgnTblClmn*>(c);
}

// Only ASCII a-z are folded to upper case, so "MapKey" matches. The loop returns at the first
// mismatch, so a shorter name such as "MAP" fails at its terminator and is never read past it.
// "MAPKEYS" fails because the seventh byte must be the terminator.
bool is_mapkey(const char* name) {
    static const char key[] = "MAPKEY";
    if (name == nullptr) return false;
    for (int i = 0; i < 6; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != key[i]) return false;
    }
    return name[6] == 0;
}

// 24 bytes hold any 64-bit integer with its sign. The result code is not checked because the text
// always fits for the short, int, long and size_t values passed here.
template <class T>
std::string integer_text(T v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// "%.*f" without the locale; a negative precision counts as 0.
std::string fixed_text(double v, int precision) {
    // Example: fixed_text(2.5, 1) gives "2.5", and fixed_text(1.25, -3) is treated as precision 0
    // and gives "1".
    if (precision < 0) precision = 0;
    // A finite double has at most 309 digits before the point.
    std::string buf(static_cast<size_t>(precision) + 320, '\0');
    auto r = std::to_chars(&buf[0], &buf[0] + buf.size(), v, std::chars_format::fixed, precision);
    // If to_chars fails, the caller gets "" rather than a partial number.
    if (r.ec != std::errc()) return std::string();
    buf.resize(static_cast<size_t>(r.ptr - &buf[0]));
    return buf;
}

using flags_restorer = mifdriver::stream_flags_restorer;

} // namespace

int MIFKeyCompare(const char* a, const char* b) {
    return mifdriver::ascii_compare_nocase(a, b);
}

// The answer is computed once and then served from m_nMagicClmn while m_bMagicValid is nonzero.
// Read tables answer -1 without touching the cache.
int MIFTbl::findMagicCol() {
    if (m_bReadOnly == FgnTrue) return -1;
    if (m_bMagicValid == 0) {
        m_nMagicClmn = -1;
        // A single column named MAPKEY stays a printed column, because only tables of two or more
        // columns hide it.
        if (m_Clmns.size() >= 2) {
            int i = 0;
            for (const CFgnTblClmn* c : m_Clmns) {
                TFgnFmtErr err = FgnErrNone;
                if (is_mapkey(c->GetName(err))) {
                    m_nMagicClmn = i;
                    break;
                }
                ++i;
            }
        }
        m_bMagicValid = 1;
    }
    return m_nMagicClmn;
}

TFgnFmtErr MIFTbl::MT_PrintUnique(std::ostream&) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return FgnErrNone;
}

TFgnFmtErr MIFTbl::MT_PrintIndex(std::ostream& out) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    // A stream that has already failed is refused before guarded_call, which turns any throw
    // inside the lambda into an error code.
    if (!out) return FgnErrFailed;
    return guarded_call([&] {
        int magic = findMagicCol();
        int i = 0;
        int printed = 0;
        bool any = false;
        for (const CFgnTblClmn* c : m_Clmns) {
            // Positions count printed columns only. Example: columns MAPKEY, A (indexed), B, C
            // (indexed) give magic 0, A as 1 and C as 3, so the line is "Index 1,3".
            if (i++ == magic) continue;
            ++printed;
            TFgnFmtErr err = FgnErrNone;
            TFgnBool indexed = mutable_clmn(c)->GetIndexed(err);
            // A failing getter stops the walk and returns that getter's own code instead of
            // FgnErrFailed.
            if (err != FgnErrNone) return err;
            if (indexed != FgnTrue) continue;
            out << (any ? "," : "Index ") << integer_text(printed);
            any = true;
        }
        // The newline goes out only after at least one number, so no bare "Index" line is ever
        // written.
        if (any) out << '\n';
        return out ? FgnErrNone : FgnErrFailed;
    });
}

TFgnFmtErr MIFTbl::MT_PrintTableStructure(std::ostream& out) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    if (!out || m_Clmns.empty()) return FgnErrFailed;
    return guarded_call([&] {
        int magic = findMagicCol();
        // The hidden column is not counted. Example: MAPKEY, A, B and C give "Columns 3".
        size_t count = m_Clmns.size() - (magic >= 0 ? 1 : 0);
        out << "Columns " << integer_text(count) << '\n';
        if (!out) return FgnErrFailed;
        // The names are rebuilt on every call, so they follow the current columns. m_FixedNames is
        // indexed by column position, with the hidden column included, so positions match the loop
        // below.
        MT_FixColumnNames();
        int i = 0;
        for (const CFgnTblClmn* c : m_Clmns) {
            int position = i++;
            TFgnFmtErr err = FgnErrNone;
            const char* name = c->GetName(err);
            if (name == nullptr || err != FgnErrNone || position == magic) continue;
            CFgnTblClmn* column = mutable_clmn(c);
            std::string type;
            switch (column->GetType(err)) {
            case FgnClmnInt2:
                type = "Smallint";
                break;
            case FgnClmnInt4:
                type = "Integer";
                break;
            case FgnClmnFloat:
            case FgnClmnDbl: {
                short width = 0;
                short decimals = 0;
                TFgnFmtErr werr = FgnErrNone;
                TFgnFmtErr derr = FgnErrNone;
                // Float and Decimal columns are both printed as Decimal. Their width and decimals
                // come from whichever of the two column classes the object is.
                if (auto* f = dynamic_cast<CFgnTblClmnFloat*>(column)) {
                    width = f->GetWidth(werr);
                    decimals = f->GetDecimal(derr);
                } else if (auto* d = dynamic_cast<CFgnTblClmnDbl*>(column)) {
                    width = d->GetWidth(werr);
                    decimals = d->GetDecimal(derr);
                } else {
                    return FgnErrBadClmnType;
                }
                if (werr != FgnErrNone) return werr;
                if (derr != FgnErrNone) return derr;
                // The width is capped at 20, so a column of width 25 and 2 decimals prints as
                // "Decimal(20,2)". The decimals are printed as they are.
                type = "Decimal(" + integer_text(std::min<int>(width, 20)) + "," +
                       integer_text(decimals) + ")";
                break;
            }
            case FgnClmnDte:
                type = "Date";
                break;
            case FgnClmnChar: {
                auto* ch = dynamic_cast<CFgnTblClmnChar*>(column);
                if (ch == nullptr) return FgnErrBadClmnType;
                TFgnFmtErr werr = FgnErrNone;
                short width = ch->GetWidth(werr);
                if (werr != FgnErrNone) return werr;
                type = "Char(" + integer_text(width) + ")";
                break;
            }
            case FgnClmnLgcl:
                type = "Logical";
                break;
            default:
                // An error from GetType is reported in preference to FgnErrBadClmnType.
                if (err != FgnErrNone) return err;
                return FgnErrBadClmnType;
            }
            if (err != FgnErrNone) return err;
            const std::string& printedName =
                static_cast<size_t>(position) < m_FixedNames.size() ? m_FixedNames[position] : "";
            out << '\t' << printedName << ' ' << type << '\n';
            if (!out) return FgnErrFailed;
        }
        return FgnErrNone;
    });
}

void MIFTbl::MT_FixColumnNames() {
    // The code page follows the process's LC_CTYPE, so the same names can be printed differently
    // under another locale.
    cp::CodePage page = cp::ActiveCodePage();
    m_FixedNames.clear();
    m_FixedNames.reserve(m_Clmns.size());
    int i = 0;
    for (const CFgnTblClmn* c : m_Clmns) {
        TFgnFmtErr err = FgnErrNone;
        const char* name = c->GetName(err);
        if (name == nullptr) name = "";
        std::string fixed;
        int chars = 0;
        // The chars counter counts characters, so truncation never splits a multibyte character.
        // Example: "Net sales %" becomes "Net_sales__", and a 40-letter ASCII name keeps its first
        // 31 letters.
        for (const char* p = name; *p != 0 && chars < kMaxNameChars; ++chars) {
            int len = cp::CharLength(page, p);
            if (len > 1) {
                fixed.append(p, static_cast<size_t>(len)); // a multibyte character stays whole
            } else if (cp::IsLetterOrDigit(page, p) || cp::IsSingleByteLetter(page, p) ||
                       cp::IsSingleByteKatakana(page, static_cast<unsigned char>(*p))) {
                fixed += *p;
            } else {
                fixed += '_';
            }
            // The pointer advances by the character's byte length, so the next test starts at the
            // next character.
            p += len;
        }
        // Each attempt appends the next number to the name as it stands;
        // candidates of one number length differ in their number, so the
        // loop ends once it has passed the earlier names.
        for (int n = 0; MT_MatchColumn(&fixed[0], i) == 1; ++n) {
            std::string number = integer_text(n);
            // Whole characters are dropped from the end, found with PrevChar, until the name plus
            // the number fits in 31 characters. Example: a colliding 31-character name loses its
            // last character and gains "0".
            while (!fixed.empty() &&
                   cp::CharCount(page, fixed.c_str()) + number.size() > kMaxNameChars) {
                const char* start = fixed.c_str();
                const char* last = cp::PrevChar(page, start, start + fixed.size());
                fixed.resize(static_cast<size_t>(last - start));
            }
            fixed += number;
        }
        m_FixedNames.push_back(std::move(fixed));
        ++i;
    }
}

// count is clamped to the names built so far, so a count larger than m_FixedNames cannot index
// past it. The candidate is only read.
int MIFTbl::MT_MatchColumn(char* candidate, int count) {
    cp::CodePage page = cp::ActiveCodePage();
    int n = std::min(count, static_cast<int>(m_FixedNames.size()));
    for (int i = 0; i < n; ++i)
        if (cp::CompareNoCase(page, m_FixedNames[i].c_str(), candidate) == 0) return 1;
    return 0;
}

// The file is opened on the first row printed, not when the table is made, so a table with no rows
// written never creates its file here.
TFgnFmtErr MIFTbl::MT_PrintRow(std::ostream&, CFgnTblData** row) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    if (!m_Out.is_open()) {
        const char* path = m_pszName.get();
        if (path == nullptr) return FgnErrNoFileName;
        // Opening a FIFO for writing would wait for a reader.
        if (cp::IsNonRegularFile(path)) return FgnErrBadState;
        // Earlier failure flags are cleared so that this open attempt is judged by is_open alone.
        m_Out.clear();
        // The buffer is attached before the file is opened. The header notes that m_OutBuffer
        // outlives m_Out.
        cp::UseOutputBuffer(m_Out, m_OutBuffer);
        cp::OpenOutputFile(m_Out, path);
        if (!m_Out.is_open()) return FgnErrBadState;
    }
    if (!m_Out) return FgnErrFailed;
    return guarded_call([&] {
        flags_restorer restore(m_Out);
        cp::CodePage page = cp::ActiveCodePage();
        int magic = findMagicCol();
        int count = static_cast<int>(m_Clmns.size());
        // last is the 1-based position after which no comma is written. Example: columns A, B,
        // MAPKEY give count 3, magic 2 and last 2, so the line is "a,b". MAPKEY, A, B give last 3
        // and also "a,b".
        int last = magic >= 0 && magic == count - 1 ? count - 1 : count;
        std::string line;
        int p = 0;
        for (const CFgnTblClmn* c : m_Clmns) {
            ++p;
            if (p - 1 == magic) continue;
            // A null row or a null entry prints an empty field but keeps its comma, for example
            // ",5".
            const CFgnTblData* value = row != nullptr ? row[p - 1] : nullptr;
            if (value != nullptr) {
                TFgnFmtErr err = FgnErrNone;
                CFgnTblClmn* column = mutable_clmn(c);
                switch (column->GetType(err)) {
                case FgnClmnInt2:
                    if (auto* v = dynamic_cast<const CFgnTblDataInt2*>(value)) {
                        line += integer_text(v->GetData(err));
                        break;
                    }
                    return FgnErrFailed;
                case FgnClmnInt4:
                    if (auto* v = dynamic_cast<const CFgnTblDataInt4*>(value)) {
                        line += integer_text(v->GetData(err));
                        break;
                    }
                    return FgnErrFailed;
                case FgnClmnFloat:
                case FgnClmnDbl: {
                    short decimals = 0;
                    if (auto* f = dynamic_cast<CFgnTblClmnFloat*>(column))
                        decimals = f->GetDecimal(err);
                    else if (auto* d = dynamic_cast<CFgnTblClmnDbl*>(column))
                        decimals = d->GetDecimal(err);
                    double number = 0;
                    if (auto* v = dynamic_cast<const CFgnTblDataFloat*>(value))
                        number = v->GetData(err);
                    else if (auto* w = dynamic_cast<const CFgnTblDataDbl*>(value))
                        number = w->GetData(err);
                    else
                        return FgnErrFailed;
                    if (!std::isfinite(number)) {
                        const char* name = column->GetName(err);
                        m_sProblem = std::string("column '") + (name != nullptr ? name : "") +
                                     "' holds a number that is not finite";
                        return FgnErrFailed;
                    }
                    // One more decimal is written than the column declares. Example: a Decimal
                    // column with 2 decimals writes 3.14159 as "3.142".
                    line += fixed_text(number, decimals + 1);
                    break;
                }
                case FgnClmnDte:
                    if (auto* v = dynamic_cast<const CFgnTblDataDte*>(value)) {
                        const char* text = v->GetData(err);
                        // An empty or null date gives an empty field. Anything else goes through
                        // mid_date.
                        if (text != nullptr && *text != 0) line += mifdriver::mid_date(text);
                        break;
                    }
                    return FgnErrFailed;
                case FgnClmnChar:
                    if (auto* v = dynamic_cast<const CFgnTblDataChar*>(value)) {
                        const char* text = v->GetData(err);
                        line += '"';
                        // A quote is doubled only when it is a single-byte character, so a trail
                        // byte of a multibyte character that equals '"' is copied once. Example:
                        // He said "hi" is written as "He said ""hi""".
                        for (const char* s = text != nullptr ? text : ""; *s != 0;) {
                            int len = cp::CharLength(page, s);
                            if (len == 1 && *s == '"') line += '"';
                            line.append(s, static_cast<size_t>(len));
                            s += len;
                        }
                        line += '"';
                        break;
                    }
                    return FgnErrFailed;
                case FgnClmnLgcl:
                    if (auto* v = dynamic_cast<const CFgnTblDataLgcl*>(value)) {
                        // Only the value 1 prints T, and every other value prints F.
                        line += v->GetData(err) == 1 ? "T" : "F";
                        break;
                    }
                    return FgnErrFailed;
                default:
                    return FgnErrFailed;
                }
            }
            if (p != last) line += ',';
        }
        // The line is built whole and inserted once, so an error in any field leaves nothing of
        // that row in the file.
        line += '\n';
        m_Out << line;
        return m_Out ? FgnErrNone : FgnErrFailed;
    });
}

// A null row has no key value and keys as "".
std::string MIFTbl::MT_KeyText(CFgnTblData** row, int key, TFgnClmnType type, short width,
                               short decimals) const {
    return MIFKeyText(row != nullptr ? row[key] : nullptr, type, width, decimals);
}

// A value whose class does not match type also keys as "".
std::string MIFKeyText(const CFgnTblData* value, TFgnClmnType type, short width, short decimals) {
    if (value == nullptr) return std::string(); // a row without a key value keys as ""
    TFgnFmtErr err = FgnErrNone;
    switch (type) {
    case FgnClmnInt2:
        if (auto* v = dynamic_cast<const CFgnTblDataInt2*>(value))
            return integer_text(v->GetData(err));
        break;
    case FgnClmnInt4:
        if (auto* v = dynamic_cast<const CFgnTblDataInt4*>(value))
            return integer_text(v->GetData(err));
        break;
    case FgnClmnFloat:
    case FgnClmnDbl: {
        std::string text;
        if (auto* f = dynamic_cast<const CFgnTblDataFloat*>(value))
            text = fixed_text(f->GetData(err), decimals);
        else if (auto* d = dynamic_cast<const CFgnTblDataDbl*>(value))
            text = fixed_text(d->GetData(err), decimals);
        // The decimals are used as declared, without the extra digit MT_PrintRow adds, and the
        // text is cut to the width. Example: width 6, 2 decimals, 1234.567 gives "1234.57", cut to
        // "1234.5". A width below 1 keeps one character.
        size_t room = width < 1 ? 1 : static_cast<size_t>(width);
        if (text.size() > room) text.resize(room);
        return text;
    }
    case FgnClmnDte:
        if (auto* v = dynamic_cast<const CFgnTblDataDte*>(value)) {
            const char* text = v->GetData(err);
            return text != nullptr ? text : "";
        }
        break;
    case FgnClmnChar:
        if (auto* v = dynamic_cast<const CFgnTblDataChar*>(value)) {
            const char* text = v->GetData(err);
            return text != nullptr ? text : "";
        }
        break;
    case FgnClmnLgcl:
        break;
    }
    return std::string();
}

CFgnTblData* MIFTbl::MT_KeyOnlyValue(const char* key, TFgnClmnType type) {
    switch (type) {
    case FgnClmnInt2:
        return new MIFDataInt2(key);
    case FgnClmnInt4:
        return new MIFDataInt4(key);
    case FgnClmnFloat:
        return new MIFDataFloat(key);
    case FgnClmnDbl:
        return new MIFDataDbl(key);
    case FgnClmnDte: {
        // The key of a date is its stored form: eight digits, YYYYMMDD.
        bool digits = strlen(key) == 8;
        // A key of seven digits, or one holding a dash, is not the stored form and gives the empty
        // date.
        for (int i = 0; digits && i < 8; ++i) digits = key[i] >= '0' && key[i] <= '9';
        if (!digits) return new MIFDataDte();
        return new MIFDataDte(mifdriver::mid_date(key).c_str());
    }
    case FgnClmnChar:
        return new MIFDataChar(key);
    case FgnClmnLgcl:
        break;
    }
    // Logical has no key-only value. MT_SaveRows refuses a Logical key column before it gets here.
    return nullptr;
}

TFgnFmtErr MIFTbl::MT_SaveRows(CFgnEntity** entities, int count) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    m_sProblem.clear();
    return guarded_call([&] {
        // The key column: the first one that says so.
        int key = -1;
        CFgnTblClmn* keyColumn = nullptr;
        int i = 0;
        for (const CFgnTblClmn* c : m_Clmns) {
            TFgnFmtErr err = FgnErrNone;
            if (mutable_clmn(c)->GetKey(err) == FgnTrue && err == FgnErrNone) {
                key = i;
                keyColumn = mutable_clmn(c);
                break;
            }
            ++i;
        }
        // This refusal comes before anything is printed or sorted, so the file gets no rows.
        if (keyColumn == nullptr) return FgnErrFailed;
        TFgnFmtErr err = FgnErrNone;
        TFgnClmnType type = keyColumn->GetType(err);
        if (err != FgnErrNone) return err;
        short width = 0;
        short decimals = 0;
        // The width and decimals are needed only for Float and Decimal, because MIFKeyText cuts
        // those texts. Both the rows and the entities must be keyed the same way for matching.
        switch (type) {
        case FgnClmnInt2:
        case FgnClmnInt4:
        case FgnClmnDte:
        case FgnClmnChar:
            break;
        case FgnClmnFloat:
        case FgnClmnDbl:
            if (auto* f = dynamic_cast<CFgnTblClmnFloat*>(keyColumn)) {
                width = f->GetWidth(err);
                decimals = f->GetDecimal(err);
            } else if (auto* d = dynamic_cast<CFgnTblClmnDbl*>(keyColumn)) {
                width = d->GetWidth(err);
                decimals = d->GetDecimal(err);
            } else {
                return FgnErrFailed;
            }
            break;
        default: // Logical, or no type at all
            return FgnErrFailed;
        }
        // A positive count with a null array is refused before the work starts.
        if (count > 0 && entities == nullptr) return FgnErrFailed;

        std::vector<std::pair<std::string, CFgnTblData**>> sorted;
        sorted.reserve(m_Rows.size());
        for (CFgnTblData** row : m_Rows)
            sorted.emplace_back(MT_KeyText(row, key, type, width, decimals), row);
        // std::sort is not stable, so among committed rows with equal key text, which one pairs
        // with an entity does not follow commit order.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return MIFKeyCompare(a.first.c_str(), b.first.c_str()) < 0;
        });

        const size_t ncols = m_Clmns.size();
        // The template row is null except at the key column, so a key-only row prints empty fields
        // around its key. The key slot is reset after each print so it never keeps a freed value.
        std::unique_ptr<CFgnTblData*[]> keyOnly(new CFgnTblData*[ncols]);
        for (size_t c = 0; c < ncols; ++c) keyOnly[c] = nullptr;

        size_t pos = 0;
        for (int e = 0; e < count; ++e) {
            if (entities[e] == nullptr) return FgnErrFailed;
            TFgnFmtErr kerr = FgnErrNone;
            const char* entityKey = entities[e]->GetKey(kerr);
            if (entityKey == nullptr) entityKey = "";
            // pos only moves forward, which relies on the entities being sorted by MIFKeyCompare.
            // On a match pos stays put, so two entities with the same key both print the same row.
            while (pos < sorted.size() && MIFKeyCompare(sorted[pos].first.c_str(), entityKey) < 0)
                ++pos;
            TFgnFmtErr result;
            if (pos < sorted.size() && MIFKeyCompare(sorted[pos].first.c_str(), entityKey) == 0) {
                result = MT_PrintRow(m_Out, sorted[pos].second);
            } else {
                // The unique_ptr frees the key-only value after printing, including when printing
                // fails.
                std::unique_ptr<CFgnTblData> value(MT_KeyOnlyValue(entityKey, type));
                keyOnly[key] = value.get();
                result = MT_PrintRow(m_Out, keyOnly.get());
                keyOnly[key] = nullptr;
            }
            if (result != FgnErrNone) {
                // The object's key is prepended, giving for example "the row of object 'K7':
                // column 'Area' holds a number that is not finite".
                if (!m_sProblem.empty())
                    m_sProblem =
                        "the row of object '" + std::string(entityKey) + "': " + m_sProblem;
                return result;
            }
        }
        // A disk that fills up with the last buffer is only seen here.
        m_Out.flush();
        return m_Out ? FgnErrNone : FgnErrFailed;
    });
}

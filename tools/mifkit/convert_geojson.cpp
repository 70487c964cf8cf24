// mifkit convert, GeoJSON to MIF/MID: the features handed to MIFWriter as a
// host hands its objects over, through the public headers only.
//
// Two passes over the parsed input (the reader keeps the text once and
// parses each feature anew, so the second pass costs time, not memory):
// the first infers the columns from every value of every feature, counts the
// objects (for keys of one width) and finds whether every text fits
// WindowsLatin1; the second adds the objects and their rows. Keys are the
// object numbers in input order, zero-padded so that the writer, which sorts
// by key text, keeps that order; they live in a MAPKEY column the writer
// does not write when others stand beside it.
#include "convert.h"

#include "geojson_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>

namespace mifkit {
using namespace legacy;
namespace convert {
namespace {

using geojson::Feature;
using geojson::Part;
using geojson::Value;

// Char widths are clamped to this and longer texts are cut to it. It is passed to the writer as a
// short.
constexpr size_t kCharMax = 254; // the widest Char column

// Empty text counts as ASCII. ASCII bytes are taken as unchanged by every encoding here, which is
// what the fast paths in Encoder and Measure rely on.
bool Ascii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Number of characters of a UTF-8 text.
size_t Chars(const std::string& s) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é" (C3 A9) counts
    // one.
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// UTF-8 to a code page through iconv; characters the code page lacks become '?'.
class Encoder {
  public:
    // A null code page, "UTF-8", or a failed iconv_open each leave m_cd null. In that case
    // operator() copies texts unchanged and Converts() reports false.
    explicit Encoder(const char* codepage) {
        if (codepage != nullptr && std::strcmp(codepage, "UTF-8") != 0) {
            iconv_t cd = iconv_open(codepage, "UTF-8");
            if (cd != reinterpret_cast<iconv_t>(-1)) m_cd = cd;
        }
    }
    ~Encoder() {
        if (m_cd != nullptr) iconv_close(m_cd);
    }
    // Copying is deleted so the one iconv handle is closed exactly once.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    bool Converts() const { return m_cd != nullptr; }
    // False when a character was replaced.
    bool operator()(const std::string& in, std::string& out) const {
        // Without a handle, or for pure ASCII, the text is copied and counts as exact.
        if (m_cd == nullptr || Ascii(in)) {
            out = in;
            return true;
        }
        // Resets iconv's shift state so nothing from the previous text carries over.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Four bytes of output per input byte plus eight leaves room for any output; the unused
        // tail is trimmed at the end.
        out.assign(in.size() * 4 + 8, '\0');
        // iconv's parameter is a non-const char**; the input bytes are only read.
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = &out[0];
        size_t dstLeft = out.size();
        bool exact = true;
        while (srcLeft > 0) {
            // A call that returns without error has consumed all input. Any error other than an
            // unknown or incomplete sequence, such as a full buffer, stops with what was converted
            // so far.
            if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
            if (errno != EILSEQ && errno != EINVAL) break;
            // Skip the character the code page lacks.
            exact = false;
            // Skips the lead byte and its continuation bytes, so "中" (E4 B8 AD) moves three bytes
            // ahead and writes a single '?'.
            size_t len = 1;
            while (len < srcLeft && (static_cast<unsigned char>(src[len]) & 0xC0) == 0x80) ++len;
            src += len;
            srcLeft -= len;
            if (dstLeft > 0) {
                *dst++ = '?';
                --dstLeft;
            }
        }
        // Trims the buffer to the bytes actually written.
        out.resize(out.size() - dstLeft);
        return exact;
    }

  private:
    iconv_t m_cd = nullptr;
};

// A linear scan of kStyleKeys. Any key it matches never becomes a column.
bool IsStyleKey(const std::string& key) {
    for (size_t i = 0; i < kStyleKeyCount; ++i)
        if (key == kStyleKeys[i]) return true;
    return false;
}

// "YYYY-MM-DD" naming a day of the calendar.
bool IsDate(const std::string& s) {
    // All eight digit positions are checked, so the stoi below cannot throw. February takes its
    // 29th day only in a leap year: divisible by 4 and not by 100, or divisible by 400.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    int year = std::stoi(s.substr(0, 4));
    int month = (s[5] - '0') * 10 + (s[6] - '0');
    int day = (s[8] - '0') * 10 + (s[9] - '0');
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1] &&
           (month != 2 || day <= 28 || leap);
}

// Integers outside this range are counted as other numbers, so their column becomes Decimal.
bool Int32(long long v) {
    return v >= -2147483647LL - 1 && v <= 2147483647LL;
}

// The text a value takes in a Char column.
std::string TextOf(const Value& v) {
    // Null gives an empty text, and a kJson value (an array or object) gives its JSON text from s.
    switch (v.kind) {
    case Value::kNull:
        return "";
    case Value::kBool:
        return v.b ? "true" : "false";
    case Value::kInt:
        return std::to_string(v.i);
    case Value::kNum:
        return FormatDouble(v.d);
    case Value::kStr:
    case Value::kJson:
        return v.s;
    }
    return "";
}

// What the values of one property were, over all features.
struct Column {
    std::string key;    // the property name
    bool ints = false;  // 32-bit integers
    bool nums = false;  // other numbers
    bool bools = false; // booleans
    bool dates = false; // YYYY-MM-DD texts
    bool texts = false; // other texts, arrays and objects
    int intDigits = 1;  // of the numbers in fixed notation, the most digits before the point
    int decimals = 0;   // and after it
    size_t utf8 = 0;    // the longest text in UTF-8 bytes
    size_t chars = 0;   // and in characters
    size_t given = 0;   // and in bytes of a --charset code page
    // Shape sets type and width after the first pass. Width counts bytes for Char and the sign,
    // digits and point for Decimal; it stays 1 for the other types, which do not use it.
    enum Type { kChar, kInteger, kDecimal, kLogical, kDate } type = kChar;
    int width = 1;
    // AddColumn sets this, with a "_n" suffix when the plain name is refused.
    std::string name; // as written, in the pair's code page
};

// Digits before and after the point of a number's shortest fixed notation.
void Digits(double v, int& before, int& after) {
    // The fixed notation of any finite double fits 400 characters. For example, -12.5 gives "12.5"
    // once the sign is dropped, so before is 2 and after is 1; 1e20 gives 21 digits before the
    // point and none after.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
    if (!t.empty() && t[0] == '-') t.remove_prefix(1);
    size_t point = t.find('.');
    before = static_cast<int>(point == std::string_view::npos ? t.size() : point);
    after = point == std::string_view::npos ? 0 : static_cast<int>(t.size() - point - 1);
}

// --- styles back from the properties ------------------------------------------------------

const Value* Find(const Feature& f, const char* key) {
    // The first property with this key wins, and a null value counts as absent.
    for (const geojson::Prop& p : f.props)
        if (p.key == key && p.value.kind != Value::kNull) return &p.value;
    return nullptr;
}

// Booleans and unknown strings give the fallback. For example, "medium" gives 12.
double Number(const Value* v, double otherwise) {
    if (v == nullptr) return otherwise;
    if (v->kind == Value::kInt) return static_cast<double>(v->i);
    if (v->kind == Value::kNum) return v->d;
    if (v->kind == Value::kStr) { // simplestyle's marker sizes
        if (v->s == "small") return 8;
        if (v->s == "medium") return 12;
        if (v->s == "large") return 18;
    }
    return otherwise;
}

// Rounds to the nearest integer, so 12.6 gives 13; anything outside the range of a short gives the
// fallback.
short Short(const Value* v, short otherwise) {
    double d = Number(v, otherwise);
    return d >= -32768 && d <= 32767 ? static_cast<short>(std::lround(d)) : otherwise;
}

// Only true or a non-zero integer counts; strings and other numbers do not.
bool Flag(const Value* v) {
    return v != nullptr && ((v->kind == Value::kBool && v->b) || (v->kind == Value::kInt && v->i));
}

// "#rrggbb" or "#rgb" in host order (red in the low byte); a number as it is.
long Color(const Value* v, long otherwise) {
    // "#f00" expands to "ff0000", so rgb is 0xFF0000, and swapping the outer bytes returns
    // 0x0000FF. Any length other than six digits after expansion, or any non-hex character, gives
    // the fallback.
    if (v == nullptr) return otherwise;
    if (v->kind == Value::kInt) return static_cast<long>(v->i);
    if (v->kind != Value::kStr || v->s.empty() || v->s[0] != '#') return otherwise;
    std::string hex = v->s.substr(1);
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    unsigned long rgb = 0;
    auto r = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    if (hex.size() != 6 || r.ec != std::errc() || r.ptr != hex.data() + hex.size())
        return otherwise;
    return static_cast<long>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// A pattern or symbol: a number, or a name the settings map.
bool Pattern(const Value* v, std::string& out) {
    // On false, out keeps whatever the caller put in it, which is how callers keep their default
    // pattern.
    if (v == nullptr) return false;
    if (v->kind == Value::kInt) {
        out = std::to_string(v->i);
        return true;
    }
    if (v->kind == Value::kStr && !v->s.empty()) {
        out = v->s;
        return true;
    }
    return false;
}

// Takes ownership of a style the writer's Add...Style call returns, so it is deleted when its
// branch in AddObject ends.
template <class T>
using Style = std::unique_ptr<const T>;

// --- the conversion ------------------------------------------------------------------------

class ToMif {
  public:
    // Only references are kept, so the options and the reader must outlive the job.
    ToMif(const ConvertOptions& o, geojson::Reader& reader) : m_O(o), m_Reader(reader) {}
    // Runs both passes over the reader and writes the pair; returns an exit status.
    int Run();

  private:
    bool Infer();
    void Measure(Column& c, const std::string& text);
    bool ChooseCharset();
    void Shape(Column& c);
    bool AddColumn(CFgnTbl* table, Column& c);
    bool Write(MIFWriter& writer, CFgnTbl* table);
    bool AddObject(MIFWriter& w, const Feature& f, const Part* part, const std::string& key);
    bool AddRow(CFgnTbl* table, const Feature& f, const std::string& key);
    std::string Encode(const std::string& utf8);
    bool Failed(const geojson::Error& e);

    const ConvertOptions& m_O;
    geojson::Reader& m_Reader;
    std::vector<Column> m_Columns;
    std::unordered_map<std::string, size_t> m_ColumnOf;
    // One per part of each feature, or one for a null feature. Both passes count the same way, so
    // keys fit m_KeyWidth.
    long m_Objects = 0;
    // The number of features marked split, reported after publishing.
    long m_Split = 0;
    bool m_Latin1 = true; // every text fits WindowsLatin1
    // The Charset name written to the settings and the pair.
    std::string m_Charset;
    std::unique_ptr<Encoder> m_Given;   // the --charset code page, during the first pass
    std::unique_ptr<Encoder> m_Encoder; // the chosen code page
    bool m_Replaced = false;            // a character the code page lacks became '?'
    long m_Cut = 0;                     // texts cut to the widest Char
    std::string m_FirstCut;
    // The number of digits in m_Objects, at least 1.
    int m_KeyWidth = 1;
    std::string m_Where; // the feature being written, for messages
};

// A parse error with a line number is reported with its position. The function always returns
// false, so callers can write "ok || Failed(error)".
bool ToMif::Failed(const geojson::Error& e) {
    if (e.line > 0)
        ReportParseError(m_O.in, static_cast<long>(e.offset), e.line, e.message);
    else
        FileError(m_O.in, e.Text());
    return false;
}

void ToMif::Measure(Column& c, const std::string& text) {
    // For ASCII, the byte, character and code-page lengths are all the same.
    c.utf8 = std::max(c.utf8, text.size());
    if (Ascii(text)) {
        c.chars = std::max(c.chars, text.size());
        c.given = std::max(c.given, text.size());
        return;
    }
    c.chars = std::max(c.chars, Chars(text));
    // Measured in the --charset code page only when one was named.
    if (m_Given) {
        std::string out;
        (*m_Given)(text, out);
        c.given = std::max(c.given, out.size());
    }
    // Once one text fails to fit, CP1252 is no longer tried; the static encoder opens its handle
    // once for the whole run.
    if (m_Latin1) {
        static Encoder latin1("CP1252");
        std::string out;
        m_Latin1 = latin1(text, out);
    }
}

bool ToMif::Infer() {
    // m_Given lives only for this pass; ChooseCharset builds m_Encoder later.
    if (!m_O.charset.empty()) m_Given.reset(new Encoder(CodePageOf(m_O.charset.c_str())));
    // Only the side effect on m_Latin1 matters here, since styles, key names and the coordsys
    // clause are written in the same Charset.
    Column style; // the texts of styles: measured only for the charset choice
    geojson::Error error;
    bool ok = m_Reader.Read(
        [&](const Feature& f) {
            // A null feature becomes one unknown object; any other feature becomes one object per
            // part.
            m_Objects += f.null ? 1 : static_cast<long>(f.parts.size());
            if (f.split) ++m_Split;
            for (const geojson::Prop& p : f.props) {
                const Value& v = p.value;
                if (IsStyleKey(p.key)) {
                    if (v.kind == Value::kStr) Measure(style, v.s);
                    continue;
                }
                auto at = m_ColumnOf.find(p.key);
                // Columns take the order in which their keys first appear. The key is measured
                // too, because it is written as a column name.
                if (at == m_ColumnOf.end()) {
                    at = m_ColumnOf.emplace(p.key, m_Columns.size()).first;
                    m_Columns.emplace_back();
                    m_Columns.back().key = p.key;
                    Measure(style, p.key);
                }
                Column& c = m_Columns[at->second];
                int before = 0, after = 0;
                switch (v.kind) {
                // continue moves to the next property, so a null casts no type vote and adds no
                // length.
                case Value::kNull:
                    continue;
                case Value::kBool:
                    c.bools = true;
                    break;
                case Value::kInt:
                    (Int32(v.i) ? c.ints : c.nums) = true;
                    Digits(static_cast<double>(v.i), before, after);
                    break;
                case Value::kNum:
                    c.nums = true;
                    // Infinity and NaN add no digits.
                    if (std::isfinite(v.d)) Digits(v.d, before, after);
                    break;
                case Value::kStr:
                    (IsDate(v.s) ? c.dates : c.texts) = true;
                    break;
                case Value::kJson:
                    c.texts = true;
                    break;
                }
                // Non-numbers leave before and after at 0, and intDigits starts at 1, so only
                // numbers widen these.
                c.intDigits = std::max(c.intDigits, before);
                c.decimals = std::max(c.decimals, after);
                // Every non-null value is measured as text, in case the column ends up as Char.
                Measure(c, TextOf(v));
            }
            return true;
        },
        error);
    std::string clause;
    // The coordsys clause is written encoded, so it too takes part in the Charset choice.
    if (ok && m_Reader.CoordSys(clause)) Measure(style, clause);
    return ok || Failed(error);
}

bool ToMif::ChooseCharset() {
    // A named --charset wins. Otherwise WindowsLatin1 is chosen if every measured text fits
    // CP1252, and UTF-8 if not.
    m_Charset = !m_O.charset.empty() ? m_O.charset : m_Latin1 ? "WindowsLatin1" : "UTF-8";
    const char* codepage = CodePageOf(m_Charset.c_str());
    m_Encoder.reset(new Encoder(codepage));
    // When CodePageOf does not know the name, the encoder copies the UTF-8 bytes. The warning is
    // given only for a name the user chose, and not for "neutral".
    if (!m_O.charset.empty() && codepage == nullptr && !(Lower(m_Charset) == "neutral"))
        FileError(m_O.in, "warning: the Charset \"" + m_Charset +
                              "\" is not one mifkit knows; the texts are written in UTF-8");
    return true;
}

// The column's type and width from what its values were.
void ToMif::Shape(Column& c) {
    // Counts the families that occur: numbers, booleans, and dates or texts. For example, 32-bit
    // integers plus one string make two families, so the column is Char; integers plus 2.5 make
    // one family, so it is Decimal.
    int kinds = (c.ints || c.nums) + c.bools + (c.dates || c.texts);
    if (kinds == 0) {
        c.type = Column::kChar; // nothing but nulls
    } else if (kinds > 1 || c.texts) {
        c.type = Column::kChar;
    } else if (c.bools) {
        c.type = Column::kLogical;
    } else if (c.dates) {
        c.type = Column::kDate;
    } else if (!c.nums) {
        c.type = Column::kInteger;
    } else {
        // Room for the sign and the point. The writer prints each value with
        // one decimal more than the column declares, which reads back as the
        // same double; its Float column would take the values as floats.
        c.type = Column::kDecimal;
        // For example, -12.5 and 3.25 give intDigits 2 and decimals 2, so the width is 1 + 2 + 1 +
        // 2 = 6.
        c.width = 1 + c.intDigits + (c.decimals > 0 ? 1 + c.decimals : 0);
    }
    if (c.type == Column::kChar) {
        // The width is counted in the unit that is written. That is bytes of the given code page
        // when --charset converts, characters for WindowsLatin1 (one byte each), and UTF-8 bytes
        // otherwise. It is then clamped to the range 1 to kCharMax.
        size_t longest = !m_O.charset.empty() && m_Encoder->Converts() ? c.given
                         : m_Charset == "WindowsLatin1"                ? c.chars
                                                                       : c.utf8;
        c.width = static_cast<int>(std::min(std::max<size_t>(longest, 1), kCharMax));
    }
}

// Any replacement is recorded for the warning given after publishing.
std::string ToMif::Encode(const std::string& utf8) {
    std::string out;
    if (!(*m_Encoder)(utf8, out)) m_Replaced = true;
    return out;
}

bool ToMif::AddObject(MIFWriter& w, const Feature& f, const Part* part, const std::string& key) {
    const char* k = key.c_str();
    TFgnFmtErr err = FgnErrNone;
    TFgnFmtErr rc = FgnErrNone;
    // A null feature gets an unknown object, so it still has a key and a row.
    if (part == nullptr) {
        rc = w.AddUnknown(k, nullptr, nullptr);
    } else if (part->type == Part::kPoint) {
        // A Point part holds its single point as its first line's first point.
        const geojson::Pt& p = part->lines[0][0];
        const Value* text = Find(f, "text");
        // A string "text" makes a text object; otherwise a mif:block-color makes a block instance;
        // otherwise the object is a plain point.
        if (text != nullptr && text->kind == Value::kStr) {
            std::string font;
            const Value* fontValue = Find(f, "font");
            bool hasFont = fontValue != nullptr && fontValue->kind == Value::kStr;
            if (hasFont) font = Encode(fontValue->s);
            long just = static_cast<long>(Number(Find(f, "mif:justification"), 0));
            Style<CFgnStyleText> style(w.AddTextStyle(
                hasFont ? font.c_str() : nullptr, Number(Find(f, "size"), 0),
                Color(Find(f, "mif:text-color"), 0), Color(Find(f, "mif:text-back"), 0xFFFFFF),
                Flag(Find(f, "mif:font-bold")) ? FgnTrue : FgnFalse,
                Flag(Find(f, "mif:font-italic")) ? FgnTrue : FgnFalse,
                Flag(Find(f, "mif:font-underline")) ? FgnTrue : FgnFalse,
                static_cast<TFgnJustification>(just), Number(Find(f, "angle"), 0),
                Number(Find(f, "mif:spacing"), 1), err));
            std::string t = Encode(text->s);
            const Value* box = Find(f, "bbox");
            // A bbox of four numbers, [minx, miny, maxx, maxy], becomes a multi-line text passed
            // as its two x values, then its two y values.
            if (box != nullptr && box->numbers && box->nums.size() == 4)
                rc = w.AddMText(k, nullptr, t.c_str(), box->nums[0], box->nums[2], box->nums[1],
                                box->nums[3], style.get());
            else
                rc = w.AddText(k, nullptr, t.c_str(), p.x, p.y, style.get());
        } else if (const Value* block = Find(f, "mif:block-color")) {
            Style<CFgnStyleBlk> style(w.AddBlkStyle(Color(block, 0), err));
            // A null instance takes the error the writer set, or FgnErrFailed if it set none.
            if (w.AddBlkInst(k, nullptr, nullptr, nullptr, p.x, p.y, style.get(), err) == nullptr)
                rc = err != FgnErrNone ? err : FgnErrFailed;
        } else {
            Style<CFgnStylePnt> style;
            std::string symbol = "35";
            bool named = Pattern(Find(f, "mif:symbol"), symbol);
            const Value* color = Find(f, "marker-color");
            const Value* size = Find(f, "marker-size");
            const Value* rotation = Find(f, "mif:symbol-rotation");
            // A point style is made only when some marker key is present, and "35" is used only
            // then; with no marker key, a null style is passed.
            if (named || color || size || rotation) {
                symbol = Encode(symbol);
                style.reset(w.AddPntStyle(symbol.c_str(), Color(color, 0), Number(rotation, 0),
                                          Short(size, 12), err));
            }
            rc = w.AddPnt(k, nullptr, p.x, p.y, style.get());
        }
    } else {
        // Pen, and for regions Brush, from stroke, fill and their mif: keys.
        std::string pen = "2", brush = "2";
        bool hasPen = Pattern(Find(f, "mif:pen-pattern"), pen);
        const Value* stroke = Find(f, "stroke");
        const Value* strokeWidth = Find(f, "stroke-width");
        // A stroke colour or width on its own also gives a pen, with the default pattern.
        hasPen = hasPen || stroke != nullptr || strokeWidth != nullptr;
        pen = Encode(pen);
        if (part->type == Part::kRegion) {
            bool hasBrush = Pattern(Find(f, "mif:brush-pattern"), brush);
            const Value* fill = Find(f, "fill");
            const Value* opacity = Find(f, "fill-opacity");
            // A fill on its own gives a brush; a fill-opacity of 0 turns it into pattern "1".
            if (!hasBrush && fill != nullptr) {
                hasBrush = true;
                if (opacity != nullptr && Number(opacity, 1) == 0) brush = "1"; // hollow
            }
            brush = Encode(brush);
            Style<CFgnStylePly> style;
            if (hasPen || hasBrush)
                style.reset(w.AddPlyStyle(
                    hasBrush ? brush.c_str() : nullptr, hasPen ? pen.c_str() : nullptr,
                    Color(stroke, 0), Color(fill, 0), Color(Find(f, "mif:brush-back"), 0xFFFFFF),
                    Short(strokeWidth, 1), err));
            // The label point: the middle of the rings' extent.
            double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
            for (const geojson::Line& ring : part->lines)
                for (const geojson::Pt& p : ring) {
                    minX = std::min(minX, p.x);
                    maxX = std::max(maxX, p.x);
                    minY = std::min(minY, p.y);
                    maxY = std::max(maxY, p.y);
                }
            // With no points, min stays above max and the label point is (0, 0).
            double cx = minX <= maxX ? (minX + maxX) / 2 : 0,
                   cy = minY <= maxY ? (minY + maxY) / 2 : 0;
            // A ring's closing point repeats its first: MIF closes rings itself.
            auto open = [](const geojson::Line& ring) {
                size_t n = ring.size();
                // A ring of 5 points whose last point equals its first gives 4.
                if (n > 1 && ring[0].x == ring[n - 1].x && ring[0].y == ring[n - 1].y) --n;
                return n;
            };
            // One ring makes a simple polygon. Several rings make a compound polygon with one
            // point run per ring, holes included, in the part's order.
            if (part->lines.size() == 1) {
                CFgnPly* ply = w.AddPly(k, nullptr, cx, cy, 0, style.get(), err);
                if (ply == nullptr) return false;
                const geojson::Line& ring = part->lines[0];
                // The loop stops at the first refused point, and rc is reported below.
                for (size_t i = 0, n = open(ring); i < n && rc == FgnErrNone; ++i)
                    rc = ply->AddPt(ring[i].x, ring[i].y);
            } else {
                CFgnCPly* cply = w.AddCPly(k, nullptr, cx, cy, style.get(), FgnFalse, err);
                if (cply == nullptr) return false;
                for (const geojson::Line& ring : part->lines) {
                    CFgnGeomPts* run = cply->AddPtGeom(err);
                    if (run == nullptr) return false;
                    for (size_t i = 0, n = open(ring); i < n && rc == FgnErrNone; ++i)
                        rc = run->AddPt(ring[i].x, ring[i].y);
                }
            }
        } else {
            Style<CFgnStyleLine> style;
            if (hasPen)
                style.reset(
                    w.AddLineStyle(pen.c_str(), Color(stroke, 0), Short(strokeWidth, 1), err));
            // A single line makes a polyline. A multi-line makes a compound polyline with one
            // point run per line.
            if (part->type == Part::kLine) {
                CFgnPline* pline = w.AddPline(k, nullptr, FgnFalse, style.get(), err);
                if (pline == nullptr) return false;
                for (const geojson::Pt& p : part->lines[0])
                    if ((rc = pline->AddPt(p.x, p.y)) != FgnErrNone) break;
            } else {
                CFgnCPline* cpline = w.AddCPline(k, nullptr, style.get(), FgnFalse, err);
                if (cpline == nullptr) return false;
                for (const geojson::Line& line : part->lines) {
                    CFgnGeomPts* run = cpline->AddPtGeom(err);
                    if (run == nullptr) return false;
                    for (const geojson::Pt& p : line)
                        if ((rc = run->AddPt(p.x, p.y)) != FgnErrNone) break;
                }
            }
        }
    }
    // rc holds only the refusals of the final Add calls and of the points; a null object returned
    // earlier has already ended the function.
    if (rc != FgnErrNone) {
        FileError(m_O.in, m_Where + ": the writer refused it: " + CodeName(rc));
        return false;
    }
    return true;
}

bool ToMif::AddRow(CFgnTbl* table, const Feature& f, const std::string& key) {
    // MAPKEY is set first, so the row joins its object.
    bool ok =
        table->AddRow() == FgnErrNone && table->SetCharField("MAPKEY", key.c_str()) == FgnErrNone;
    for (const geojson::Prop& p : f.props) {
        if (!ok) break;
        auto at = m_ColumnOf.find(p.key);
        // Style keys have no entry in m_ColumnOf, and a null leaves its field unset.
        if (at == m_ColumnOf.end() || p.value.kind == Value::kNull) continue;
        const Column& c = m_Columns[at->second];
        const Value& v = p.value;
        const char* name = c.name.c_str();
        TFgnFmtErr rc = FgnErrNone;
        switch (c.type) {
        case Column::kInteger:
            // An Integer column held only 32-bit integers, so v.i fits.
            rc = table->SetInt4Field(name, static_cast<long>(v.i));
            break;
        case Column::kDecimal:
            // A Decimal column can mix integers and other numbers.
            rc = table->SetDblField(name, v.kind == Value::kInt ? static_cast<double>(v.i) : v.d);
            break;
        case Column::kLogical:
            rc = table->SetLgclField(name, v.b ? 'T' : 'F');
            break;
        case Column::kDate: {
            // "YYYY-MM-DD" is rearranged to "MM/DD/YYYY" for the MID.
            std::string mid = v.s.substr(5, 2) + "/" + v.s.substr(8, 2) + "/" + v.s.substr(0, 4);
            rc = table->SetDteField(name, mid.c_str());
            break;
        }
        case Column::kChar: {
            std::string text = Encode(TextOf(v));
            // For UTF-8 output the cut backs off to a lead byte. For example, width 4 and "abcé"
            // (61 62 63 C3 A9): text[4] is a continuation byte, so the text is cut to "abc".
            if (text.size() > static_cast<size_t>(c.width)) {
                size_t cut = static_cast<size_t>(c.width);
                // Not inside a UTF-8 character.
                if (m_Charset == "UTF-8" || !m_Encoder->Converts())
                    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
                text.resize(cut);
                // Every cut is counted, but only the first one's place is kept for the warning.
                if (m_Cut++ == 0) m_FirstCut = m_Where + ", \"" + p.key + "\"";
            }
            rc = table->SetCharField(name, text.c_str());
            break;
        }
        }
        ok = rc == FgnErrNone;
        if (!ok)
            FileError(m_O.in, m_Where + ", \"" + p.key +
                                  "\": the writer refused the value: " + CodeName(rc));
    }
    // UpdateRow commits the row that was filled above.
    if (ok && table->UpdateRow() != FgnErrNone) ok = false;
    if (!ok) FileError(m_O.in, m_Where + ": its row cannot be added");
    return ok;
}

// Declares the column; a name the table already holds (names compare
// without regard to case, and the key column is MAPKEY) is numbered.
bool ToMif::AddColumn(CFgnTbl* table, Column& c) {
    // The key is encoded in the pair's Charset, and an empty key becomes "_".
    std::string base = Encode(c.key);
    if (base.empty()) base = "_";
    for (int n = 1; n <= 100; ++n) {
        // For example, "Name" is tried first, then "Name_2". A "mapkey" in any case skips its
        // plain form and starts at "_2".
        c.name = n == 1 && Lower(base) != "mapkey" ? base : base + "_" + std::to_string(n);
        if (n == 1 && Lower(base) == "mapkey") continue;
        const char* name = c.name.c_str();
        TFgnFmtErr rc = FgnErrNone;
        switch (c.type) {
        case Column::kChar:
            rc = table->AddClmnChar(name, FgnFalse, FgnFalse, static_cast<short>(c.width));
            break;
        case Column::kInteger:
            rc = table->AddClmnInt4(name, FgnFalse, FgnFalse);
            break;
        case Column::kDecimal:
            rc = table->AddClmnDbl(name, FgnFalse, FgnFalse, static_cast<short>(c.width),
                                   static_cast<short>(c.decimals));
            break;
        case Column::kLogical:
            rc = table->AddClmnLgcl(name, FgnFalse, FgnFalse);
            break;
        case Column::kDate:
            rc = table->AddClmnDte(name, FgnFalse, FgnFalse);
            break;
        }
        if (rc == FgnErrNone) return true;
    }
    // False once the writer has refused all 100 names.
    return false;
}

bool ToMif::Write(MIFWriter& writer, CFgnTbl* table) {
    // Numbering runs across all features. With 1500 objects the width is 4, so the seventh
    // object's key is "0007".
    long number = 0;
    geojson::Error error;
    bool ok = true;
    bool read = m_Reader.Read(
        [&](const Feature& f) {
            m_Where = "feature " + std::to_string(f.index);
            size_t parts = f.null ? 1 : f.parts.size();
            for (size_t i = 0; i < parts && ok; ++i) {
                std::string key = std::to_string(++number);
                key.insert(
                    0, static_cast<size_t>(m_KeyWidth) - std::min<size_t>(key.size(), m_KeyWidth),
                    '0');
                // Every part of a split feature gets the same row.
                ok = AddObject(writer, f, f.null ? nullptr : &f.parts[i], key) &&
                     AddRow(table, f, key);
            }
            // Returning false stops the reader, and the first failure has already been reported.
            return ok;
        },
        error);
    if (!read) return Failed(error);
    return ok;
}

int ToMif::Run() {
    // The Charset depends on every text, so it is chosen only after the first pass, and column
    // widths only after that.
    if (!Infer()) return kFailure;
    ChooseCharset();
    UseCharsetLocale(m_Charset, m_O.in);
    // At least 1, so an empty input still gets a one-digit key column.
    m_KeyWidth = static_cast<int>(std::to_string(std::max(m_Objects, 1L)).size());

    std::string clause;
    bool hasClause = m_Reader.CoordSys(clause);
    // The clause is encoded, put on one line and stripped of its bounds; without one,
    // kDefaultClause is used.
    clause = hasClause ? WithoutBounds(OneLine(Encode(clause).c_str())) : kDefaultClause;
    if (!Storable(clause)) {
        FileError(m_O.in, "its \"mif:coordsys\" cannot be named in a settings file; not converted");
        return kFailure;
    }

    std::string outMid = MidPathFor(m_O.out);
    // The settings and both outputs are written inside the temporary area; the writer reads the
    // clause and Charset from that settings file.
    TempOutput temp;
    if (!temp.Create(m_O.out)) return kFailure;
    std::string settings = temp.File(0, "settings.ini");
    if (!WriteSettings(settings, clause, m_Charset.c_str())) return kFailure;
    std::string tmpMif = temp.File(1, BaseName(m_O.out));
    std::string tmpMid = temp.File(2, BaseName(outMid));
    MIFWriter writer(tmpMif.c_str(), tmpMid.c_str(), settings.c_str());
    // LoadData must succeed before any table is added.
    if (TFgnFmtErr rc = writer.LoadData()) {
        FileError(m_O.out, std::string("cannot be written: ") + CodeName(rc));
        return kFailure;
    }
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* table = writer.AddTable(BaseName(m_O.out).c_str(), FgnTrue, err);
    // MAPKEY is declared before the property columns, with exactly the key width.
    if (table == nullptr || table->AddClmnChar("MAPKEY", FgnTrue, FgnFalse,
                                               static_cast<short>(m_KeyWidth)) != FgnErrNone) {
        FileError(outMid, std::string("cannot be written: ") + CodeName(err));
        return kFailure;
    }
    // Columns are shaped and declared in first-seen order before any row is added.
    for (Column& c : m_Columns) {
        Shape(c);
        if (!AddColumn(table, c)) {
            FileError(m_O.in, "property \"" + c.key + "\" cannot become a column");
            return kFailure;
        }
    }

    features::StderrReport progressReport;
    Progress progress("convert " + m_O.in, m_O.in, m_O.quiet, progressReport);
    if (!Write(writer, table)) return kFailure;
    progress.Note("saving");
    // SaveData writes the temporary files. Publish moves them into place only after SaveData has
    // succeeded.
    TFgnFmtErr saved = writer.SaveData();
    progress.Done();
    writer.UnloadData();
    if (saved != FgnErrNone) {
        const char* why = writer.GetSaveError();
        FileError(m_O.out,
                  std::string("cannot be written: ") + (why != nullptr ? why : CodeName(saved)));
        return kFailure;
    }
    if (!TempOutput::Publish(tmpMif, tmpMid, m_O.out, outMid)) return kFailure;
    // The notes and warnings come after publishing, and only reach them on success.
    if (m_Split > 0 && !m_O.quiet)
        FileError(m_O.in, "note: " + std::to_string(m_Split) +
                              " MultiPoint or GeometryCollection feature(s) became one object per "
                              "part, each part with a copy of the feature's row");
    if (m_Cut > 0)
        FileError(m_O.in, "warning: " + std::to_string(m_Cut) + " text(s) longer than " +
                              std::to_string(kCharMax) +
                              " bytes were cut to fit a Char column (the first: " + m_FirstCut +
                              ")");
    if (m_Replaced)
        FileError(m_O.in, "warning: characters that the Charset \"" + m_Charset +
                              "\" lacks were written as '?'");
    return kSuccess;
}

// Reads the whole file into text. If fstat fails, the reserve is skipped and the read still works.
bool ReadWhole(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        FileError(path, std::strerror(errno));
        return false;
    }
    // Room for the parser's padding, so the text is never copied to grow.
    struct stat st;
    if (::fstat(fileno(f), &st) == 0 && st.st_size > 0)
        text.reserve(static_cast<size_t>(st.st_size) + 256);
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (!ok) FileError(path, "cannot be read");
    return ok;
}

} // namespace

// Looks only at the first 4096 bytes at most. A file that cannot be opened counts as not GeoJSON.
bool IsGeoJsonFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char head[4096];
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return geojson::LooksLikeGeoJson(head, n);
}

int GeoJsonToMif(const ConvertOptions& o) {
    // The checks run in this order: options, the input's existence, its content, then overwriting.
    if (!o.settings.empty()) return UsageError("convert: --settings applies to MIF input only");
    if (!CheckInputFile(o.in, true)) return kFailure;
    if (!IsGeoJsonFile(o.in))
        return UsageError("convert: " + o.in +
                          " is not GeoJSON; a pair is written again with 'mifkit copy'");
    std::string outMid = MidPathFor(o.out);
    for (const std::string& path : {o.out, outMid}) {
        struct stat sa, sb;
        // Two paths are the same file when device and inode match. An output that does not exist
        // yet fails stat and passes.
        if (::stat(o.in.c_str(), &sa) == 0 && ::stat(path.c_str(), &sb) == 0 &&
            sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
            return UsageError("convert: the output would overwrite the input " + o.in);
    }
    std::string text;
    if (!ReadWhole(o.in, text)) return kFailure;
    // The text is moved into the reader, which keeps it for both passes.
    geojson::Reader reader(std::move(text));
    geojson::Error error;
    if (!reader.Open(error)) {
        if (error.line > 0)
            ReportParseError(o.in, static_cast<long>(error.offset), error.line, error.message);
        else
            FileError(o.in, error.Text());
        return kFailure;
    }
    ToMif job(o, reader);
    return job.Run();
}

} // namespace convert
} // namespace mifkit

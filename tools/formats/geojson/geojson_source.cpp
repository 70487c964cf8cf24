// The GeoJSON source: the columns learnt in a first pass, then the features.
#include "geojson_source.h"

#include "files.h"
#include "host_view.h"
#include "properties.h"
#include "text_format.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace geojson {

using features::Report;
using mifdriver::ColumnType;
using mifdriver::Geometry;

namespace {

// "YYYY-MM-DD" naming a day of the calendar.
bool IsDate(const std::string& s) {
    // Only the eight digit positions and the two dashes are checked, so stoi always sees four
    // digits. February 29 passes only in a leap year, under the divisible-by-4, not-by-100 unless
    // by-400 rule; day 30 of month 02 always fails on kDays.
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

// Integers outside this range make their column Decimal in Infer rather than Integer.
bool Int32(long long v) {
    return v >= -2147483647LL - 1 && v <= 2147483647LL;
}

// The text a value takes in a Char column.
std::string TextOf(const Value& v) {
    switch (v.kind) {
    case Value::kNull:
        return "";
    case Value::kBool:
        return v.b ? "true" : "false";
    case Value::kInt:
        return std::to_string(v.i);
    case Value::kNum:
        return features::FormatDouble(v.d);
    case Value::kStr:
    case Value::kJson:
        return v.s;
    }
    return "";
}

// Digits before and after the point of a number's shortest fixed notation.
void Digits(double v, int& before, int& after) {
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
    for (const Prop& p : f.props)
        if (p.key == key && p.value.kind != Value::kNull) return &p.value;
    return nullptr;
}

// Integers and numbers convert directly; only the three size words map from strings (small 8,
// medium 12, large 18); any other kind yields the fallback.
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

// Rounds to the nearest integer, so 12.6 gives 13. A value outside the short range, such as 40000,
// falls back to the default rather than wrapping.
short Short(const Value* v, short otherwise) {
    double d = Number(v, otherwise);
    return d >= -32768 && d <= 32767 ? static_cast<short>(std::lround(d)) : otherwise;
}

// Only boolean true or a non-zero integer count; a number such as 1.0 does not.
bool Flag(const Value* v) {
    return v != nullptr && ((v->kind == Value::kBool && v->b) || (v->kind == Value::kInt && v->i));
}

// "#rrggbb" or "#rgb" as 0xRRGGBB; a number as the interface's colour (red in
// the low byte). A negative number is the writer's fallback colour.
std::uint32_t Color(const Value* v, std::uint32_t otherwise) {
    if (v == nullptr) return otherwise;
    if (v->kind == Value::kInt)
        return v->i < 0 ? otherwise : features::FromHostColor(static_cast<long>(v->i));
    if (v->kind != Value::kStr || v->s.empty() || v->s[0] != '#') return otherwise;
    std::string hex = v->s.substr(1);
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    unsigned long rgb = 0;
    auto r = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    if (hex.size() != 6 || r.ec != std::errc() || r.ptr != hex.data() + hex.size())
        return otherwise;
    return static_cast<std::uint32_t>(rgb);
}

// A pattern or symbol: a number, or a name, which counts by its leading
// integer as the writer reads a name no settings map (0 without one).
bool Pattern(const Value* v, int& out) {
    if (v == nullptr) return false;
    if (v->kind == Value::kInt) {
        out = static_cast<int>(std::clamp<long long>(v->i, INT_MIN, INT_MAX));
        return true;
    }
    if (v->kind != Value::kStr || v->s.empty()) return false;
    const char* s = v->s.c_str();
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = *s == '-';
    if (*s == '+' || *s == '-') ++s;
    long long n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) n = std::min<long long>(n * 10 + (*s - '0'), 1LL << 32);
    out = static_cast<int>(std::clamp<long long>(negative ? -n : n, INT_MIN, INT_MAX));
    return true;
}

// There are four branches: text takes font, justification, angle and spacing; block takes symbol
// shape 32 with size 0; a point gets a symbol, default shape 35, only if some symbol key is
// present; lines and regions get a Pen, and regions also a Brush. A style is set only when one of
// its keys appears.
mifdriver::Style Style(const Feature& f, const Part& part, bool text, bool block) {
    mifdriver::Style style;
    if (text) {
        if (const Value* font = Find(f, "font"); font != nullptr && font->kind == Value::kStr) {
            mifdriver::Font fnt;
            fnt.name = font->s;
            // Bold, italic and underline are bit values 1, 2 and 4, combined by OR.
            fnt.style = (Flag(Find(f, "mif:font-bold")) ? 1 : 0) |
                        (Flag(Find(f, "mif:font-italic")) ? 2 : 0) |
                        (Flag(Find(f, "mif:font-underline")) ? 4 : 0);
            fnt.fore = Color(Find(f, "mif:text-color"), 0);
            fnt.back = Color(Find(f, "mif:text-back"), 0xFFFFFF);
            style.font = fnt;
        }
        style.justify =
            features::JustifyOf(static_cast<long>(Number(Find(f, "mif:justification"), 0)));
        style.angle = Number(Find(f, "angle"), 0);
        style.spacing = Number(Find(f, "mif:spacing"), 1);
        return style;
    }
    if (block) {
        mifdriver::Symbol symbol;
        symbol.shape = 32;
        symbol.color = Color(Find(f, "mif:block-color"), 0);
        symbol.size = 0;
        style.symbol = symbol;
        return style;
    }
    if (part.type == Part::kPoint) {
        int shape = 35;
        bool named = Pattern(Find(f, "mif:symbol"), shape);
        const Value* color = Find(f, "marker-color");
        const Value* size = Find(f, "marker-size");
        const Value* rotation = Find(f, "mif:symbol-rotation");
        if (named || color || size || rotation) {
            mifdriver::Symbol symbol;
            symbol.shape = shape;
            symbol.color = Color(color, 0);
            symbol.rotation = Number(rotation, 0);
            symbol.size = Short(size, 12);
            style.symbol = symbol;
        }
        return style;
    }
    // Pen, and for regions Brush, from stroke, fill and their mif: keys.
    int pen = 2;
    bool hasPen = Pattern(Find(f, "mif:pen-pattern"), pen);
    const Value* stroke = Find(f, "stroke");
    const Value* strokeWidth = Find(f, "stroke-width");
    if (hasPen || stroke != nullptr || strokeWidth != nullptr)
        style.pen = mifdriver::Pen{Short(strokeWidth, 1), pen, Color(stroke, 0)};
    if (part.type == Part::kRegion) {
        int brush = 2;
        bool hasBrush = Pattern(Find(f, "mif:brush-pattern"), brush);
        const Value* fill = Find(f, "fill");
        if (!hasBrush && fill != nullptr) {
            hasBrush = true;
            const Value* opacity = Find(f, "fill-opacity");
            // The opacity is consulted only when no mif:brush-pattern was given, so an explicit
            // pattern wins; an opacity of 0 makes pattern 1.
            if (opacity != nullptr && Number(opacity, 1) == 0) brush = 1; // hollow
        }
        if (hasBrush)
            style.brush =
                mifdriver::Brush{brush, Color(fill, 0), Color(Find(f, "mif:brush-back"), 0xFFFFFF)};
    }
    return style;
}

} // namespace

Source::~Source() = default;

// Only the first 4096 bytes are examined; a file that cannot be opened is not GeoJSON.
bool IsGeoJsonFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char head[4096];
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return LooksLikeGeoJson(head, n);
}

// Setting m_bFailed makes every later Next return false. Errors with a line number go out as parse
// errors carrying the byte offset; the rest go out as plain errors.
bool Source::Fail(const Error& e, Report& report) {
    m_bFailed = true;
    if (e.line > 0)
        report.ParseError(m_Path, static_cast<long long>(e.offset), e.line, e.message);
    else
        report.Error(m_Path + ": " + e.Text());
    return false;
}

// Reads the whole file into memory, hands it to the Reader, then runs Infer, which is a full pass
// over the features before any is returned.
bool Source::Open(Report& report) {
    std::FILE* f = std::fopen(m_Path.c_str(), "rb");
    if (f == nullptr) {
        report.Error(m_Path + ": " + std::strerror(errno));
        return false;
    }
    std::string text;
    // Room for the parser's padding, so the text is never copied to grow.
    struct stat st;
    // If fstat fails or reports size 0, the text simply grows as it is read and m_llSize is not
    // set.
    if (::fstat(fileno(f), &st) == 0 && st.st_size > 0) {
        m_llSize = st.st_size;
        text.reserve(static_cast<size_t>(st.st_size) + 256);
    }
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (!ok) {
        report.Error(m_Path + ": cannot be read");
        return false;
    }
    m_pReader = std::make_unique<Reader>(std::move(text));
    Error error;
    if (!m_pReader->Open(error)) return Fail(error, report);
    return Infer(report);
}

// The first pass: columns are learnt in first-seen key order, with m_ColumnOf mapping each key to
// its index in m_Columns. Style keys never become columns. After the column types are decided, the
// reader is rewound so that Next starts again at the first feature.
bool Source::Infer(Report& report) {
    Error error;
    bool ok = m_pReader->Read(
        [&](const Feature& f) {
            for (const Prop& p : f.props) {
                const Value& v = p.value;
                if (features::IsStyleKey(p.key)) continue;
                auto at = m_ColumnOf.find(p.key);
                if (at == m_ColumnOf.end()) {
                    // The new index is the current size, taken before emplace_back, which keeps
                    // the map and the vector in step.
                    at = m_ColumnOf.emplace(p.key, m_Columns.size()).first;
                    m_Columns.emplace_back();
                    m_Columns.back().key = p.key;
                }
                Column& c = m_Columns[at->second];
                int before = 0, after = 0;
                switch (v.kind) {
                case Value::kNull:
                    // A null skips the digit update as well; a column seen only as null ends with
                    // no kinds and becomes Char.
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
                    // Infinite or NaN values still make the column Decimal but do not widen it.
                    if (std::isfinite(v.d)) Digits(v.d, before, after);
                    break;
                case Value::kStr:
                    (IsDate(v.s) ? c.dates : c.texts) = true;
                    break;
                case Value::kJson:
                    c.texts = true;
                    break;
                }
                c.intDigits = std::max(c.intDigits, before);
                c.decimals = std::max(c.decimals, after);
            }
            return true;
        },
        error);
    if (!ok) return Fail(error, report);

    auto schema = std::make_shared<features::Schema>();
    schema->name = features::BaseName(m_Path);
    schema->charset = "UTF-8";
    std::string clause;
    if (m_pReader->CoordSys(clause)) schema->coordsys = clause;
    for (Column& c : m_Columns) {
        mifdriver::Column column;
        column.name = c.key;
        // Three kind groups are counted: numbers, booleans, and dates or texts. Integers mixed
        // with numbers is one kind and gives Decimal; dates mixed with texts gives Char; an
        // integer with a boolean is two kinds and gives Char.
        int kinds = (c.ints || c.nums) + c.bools + (c.dates || c.texts);
        if (kinds == 0 || kinds > 1 || c.texts) {
            c.type = ColumnType::Char; // nothing but nulls, mixed kinds, or texts
        } else if (c.bools) {
            c.type = ColumnType::Logical;
        } else if (c.dates) {
            c.type = ColumnType::Date;
        } else if (!c.nums) {
            c.type = ColumnType::Integer;
        } else {
            // Room for the sign and the point. The writer prints each value with
            // one decimal more than the column declares, which reads back as the
            // same double; its Float column would take the values as floats.
            c.type = ColumnType::Decimal;
            // With intDigits 3 and decimals 2, the width is 1+3+1+2 = 7, enough for "-123.45";
            // with no decimals there is no point, so 3 digits give width 4.
            column.width = 1 + c.intDigits + (c.decimals > 0 ? 1 + c.decimals : 0);
            column.decimals = c.decimals;
        }
        column.type = c.type;
        schema->columns.push_back(column);
    }
    m_Schema = schema;
    m_pReader->Rewind();
    return true;
}

void Source::Make(const Feature& f, const Part* part, features::Feature& out) {
    // The index is stored one-based; Where subtracts one to report it again.
    out.set_index(f.index + 1);
    out.set_key("");
    out.set_layer("0");
    out.set_schema(m_Schema);
    out.set_has_row(true);
    // The row: the last value of each column that is not null.
    std::vector<mifdriver::Value>& values = out.values();
    // Values start default-constructed for every column, and later non-null values for a key
    // overwrite earlier ones.
    values.assign(m_Columns.size(), mifdriver::Value());
    for (const Prop& p : f.props) {
        auto at = m_ColumnOf.find(p.key);
        if (at == m_ColumnOf.end() || p.value.kind == Value::kNull) continue;
        const Value& v = p.value;
        mifdriver::Value& value = values[at->second];
        // Each conversion relies on Infer having typed the column from these same values: Integer
        // holds only in-range ints, Decimal may hold ints, and Date holds text already checked by
        // IsDate at fixed positions.
        switch (m_Columns[at->second].type) {
        case ColumnType::Integer:
            value = mifdriver::Value(v.i);
            break;
        case ColumnType::Decimal:
            value = mifdriver::Value(v.kind == Value::kInt ? static_cast<double>(v.i) : v.d);
            break;
        case ColumnType::Logical:
            value = mifdriver::Value(v.b);
            break;
        case ColumnType::Date:
            value = mifdriver::Value::date(std::stoi(v.s.substr(0, 4)), std::stoi(v.s.substr(5, 2)),
                                           std::stoi(v.s.substr(8, 2)));
            break;
        default:
            value = mifdriver::Value(TextOf(v));
            break;
        }
    }

    Geometry& g = out.geometry();
    out.style() = mifdriver::Style();
    // A feature with no geometry still yields one object that carries its row.
    if (part == nullptr) {
        g = Geometry();
        return;
    }
    if (part->type == Part::kPoint) {
        // A point with a string "text" property becomes text: with a four-number "bbox" it becomes
        // a box from the first two and last two numbers; otherwise it is anchored at the point
        // with height from "size" (default 0).
        const Pt& p = part->lines[0][0];
        const Value* text = Find(f, "text");
        if (text != nullptr && text->kind == Value::kStr) {
            const Value* box = Find(f, "bbox");
            if (box != nullptr && box->numbers && box->nums.size() == 4)
                g = Geometry::text(text->s, {box->nums[0], box->nums[1]},
                                   {box->nums[2], box->nums[3]});
            else
                g = Geometry::anchored_text(text->s, {p.x, p.y}, Number(Find(f, "size"), 0));
            out.style() = Style(f, *part, true, false);
            return;
        }
        g = Geometry::point(p.x, p.y);
        // A point becomes a block-styled symbol only when mif:block-color is present.
        out.style() = Style(f, *part, false, Find(f, "mif:block-color") != nullptr);
        return;
    }
    out.style() = Style(f, *part, false, false);
    // Copies only the first n points, which lets a ring drop its repeated closing point.
    auto points = [](const Line& line, size_t n) {
        mifdriver::Part part;
        part.reserve(n);
        for (size_t i = 0; i < n; ++i) part.push_back({line[i].x, line[i].y});
        return part;
    };
    if (part->type == Part::kLine) {
        g = Geometry::polyline(points(part->lines[0], part->lines[0].size()));
        return;
    }
    std::vector<mifdriver::Part> lines;
    if (part->type == Part::kMultiLine) {
        for (const Line& line : part->lines) lines.push_back(points(line, line.size()));
        g = Geometry::polyline(std::move(lines));
        return;
    }
    // A ring's closing point repeats its first: MIF closes rings itself.
    mifdriver::Box extent;
    for (const Line& ring : part->lines) {
        for (const Pt& p : ring) extent.add(mifdriver::Point{p.x, p.y});
        size_t n = ring.size();
        // A 5-point ring whose last point equals its first keeps 4 points; a one-point ring is
        // kept as it is.
        if (n > 1 && ring[0].x == ring[n - 1].x && ring[0].y == ring[n - 1].y) --n;
        lines.push_back(points(ring, n));
    }
    g = Geometry::polygon(std::move(lines));
    // The label point: the middle of the rings' extent.
    g.set_center(mifdriver::Point{extent.valid ? (extent.xmin + extent.xmax) / 2 : 0,
                                  extent.valid ? (extent.ymin + extent.ymax) / 2 : 0});
}

// One input feature may yield several objects, one per part: m_pCurrent and m_nNextPart remember
// the position between calls. A split feature is counted once, when it is fetched.
bool Source::Next(features::Feature& out, Report& report) {
    if (!m_pReader || m_bFailed) return false;
    if (m_pCurrent != nullptr && m_nNextPart < m_pCurrent->parts.size()) {
        Make(*m_pCurrent, &m_pCurrent->parts[m_nNextPart++], out);
        return true;
    }
    Error error;
    bool failed = false;
    m_pCurrent = m_pReader->Next(error, failed);
    if (m_pCurrent == nullptr) {
        if (failed) Fail(error, report);
        return false;
    }
    if (m_pCurrent->split) ++m_nSplit;
    m_nNextPart = 0;
    if (m_pCurrent->null) {
        Make(*m_pCurrent, nullptr, out);
        return true;
    }
    Make(*m_pCurrent, &m_pCurrent->parts[m_nNextPart++], out);
    return true;
}

// The split count is reset too, so Notes reports a single pass rather than the sum over rewinds.
bool Source::Rewind(Report&) {
    if (!m_pReader) return false;
    m_pReader->Rewind();
    m_pCurrent = nullptr;
    m_nNextPart = 0;
    m_nSplit = 0;
    return true;
}

// The reader's current offset into the text, or 0 before Open has made a reader.
long long Source::BytesRead() const {
    return m_pReader ? static_cast<long long>(m_pReader->Offset()) : 0;
}

std::string Source::Where(const features::Feature& f) const {
    return "feature " + std::to_string(f.index() - 1);
}

void Source::Notes(Report& report) {
    // Shown only when some feature was split and the source is not quiet.
    if (m_nSplit > 0 && !m_bQuiet)
        report.Warning(m_Path + ": note: " + std::to_string(m_nSplit) +
                       " MultiPoint or GeometryCollection feature(s) became one object per part, "
                       "each part with a copy of the feature's row");
}

} // namespace geojson

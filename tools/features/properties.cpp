// Rows and styles as flat properties.
#include "properties.h"

#include "host_view.h"
#include "text_format.h"

#include <charconv>

namespace features {

// The CSV style columns come in this order. IsStyleKey checks each entry in turn, matching exact,
// case-sensitive text, so "Stroke" is not a style key.
const char* const kStyleKeys[] = {
    "stroke",
    "stroke-width",
    "mif:pen-pattern",
    "fill",
    "fill-opacity",
    "mif:brush-pattern",
    "mif:brush-back",
    "marker-color",
    "marker-size",
    "mif:symbol",
    "mif:symbol-rotation",
    "mif:block-color",
    "text",
    "font",
    "size",
    "angle",
    "bbox",
    "mif:text-color",
    "mif:text-back",
    "mif:font-bold",
    "mif:font-italic",
    "mif:font-underline",
    "mif:justification",
    "mif:spacing",
};

// The count is taken from the array itself, so it follows any edit to the list above.
const size_t kStyleKeyCount = sizeof kStyleKeys / sizeof kStyleKeys[0];

// A linear scan that stops at the first match; for a key that is not in the list it compares
// against every entry.
bool IsStyleKey(const std::string& key) {
    for (const char* k : kStyleKeys)
        if (key == k) return true;
    return false;
}

// Appends one property per value, in schema order, with an empty key; out is never cleared, so row
// and style properties can share one vector.
void RowProperties(const mifdriver::Feature& f, std::vector<Property>& out) {
    // A feature without a row leaves out untouched rather than adding null columns.
    if (!f.has_row()) return;
    for (const mifdriver::Value& v : f.values()) {
        // The reference taken next stays valid only until the next emplace_back, so each value is
        // filled in before the loop moves on.
        out.emplace_back();
        Property& p = out.back();
        switch (v.type()) {
        // A null value still takes its slot as kNull, keeping each property at the position of its
        // column.
        case mifdriver::Value::Type::Null:
            break;
        case mifdriver::Value::Type::Integer:
            p.kind = Property::kInt;
            p.i = *v.as_int();
            break;
        case mifdriver::Value::Type::Double:
            p.kind = Property::kNum;
            p.d[0] = *v.as_double();
            break;
        case mifdriver::Value::Type::Bool:
            p.kind = Property::kBool;
            // A bool is stored in i as 0 or 1.
            p.i = *v.as_bool();
            break;
        // Dates and times are carried as text from to_string, not as numbers.
        case mifdriver::Value::Type::Text:
        case mifdriver::Value::Type::Date:
        case mifdriver::Value::Type::Time:
        case mifdriver::Value::Type::DateTime:
            p.kind = Property::kStr;
            p.s = v.to_string();
            break;
        }
    }
}

namespace {

// Adds the style properties of one feature.
class StyleMaker {
  public:
    // Holds references only, so the charset, names and output vector must outlive the maker.
    StyleMaker(const std::string& charset, const PatternNames& names, std::vector<Property>& out)
        : m_Charset(charset), m_Names(names), m_Out(out) {}

    // The returned reference points into m_Out and is invalidated by the next Add, so callers set
    // their one field at once.
    Property& Add(const char* key, Property::Kind kind) {
        m_Out.emplace_back();
        m_Out.back().key = key;
        m_Out.back().kind = kind;
        return m_Out.back();
    }
    // FormatRgb keeps the low 24 bits as lowercase hex; for example, 0xFF8000 gives "#ff8000".
    void Color(const char* key, std::uint32_t rgb) { Add(key, Property::kStr).s = FormatRgb(rgb); }
    void Number(const char* key, double value) { Add(key, Property::kNum).d[0] = value; }
    void Integer(const char* key, long long value) { Add(key, Property::kInt).i = value; }
    void Bool(const char* key, bool value) { Add(key, Property::kBool).i = value; }
    std::string Utf8(const std::string& text) const { return mifdriver::to_utf8(text, m_Charset); }
    std::string Name(Pattern kind, int number) const {
        return Utf8(PatternName(m_Names, kind, number));
    }
    // A pattern or symbol: its number as a number, a name from the settings as text.
    void Pattern(const char* key, const std::string& name) {
        long long n = 0;
        // The whole name must parse, so "12" becomes the integer 12, while "", "12a", "+5" and "
        // 12" stay text. A number too large for long long also stays text.
        auto r = std::from_chars(name.data(), name.data() + name.size(), n);
        if (!name.empty() && r.ec == std::errc() && r.ptr == name.data() + name.size())
            Integer(key, n);
        else
            Add(key, Property::kStr).s = name;
    }

    void Pen(const mifdriver::Pen& pen) {
        Color("stroke", pen.color);
        Integer("stroke-width", pen.width);
        Pattern("mif:pen-pattern", Name(Pattern::Line, pen.pattern));
    }
    void Region(const mifdriver::Style& s) {
        if (s.pen) Pen(*s.pen);
        if (s.brush) {
            // The name is fetched before any key is written because the hollow test below compares
            // this text: it matches only while the settings leave pattern 1 named "1".
            std::string fill = Name(Pattern::Fill, s.brush->pattern);
            Color("fill", s.brush->fore);
            // Pattern 1 is hollow: nothing is filled.
            if (fill == "1") Integer("fill-opacity", 0);
            Pattern("mif:brush-pattern", fill);
            // A brush without a background colour is written as "#000000".
            Color("mif:brush-back", s.brush->back.value_or(0));
        } else {
            // With no brush, only the opacity is written and there is no fill colour.
            Integer("fill-opacity", 0);
        }
    }
    void Symbol(const mifdriver::Symbol& symbol) {
        Color("marker-color", symbol.color);
        Integer("marker-size", symbol.size);
        Pattern("mif:symbol", Name(Pattern::Symbol, symbol.shape));
        Number("mif:symbol-rotation", symbol.rotation);
    }
    void Text(const mifdriver::Geometry& g, const mifdriver::Style& s) {
        Add("text", Property::kStr).s = Utf8(g.text());
        // The same spacing, 1 when unset, feeds the character height and the mif:spacing key.
        double spacing = s.spacing.value_or(1);
        // Flag bits are 1 bold, 2 italic and 4 underline; for example, 5 gives bold and underline.
        // Without a font, all three are false and both colours are black.
        int flags = s.font ? s.font->style : 0;
        if (s.font) Add("font", Property::kStr).s = Utf8(s.font->name);
        Number("size", g.character_height(spacing));
        Number("angle", s.angle.value_or(0));
        Color("mif:text-color", s.font ? s.font->fore : 0);
        Color("mif:text-back", s.font ? s.font->back.value_or(0) : 0);
        Bool("mif:font-bold", (flags & 1) != 0);
        Bool("mif:font-italic", (flags & 2) != 0);
        Bool("mif:font-underline", (flags & 4) != 0);
        Integer("mif:justification", HostJustification(s));
        Number("mif:spacing", spacing);
    }

  private:
    const std::string& m_Charset;
    const PatternNames& m_Names;
    std::vector<Property>& m_Out;
};

} // namespace

// Style keys are appended after whatever out already holds. The geometry kind decides which group
// of keys is written.
void StyleProperties(const mifdriver::Feature& f, const PatternNames& names,
                     std::vector<Property>& out) {
    // Used as the charset when the feature has no schema, so the conditional below yields a string
    // reference in both cases.
    static const std::string none;
    StyleMaker make(f.schema() ? f.schema()->charset : none, names, out);
    const mifdriver::Geometry& g = f.geometry();
    const mifdriver::Style& s = f.style();
    switch (g.kind()) {
    case mifdriver::Kind::None:
    case mifdriver::Kind::Collection:
        break;
    case mifdriver::Kind::Point:
    case mifdriver::Kind::Multipoint:
        // Points write symbol keys only when the style has a symbol; otherwise they add nothing.
        if (s.symbol) make.Symbol(*s.symbol);
        break;
    case mifdriver::Kind::Line:
    case mifdriver::Kind::Polyline:
    case mifdriver::Kind::Arc:
    case mifdriver::Kind::Ellipse:
        if (s.pen) make.Pen(*s.pen);
        break;
    case mifdriver::Kind::Region:
    case mifdriver::Kind::Rectangle:
    case mifdriver::Kind::RoundedRectangle:
        // Region is called even without a pen or brush, so every region gets at least
        // fill-opacity.
        make.Region(s);
        break;
    case mifdriver::Kind::Text:
        make.Text(g, s);
        // The box corners are copied in the order corners() gives them, first then second, without
        // reordering.
        if (!g.text_height()) {
            // A text in a box: the box, its first corner anchoring the point.
            Property& box = make.Add("bbox", Property::kBox);
            box.d[0] = g.corners()->first.x;
            box.d[1] = g.corners()->first.y;
            box.d[2] = g.corners()->second.x;
            box.d[3] = g.corners()->second.y;
        }
        break;
    }
}

} // namespace features

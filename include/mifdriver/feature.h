// The feature model: one MIF object with its attribute row, as plain C++
// values. It speaks MIF and no other format: kinds are the format's own,
// geometry keeps what the object is (an arc stays an arc until it is drawn),
// styles keep the format's numbers, and row values keep the bytes as read.
//
// Every type here is a value: copyable, movable, and owning what it holds.
// Nothing is thrown except std::bad_alloc when memory runs out.
// Objects are used by one thread at a time; distinct objects on distinct
// threads never disturb each other.
#ifndef MIFDRIVER_FEATURE_H
#define MIFDRIVER_FEATURE_H

#include "mifdriver/export.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mifdriver {

// ---- geometry ---------------------------------------------------------------

// A point in the file's own coordinates.
struct Point {
    double x = 0;
    double y = 0;
};
inline bool operator==(const Point& a, const Point& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const Point& a, const Point& b) {
    return !(a == b);
}

// One line, ring or run of points.
using Part = std::vector<Point>;

// An axis-aligned box; empty() until a point is added.
struct Box {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool valid = false;

    bool empty() const { return !valid; }
    // Widens the box to hold p (NaN coordinates are ignored).
    MIFDRIVER_API void add(const Point& p);
    MIFDRIVER_API void add(const Box& other);
    // True when the two boxes share at least one point (an empty box meets nothing).
    MIFDRIVER_API bool intersects(const Box& other) const;
};

// The kinds of MIF objects. None is an object without geometry ("none").
enum class Kind : int {
    None = 0,
    Point,
    Line,
    Polyline,
    Region,
    Arc,
    Text,
    Rectangle,
    RoundedRectangle,
    Ellipse,
    Multipoint,
    Collection,
};

// The format's own name of a kind: "Point", "Line", "Polyline", "Region",
// "Arc", "Text", "Rectangle", "Rounded Rectangle", "Ellipse", "Multipoint",
// "Collection", and "None".
MIFDRIVER_API std::string to_string(Kind kind);

// The arc step the library draws curves at unless told otherwise, in degrees.
constexpr double kDefaultArcStep = 5.0;

// The geometry of one object.
//
// parts() always holds something a simple consumer can draw:
//   Point: one part of one point; Line: one part of two points;
//   Polyline: its sections; Region: its rings, as written (not closed, not
//   nested); Multipoint: one part holding every point; Rectangle: one closed
//   ring of five points; Arc, Ellipse, Rounded Rectangle: drawn at
//   kDefaultArcStep; Text: one part holding the lower-left corner of its box;
//   Collection: its members' parts, one after the other; None: nothing.
// The exact definition of curves, rectangles and texts is in corners(),
// angles(), radius() and text(); parts(step) draws curves at another step.
class Geometry {
  public:
    Geometry() = default; // Kind::None

    MIFDRIVER_API static Geometry point(double x, double y);
    static Geometry point(Point p) { return point(p.x, p.y); }
    MIFDRIVER_API static Geometry line(Point a, Point b);
    // One polyline of one or more sections; smooth as the Smooth clause says.
    MIFDRIVER_API static Geometry polyline(std::vector<Part> sections, bool smooth = false);
    MIFDRIVER_API static Geometry polyline(Part points, bool smooth = false);
    // A region of one or more rings (MIF's polygons: outer rings and holes in
    // any order; the closing point may be repeated or not).
    MIFDRIVER_API static Geometry polygon(std::vector<Part> rings);
    static Geometry region(std::vector<Part> rings) { return polygon(std::move(rings)); }
    MIFDRIVER_API static Geometry multipoint(Part points);
    // The arc inside the box with corners a and b, from start to end degrees
    // counter-clockwise.
    MIFDRIVER_API static Geometry arc(Point a, Point b, double start, double end);
    MIFDRIVER_API static Geometry ellipse(Point a, Point b);
    MIFDRIVER_API static Geometry rectangle(Point a, Point b);
    // radius: the corner rounding as MIF writes it (the diameter of the corner arcs).
    MIFDRIVER_API static Geometry rounded_rectangle(Point a, Point b, double radius);
    // A text whose box has corners a and b; lines are separated by '\n'.
    MIFDRIVER_API static Geometry text(std::string text, Point a, Point b);
    // A text known by its anchor (the lower-left corner of its box) and its
    // character height, its width unknown, as the host interface hands out a
    // one-line text: corners() are the anchor and the point 1.5 heights above it.
    MIFDRIVER_API static Geometry anchored_text(std::string text, Point anchor, double height);
    // Members are Region, Polyline and Multipoint geometries, at most one of each.
    MIFDRIVER_API static Geometry collection(std::vector<Geometry> members);

    Kind kind() const { return m_Kind; }
    const std::vector<Part>& parts() const { return m_Parts; }
    // The parts with curves drawn at step degrees (kDefaultArcStep when step
    // is not a positive finite number); the same as parts() for other kinds.
    MIFDRIVER_API std::vector<Part> parts(double step) const;
    // Bounding box: of the points, the whole box of an arc or ellipse, a text's box.
    MIFDRIVER_API Box bbox() const;
    bool empty() const { return m_Kind == Kind::None; }

    // Exact definitions. Arc, Ellipse, Rectangle, Rounded Rectangle and Text:
    // the two box corners as written. Others: none.
    const std::optional<std::pair<Point, Point>>& corners() const { return m_Corners; }
    // Arc: start and end angle in degrees; 0 and 360 for others.
    double start_angle() const { return m_dStart; }
    double end_angle() const { return m_dEnd; }
    // Arc and Ellipse: the centre and radii of the ellipse in the box, as the
    // library reads them (a near-circle becomes a circle); false for others.
    MIFDRIVER_API bool center_and_radii(Point& center, double& rx, double& ry) const;
    // Rounded Rectangle: the rounding as written; 0 for others.
    double radius() const { return m_dRadius; }
    // Text: its string (lines separated by '\n'), bytes in the file's Charset.
    const std::string& text() const { return m_Text; }
    // Text made by anchored_text: its character height; empty for others.
    const std::optional<double>& text_height() const { return m_TextHeight; }
    // Text: the character height in map units, as the library reads a text:
    // the anchored height, or the box's height shared by its lines (each 1.5
    // heights, spaced by spacing line heights, at least 1); 0 for others.
    MIFDRIVER_API double character_height(double spacing) const;
    // Polyline: the Smooth clause.
    bool smooth() const { return m_bSmooth; }
    // Region: the Center clause, when written.
    const std::optional<Point>& center() const { return m_Center; }
    void set_center(std::optional<Point> center) { m_Center = center; }
    // Collection: its members.
    const std::vector<Geometry>& members() const { return m_Members; }

  private:
    void Draw(double step, std::vector<Part>& out) const;

    Kind m_Kind = Kind::None;
    std::vector<Part> m_Parts;
    std::optional<std::pair<Point, Point>> m_Corners;
    double m_dStart = 0, m_dEnd = 360, m_dRadius = 0;
    std::string m_Text;
    std::optional<double> m_TextHeight;
    bool m_bSmooth = false;
    std::optional<Point> m_Center;
    std::vector<Geometry> m_Members;
};

// ---- styles -------------------------------------------------------------------
// Colours are 0xRRGGBB as MIF writes them (red × 65536 + green × 256 + blue).

struct Pen {
    int width = 1;
    int pattern = 2;
    std::uint32_t color = 0;
};

struct Brush {
    int pattern = 2;
    std::uint32_t fore = 0;
    std::optional<std::uint32_t> back; // absent: the hatch's gaps are transparent
};

struct Symbol {
    enum class Form { Numbered, Font, Bitmap };
    Form form = Form::Numbered;
    int shape = 35; // Numbered and Font forms
    std::uint32_t color = 0;
    int size = 12;       // points
    std::string font;    // Font form: the font's name; Bitmap form: the file name
    int style = 0;       // Font form: style flags; Bitmap form: the custom style
    double rotation = 0; // Font form, degrees
};

struct Font {
    std::string name; // bytes in the file's Charset
    int style = 0;    // flags: 1 bold, 2 italic, 4 underline, 32 shadow, 256 halo, ...
    int size = 0;     // points, often 0 (a text's height comes from its box)
    std::uint32_t fore = 0;
    std::optional<std::uint32_t> back;
};

enum class Justify { Left = 1, Center = 2, Right = 3 };

struct Label {
    enum class Line { Simple = 1, Arrow = 2 };
    Line line = Line::Simple;
    Point at;
};

// The clauses an object carries; each is absent when not written.
struct Style {
    std::optional<Pen> pen;         // Line, Polyline, Arc; border of Region, rectangles, Ellipse
    std::optional<Brush> brush;     // Region, rectangles, Ellipse
    std::optional<Symbol> symbol;   // Point, Multipoint
    std::optional<Font> font;       // Text
    std::optional<double> spacing;  // Text: 1, 1.5 or 2
    std::optional<Justify> justify; // Text
    std::optional<double> angle;    // Text, degrees
    std::optional<Label> label;     // Text
    // Collection: the clauses of each member, in the order of members().
    std::vector<Style> members;
};

// ---- attribute values ------------------------------------------------------------

// The column types of the format. LargeInt, Time and DateTime come with
// Version 900 files.
enum class ColumnType : int {
    Char = 1,
    Integer,
    SmallInt,
    LargeInt,
    Float,
    Decimal,
    Date,
    Time,
    DateTime,
    Logical,
};

// The MIF keyword of a type without its width: "Char", "Integer", "SmallInt",
// "LargeInt", "Float", "Decimal", "Date", "Time", "DateTime", "Logical".
MIFDRIVER_API std::string to_string(ColumnType type);

// One column. An aggregate: Column{"name", ColumnType::Char, 32}.
struct Column {
    std::string name; // bytes in the file's Charset
    ColumnType type = ColumnType::Char;
    int width = 0;    // Char and Decimal; 0 elsewhere
    int decimals = 0; // Decimal; 0 elsewhere
    bool indexed = false;
};

// A calendar date and a time of day. A Date value leaves the time at zero;
// a Time value leaves the date at zero.
struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// One field of a row: typed, with the text as read kept beside the value.
class Value {
  public:
    enum class Type { Null, Integer, Double, Text, Date, Time, DateTime, Bool };

    Value() = default; // null
    Value(std::nullptr_t) {}
    MIFDRIVER_API Value(const char* text);
    MIFDRIVER_API Value(std::string text);
    Value(std::string_view text) : Value(std::string(text)) {}
    Value(int v) : Value(static_cast<long long>(v)) {}
    Value(long v) : Value(static_cast<long long>(v)) {}
    MIFDRIVER_API Value(long long v);
    MIFDRIVER_API Value(double v);
    MIFDRIVER_API Value(bool v);

    MIFDRIVER_API static Value date(int year, int month, int day);
    MIFDRIVER_API static Value time(int hour, int minute, int second, int millisecond = 0);
    MIFDRIVER_API static Value datetime(const DateTime& at);
    // A value read from a file: the value and its text as read (raw), and
    // the Charset (a MIF Charset name) that text is in.
    MIFDRIVER_API static Value from_file(Value value, std::string raw, std::string_view charset);

    Type type() const { return m_Type; }
    bool is_null() const { return m_Type == Type::Null; }
    // The value as a 64-bit integer: Integer values, Bool as 0/1, and Double
    // values that are whole and within range; empty otherwise.
    MIFDRIVER_API std::optional<long long> as_int() const;
    // The value as a double: Integer, Double and Bool values; empty otherwise.
    MIFDRIVER_API std::optional<double> as_double() const;
    MIFDRIVER_API std::optional<bool> as_bool() const;
    // Date, Time and DateTime values; empty otherwise.
    MIFDRIVER_API std::optional<DateTime> as_datetime() const;
    // A Text value's bytes (in charset()); empty for other types.
    MIFDRIVER_API const std::string& text() const;

    // The value as UTF-8 text: a text converted from its Charset, numbers as
    // read (or in their shortest form), dates as ISO 8601 ("2022-12-31",
    // "23:59:00", "2022-03-23T14:56:00", milliseconds only when not zero),
    // booleans as "true"/"false"; "" for null.
    MIFDRIVER_API std::string to_string() const;
    // The bytes as read from the file; for a value made in code, its text as
    // the format writes it ("" for null).
    MIFDRIVER_API std::string raw() const;
    // The MIF Charset name of text() and raw(); "" for values made in code,
    // whose text is UTF-8.
    MIFDRIVER_API std::string_view charset() const;

  private:
    Type m_Type = Type::Null;
    bool m_bFromFile = false;
    std::uint16_t m_nCharset = 0; // index in the library's Charset table, 0 none
    union {
        long long m_llInt = 0;
        double m_dDouble;
    };
    DateTime m_At;
    std::string m_Text; // a Text value's bytes, or the text as read from a file
};

// ---- features and layers ----------------------------------------------------------------

// What a layer holds: the header facts every feature shares.
class Schema {
  public:
    std::string name;    // the layer's name (a file's base name)
    std::string charset; // a MIF Charset name; "" when the file names none
    // The CoordSys clause as written (with its Bounds), "" when there is none.
    std::string coordsys;
    // The header's Bounds, when written: the first corner as (xmin, ymin) and
    // the second as (xmax, ymax), in the order written.
    std::optional<Box> bounds;
    int version = 0; // the Version header, 0 when there is none
    char delimiter = '\t';

    std::vector<Column> columns;

    std::vector<Column>::const_iterator begin() const { return columns.begin(); }
    std::vector<Column>::const_iterator end() const { return columns.end(); }
    size_t size() const { return columns.size(); }
    const Column& operator[](size_t i) const { return columns[i]; }
    // The index of the column named name (ASCII letters without regard to
    // case, as the format compares names), or -1.
    MIFDRIVER_API int find(std::string_view name) const;
};

// One object with its attribute row.
class Feature {
  public:
    Feature() = default;
    Feature(Geometry geometry, std::vector<Value> values)
        : m_Geometry(std::move(geometry)), m_Values(std::move(values)) {}

    Kind kind() const { return m_Geometry.kind(); }
    const Geometry& geometry() const { return m_Geometry; }
    Geometry& geometry() { return m_Geometry; }
    const Style& style() const { return m_Style; }
    Style& style() { return m_Style; }

    // The row, in the order of the schema's columns; empty when the object has none.
    const std::vector<Value>& values() const { return m_Values; }
    std::vector<Value>& values() { return m_Values; }
    // True when the object has a row: values, or a row of a schema without
    // columns (a .MID line) that set_has_row marked.
    bool has_row() const { return m_bRow || !m_Values.empty(); }
    void set_has_row(bool row) { m_bRow = row; }
    // The value of the column named name; a null value when there is no
    // such column or no row. Names compare as Schema::find does.
    MIFDRIVER_API const Value& value(std::string_view name) const;
    MIFDRIVER_API const Value& value(size_t column) const;

    // The schema the values follow (may be null for a feature made in code).
    const std::shared_ptr<const Schema>& schema() const { return m_Schema; }
    void set_schema(std::shared_ptr<const Schema> schema) { m_Schema = std::move(schema); }

    // The key that ties the object to its row, its layer ("0" in MIF files),
    // and its 1-based position in the source.
    const std::string& key() const { return m_Key; }
    void set_key(std::string key) { m_Key = std::move(key); }
    const std::string& layer() const { return m_Layer; }
    void set_layer(std::string layer) { m_Layer = std::move(layer); }
    long long index() const { return m_llIndex; }
    void set_index(long long index) { m_llIndex = index; }

  private:
    Geometry m_Geometry;
    Style m_Style;
    std::vector<Value> m_Values;
    bool m_bRow = false;
    std::shared_ptr<const Schema> m_Schema;
    std::string m_Key;
    std::string m_Layer = "0";
    long long m_llIndex = 0;
};

// ---- charsets -----------------------------------------------------------------------

// The iconv code page a MIF Charset name stands for ("CP1252" for
// "WindowsLatin1", "UTF-8" for "UTF-8"), compared without regard to case;
// null when the name is unknown and for "Neutral" (plain ASCII).
MIFDRIVER_API const char* charset_codepage(std::string_view charset);
// text, in the Charset named, as UTF-8: through its code page when known,
// else kept when valid UTF-8, else each byte read as Latin-1.
MIFDRIVER_API std::string to_utf8(std::string_view text, std::string_view charset);

} // namespace mifdriver

#endif

// The Shapefile sink (see shp_sink.h).
#include "shp_sink.h"

#include "codepages.h"
#include "dbf_names.h"
#include "rings.h"

#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace formats::shp {

using mifdriver::ColumnType;
using mifdriver::Feature;
using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Part;
using mifdriver::Point;
using mifdriver::Value;

namespace {

// Group indexes the parallel arrays kSuffix, kShpType and kWhat and Impl::files; kGroups is their
// length.
enum Group { kPoint, kLine, kPolygon, kMultipoint, kGroups };
const char* const kSuffix[kGroups] = {"_point", "_line", "_polygon", "_multipoint"};
const int kShpType[kGroups] = {SHPT_POINT, SHPT_ARC, SHPT_POLYGON, SHPT_MULTIPOINT};
const char* const kWhat[kGroups] = {"points and texts", "lines", "polygons", "multipoints"};
// Every file one shapefile may have; OutputFiles, Finish and Abort walk all of them.
const char* const kExtensions[] = {".shp", ".shx", ".dbf", ".prj", ".cpg"};
// Only this many cut or dropped values are warned one by one; Impl::cut keeps counting, and Finish
// reports the total when it is larger.
constexpr int kMaxWarnings = 10;

// "a/roads.SHP" and "a/roads.shp" both give "a/roads", the suffix matched with SameName; any other
// path, or one of 4 characters or fewer, stays whole.
std::string BaseOf(const std::string& path) {
    if (path.size() > 4) {
        std::string ext = path.substr(path.size() - 4);
        if (SameName(ext, ".shp")) return path.substr(0, path.size() - 4);
    }
    return path;
}

// -1 marks kinds no group takes, among them collections and objects without geometry, which Write
// handles before calling shape.
int GroupOf(Kind k) {
    switch (k) {
    case Kind::Point:
    case Kind::Text:
        return kPoint;
    case Kind::Line:
    case Kind::Polyline:
    case Kind::Arc:
        return kLine;
    case Kind::Region:
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
    case Kind::Ellipse:
        return kPolygon;
    case Kind::Multipoint:
        return kMultipoint;
    default:
        return -1;
    }
}

// mif keeps the source column type so that Float columns get the shortest round-trip text while
// Decimal ones use their fixed decimals.
struct Field {
    char type;
    int width;
    int decimals;
    ColumnType mif;
};

bool WriteFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose runs even after a short fwrite so the handle is never left open; either failure
    // returns false.
    return std::fclose(f) == 0 && ok;
}

bool Multibyte(const std::string& iconv) {
    return iconv == "CP932" || iconv == "CP936" || iconv == "CP949" || iconv == "CP950";
}

// Zero-pads v to width digits: Digits(7, 2) gives "07"; 16 bytes hold any int.
std::string Digits(int v, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, v);
    return buffer;
}

} // namespace

// State shared by Begin, Write and Finish: the field layout from Begin, one file per group opened
// lazily, and counters for the warnings at Finish.
struct Sink::Impl {
    std::shared_ptr<const mifdriver::Schema> schema;
    std::string base;
    CodePage page;
    std::unique_ptr<Encoder> encoder;
    std::vector<DbfName> names;
    DbfName textName;
    std::vector<Field> fields;
    struct File {
        bool open = false;
        SHPHandle shp = nullptr;
        DBFHandle dbf = nullptr;
        std::string tmp; // the temporary base name
        long long records = 0;
        long long shpBytes = 100; // the header
        int textField = -1;
        // Records per Kind, indexed by the Kind's integer value.
        long long kinds[12] = {};
    } files[kGroups];
    int last = -1; // the group written last
    // Objects without geometry met before any file is open; the first file opened takes them as
    // null shapes, or Finish puts them in a point file.
    std::vector<Feature> leadingNone;
    long long cut = 0, replaced = 0, collections = 0, nones = 0;
    std::vector<double> xs, ys;
    std::vector<int> starts;

    ~Impl() { Close(); }
    // Handles are set to null after closing so Close may run again, from Finish and then from the
    // destructor, without closing twice.
    void Close() {
        for (File& f : files) {
            if (f.shp != nullptr) SHPClose(f.shp);
            if (f.dbf != nullptr) DBFClose(f.dbf);
            f.shp = nullptr;
            f.dbf = nullptr;
        }
    }
    // The 1 is the deletion-flag byte that starts each record; the text field's 254 bytes are
    // added separately by Write.
    int RecordLength() const {
        int n = 1;
        for (const Field& f : fields) n += f.width;
        return n;
    }
};

Sink::Sink(SinkOptions options) : m_O(std::move(options)) {}

Sink::~Sink() {
    Abort();
}

// g = -1 gives the plain base: "a/roads.shp" yields a/roads.shp through a/roads_multipoint.cpg, 25
// paths.
std::vector<std::string> Sink::OutputFiles(const std::string& path) {
    std::string base = BaseOf(path);
    std::vector<std::string> out;
    for (int g = -1; g < kGroups; ++g)
        for (const char* ext : kExtensions) out.push_back(base + (g < 0 ? "" : kSuffix[g]) + ext);
    return out;
}

// Abort resets m_I, so callers must return this false at once and touch no Impl afterwards.
bool Sink::Fail(features::Report& report, const std::string& what) {
    report.Error(what);
    Abort();
    return false;
}

// Builds the code page, encoder, field names and field layout; no file is created until the first
// object of a group reaches OpenGroup.
bool Sink::Begin(const std::shared_ptr<const mifdriver::Schema>& schema, features::Report& report) {
    m_I = std::make_unique<Impl>();
    Impl& I = *m_I;
    I.schema = schema;
    I.base = BaseOf(m_O.path);
    // An output charset in the options overrides the source's.
    const std::string charset = !m_O.charset.empty() ? m_O.charset : schema->charset;
    I.page = CodePageOfCharset(charset);
    // Neutral maps to no conversion by design, so only other unknown names are warned.
    if (!charset.empty() && I.page.iconv.empty() && !SameName(charset, "Neutral"))
        report.Warning(m_O.path + ": Charset \"" + charset +
                       "\" is not known; texts are written as they are, without .cpg");
    I.encoder = std::make_unique<Encoder>(I.page.iconv);
    // The source page serves only to size Char widths below.
    const CodePage source = CodePageOfCharset(schema->charset);

    // Field names and types.
    std::vector<std::string> utf8;
    for (const mifdriver::Column& c : *schema)
        utf8.push_back(mifdriver::to_utf8(c.name, schema->charset));
    // "text" goes through DbfNames last so it stays distinct from every column name; a column
    // already named text pushes it to text_1.
    utf8.push_back("text");
    std::vector<DbfName> names = DbfNames(utf8, *I.encoder);
    I.textName = names.back();
    names.pop_back();
    if (m_O.textColumn && I.textName.renamed)
        report.Warning(m_O.path + ": the column of texts' strings is named \"" + I.textName.utf8 +
                       "\"");
    I.names = names;
    for (const DbfName& n : names)
        if (n.renamed)
            report.Warning(m_O.path + ": column \"" + utf8[&n - names.data()] + "\" is named \"" +
                           n.utf8 + "\" in the .dbf (10 bytes at most)");
    // How many bytes of the output code page one byte of the source's may take.
    int factor = 1;
    // Factor stays 1 when there is no output page or it equals the source's. Into UTF-8: 3 from a
    // double-byte or unknown source, otherwise the longest UTF-8 form of bytes 0x80 to 0xFF in the
    // source charset (2 for a Cyrillic page). Into a double-byte page from a single-byte one: 2.
    if (I.page.iconv != source.iconv && !I.page.iconv.empty()) {
        if (I.page.iconv == "UTF-8") {
            if (Multibyte(source.iconv) || source.iconv.empty()) {
                factor = 3;
            } else if (source.iconv != "UTF-8") {
                for (int b = 0x80; b <= 0xFF; ++b)
                    factor = std::max<int>(
                        factor,
                        static_cast<int>(mifdriver::to_utf8(std::string(1, static_cast<char>(b)),
                                                            schema->charset)
                                             .size()));
            }
        } else if (Multibyte(I.page.iconv) && !Multibyte(source.iconv) && source.iconv != "UTF-8") {
            factor = 2;
        }
    }
    for (const mifdriver::Column& c : *schema) {
        Field f{'C', 1, 0, c.type};
        switch (c.type) {
        case ColumnType::Char:
            // Char(100) from a single-byte page into UTF-8 with factor 2 gives C(200); Char(200)
            // would give 400 and is held to the dBASE limit of 254.
            f.width = std::clamp(c.width * factor, 1, 254);
            break;
        case ColumnType::SmallInt:
            f = {'N', 6, 0, c.type};
            break;
        case ColumnType::Integer:
            f = {'N', 11, 0, c.type};
            break;
        case ColumnType::LargeInt:
            f = {'N', 20, 0, c.type};
            break;
        case ColumnType::Decimal:
            f = {'N', std::clamp(c.width, 1, 254), std::clamp(c.decimals, 0, 15), c.type};
            // Leaves room for a digit and the point: Decimal(3,2) becomes N(4,2), wide enough for
            // "0.50".
            if (f.decimals > 0 && f.width < f.decimals + 2) f.width = f.decimals + 2;
            break;
        case ColumnType::Float:
            f = {'F', 24, 15, c.type};
            break;
        case ColumnType::Logical:
            f = {'L', 1, 0, c.type};
            break;
        case ColumnType::Date:
            f = {'D', 8, 0, c.type};
            break;
        case ColumnType::Time:
            f = {'C', 12, 0, c.type};
            break;
        case ColumnType::DateTime:
            f = {'C', 23, 0, c.type};
            break;
        }
        I.fields.push_back(f);
    }
    return true;
}

namespace {

// The bytes of a text in the output code page.
std::string TextBytes(Encoder& encoder, const CodePage& page, std::string_view bytes,
                      std::string_view bytesCharset, long long& replaced) {
    // An empty charset means text already in UTF-8, as to_string gives it. Bytes pass unchanged
    // when the output page is unknown or both sides share a known page; otherwise they go through
    // UTF-8, and characters the page lacks add to replaced.
    const CodePage from = CodePageOfCharset(bytesCharset.empty() ? "UTF-8" : bytesCharset);
    if (page.iconv.empty() || (from.iconv == page.iconv && !from.iconv.empty()))
        return std::string(bytes);
    size_t r = 0;
    std::string out = encoder.Encode(mifdriver::to_utf8(bytes, bytesCharset), r);
    replaced += static_cast<long long>(r);
    return out;
}

} // namespace

// Opens the file of group g (without its leading null shapes).
bool Sink::OpenGroup(int g, bool withText, features::Report& report) {
    Impl& I = *m_I;
    Impl::File& file = I.files[g];
    if (file.open) return true;
    // The process id in the temporary name keeps two runs writing the same base apart.
    file.tmp = I.base + kSuffix[g] + "-tmp" + std::to_string(getpid());
    file.shp = SHPCreate((file.tmp + ".shp").c_str(), kShpType[g]);
    // shapelib's code page string: LDID/n when the page has a language driver byte, else the .cpg
    // text, else LDID/0.
    std::string cp = I.page.ldid != 0      ? "LDID/" + std::to_string(I.page.ldid)
                     : !I.page.cpg.empty() ? I.page.cpg
                                           : std::string("LDID/0");
    file.dbf = DBFCreateEx((file.tmp + ".dbf").c_str(), cp.c_str());
    // open is set before the check so that Abort, called by Fail, removes whatever temporary files
    // did get created.
    file.open = true;
    if (file.shp == nullptr || file.dbf == nullptr)
        return Fail(report,
                    I.base + kSuffix[g] + ".shp: cannot be created: " + std::strerror(errno));
    // Fields go in schema order, so field i holds values[i] in Write.
    for (size_t i = 0; i < I.fields.size(); ++i) {
        const Field& f = I.fields[i];
        if (DBFAddNativeFieldType(file.dbf, I.names[i].bytes.c_str(), f.type, f.width, f.decimals) <
            0)
            return Fail(report, I.base + kSuffix[g] + ".dbf: field \"" + I.names[i].utf8 +
                                    "\" cannot be added");
    }
    // The text field comes last, 254 bytes wide, and only when the group's first object is a text;
    // a later text adds it in Write.
    if (withText) {
        file.textField = DBFAddNativeFieldType(file.dbf, I.textName.bytes.c_str(), 'C', 254, 0);
        if (file.textField < 0) return Fail(report, I.base + "_point.dbf: no text field");
    }
    return true;
}

bool Sink::Write(const Feature& feature, features::Report& report) {
    Impl& I = *m_I;
    // Writes one record: a shape (null for none) and the row.
    auto record = [&](int g, const Feature& f, SHPObject* shape, long long content) -> bool {
        Impl::File& file = I.files[g];
        const std::string name = I.base + kSuffix[g];
        if (file.shpBytes + 8 + content > m_O.maxFileSize)
            return Fail(report, name + ".shp would pass the 2 GB limit of a shapefile at object " +
                                    std::to_string(f.index()) + "; nothing is written");
        // Estimated .dbf size: 32-byte header, one 32-byte descriptor per field plus one more, the
        // terminator, every record including this one, and the end byte. Two fields of 10 and 11
        // bytes at record 100: 32 + 96 + 1 + 100 × 22 + 1 = 2330.
        const long long dbfBytes =
            32 + 32LL * (static_cast<long long>(I.fields.size()) + 1) + 1 +
            (file.records + 1) * (I.RecordLength() + (file.textField >= 0 ? 254 : 0)) + 1;
        if (dbfBytes > m_O.maxFileSize)
            return Fail(report, name + ".dbf would pass the 2 GB limit of a .dbf at object " +
                                    std::to_string(f.index()) + "; nothing is written");
        // Index -1 appends; the returned id is the row number used for every attribute below.
        int id = SHPWriteObject(file.shp, -1, shape);
        if (id < 0) return Fail(report, name + ".shp: cannot be written");
        file.shpBytes += 8 + content;
        const auto& values = f.values();
        // A feature carrying its own schema decodes its texts with that schema's charset.
        const std::string& charset = f.schema() ? f.schema()->charset : I.schema->charset;
        for (size_t i = 0; i < I.fields.size(); ++i) {
            const Field& fd = I.fields[i];
            // A row shorter than the schema fills the rest with a default Value.
            const Value& v = i < values.size() ? values[i] : Value();
            int ok = 1;
            if (v.is_null()) {
                ok = DBFWriteNULLAttribute(file.dbf, id, static_cast<int>(i));
            } else if (fd.type == 'C') {
                std::string bytes =
                    v.type() == Value::Type::Text
                        ? TextBytes(*I.encoder, I.page, v.text(), v.charset(), I.replaced)
                        : TextBytes(*I.encoder, I.page, v.to_string(), "", I.replaced);
                // With no conversion, the bytes are cut at the width and then moved back over
                // UTF-8 continuation bytes, so no character is split. Width 5 for "abcdé" (6
                // bytes): bytes[5] is é's second byte, so used becomes 4 and "abcd" is kept.
                if (bytes.size() > static_cast<size_t>(fd.width)) {
                    size_t used = 0;
                    if (I.encoder->Passthrough() || I.page.iconv.empty()) {
                        used = static_cast<size_t>(fd.width);
                        if (I.page.iconv == "UTF-8" || I.page.iconv.empty())
                            while (used > 0 &&
                                   (static_cast<unsigned char>(bytes[used]) & 0xC0) == 0x80)
                                --used;
                        bytes.resize(used);
                    } else {
                        // Otherwise Fit encodes again, keeping the longest prefix that fits
                        // without splitting a character.
                        bytes = I.encoder->Fit(v.to_string(), static_cast<size_t>(fd.width), used);
                    }
                    // Every cut counts toward the total; only the first kMaxWarnings are warned
                    // individually.
                    if (I.cut++ < kMaxWarnings)
                        report.Warning(m_O.path + ": object " + std::to_string(f.index()) +
                                       ", column \"" + I.names[i].utf8 +
                                       "\": the value is cut to " + std::to_string(fd.width) +
                                       " bytes");
                }
                ok = DBFWriteAttributeDirectly(file.dbf, id, static_cast<int>(i),
                                               const_cast<char*>(bytes.c_str()));
            } else if (fd.type == 'L') {
                // A value that reads as no boolean is written as null.
                auto b = v.as_bool();
                ok = b ? DBFWriteLogicalAttribute(file.dbf, id, static_cast<int>(i), *b ? 'T' : 'F')
                       : DBFWriteNULLAttribute(file.dbf, id, static_cast<int>(i));
            } else if (fd.type == 'D') {
                auto at = v.as_datetime();
                // A missing date or year 0 becomes null; otherwise it is written as a zero-padded
                // four-digit year followed by two-digit month and day.
                if (at && at->year > 0) {
                    std::string d = Digits(at->year, 4) + Digits(at->month, 2) + Digits(at->day, 2);
                    ok = DBFWriteAttributeDirectly(file.dbf, id, static_cast<int>(i), d.data());
                } else {
                    ok = DBFWriteNULLAttribute(file.dbf, id, static_cast<int>(i));
                }
            } else {
                // N and F: right-aligned digits.
                char text[64] = {0};
                int len = -1;
                // Float uses to_chars for the shortest text that reads back the same, one byte
                // kept for the terminator. Integers in fields without decimals use %lld;
                // everything else uses %.*f with the field's decimals.
                if (fd.mif == ColumnType::Float) {
                    if (auto d = v.as_double(); d && std::isfinite(*d)) {
                        auto r = std::to_chars(text, text + sizeof text - 1, *d);
                        len = static_cast<int>(r.ptr - text);
                    }
                } else if (fd.decimals == 0 && v.as_int()) {
                    len = std::snprintf(text, sizeof text, "%lld", *v.as_int());
                } else if (auto d = v.as_double(); d && std::isfinite(*d)) {
                    len = std::snprintf(text, sizeof text, "%.*f", fd.decimals, *d);
                }
                // len < 0 means no number or a non-finite one: null without a warning. Too wide is
                // warned, e.g. 123456789 in N(6,0) has 9 characters.
                if (len < 0 || len > fd.width) {
                    if (len > fd.width && I.cut++ < kMaxWarnings)
                        report.Warning(m_O.path + ": object " + std::to_string(f.index()) +
                                       ", column \"" + I.names[i].utf8 + "\": " + text +
                                       " does not fit N(" + std::to_string(fd.width) + "," +
                                       std::to_string(fd.decimals) + "); written as null");
                    ok = DBFWriteNULLAttribute(file.dbf, id, static_cast<int>(i));
                } else {
                    // Right-aligns: "123" in width 6 becomes "   123".
                    std::string padded(static_cast<size_t>(fd.width - len), ' ');
                    padded.append(text, static_cast<size_t>(len));
                    ok =
                        DBFWriteAttributeDirectly(file.dbf, id, static_cast<int>(i), padded.data());
                }
            }
            if (!ok) return Fail(report, name + ".dbf: cannot be written");
        }
        // Only Text objects put their string in the text field; other objects in that file get
        // null.
        if (file.textField >= 0) {
            int ok;
            if (f.kind() == Kind::Text) {
                std::string bytes =
                    TextBytes(*I.encoder, I.page, f.geometry().text(), charset, I.replaced);
                // Over 254 bytes, the text is encoded again from UTF-8 so the cut falls between
                // characters.
                if (bytes.size() > 254) {
                    size_t used = 0;
                    bytes =
                        I.encoder->Fit(mifdriver::to_utf8(f.geometry().text(), charset), 254, used);
                    if (I.cut++ < kMaxWarnings)
                        report.Warning(m_O.path + ": object " + std::to_string(f.index()) +
                                       ": the text is cut to 254 bytes");
                }
                ok = DBFWriteAttributeDirectly(file.dbf, id, file.textField, bytes.data());
            } else {
                ok = DBFWriteNULLAttribute(file.dbf, id, file.textField);
            }
            if (!ok) return Fail(report, name + ".dbf: cannot be written");
        }
        ++file.records;
        ++file.kinds[static_cast<int>(f.kind())];
        // Later objects without geometry become null shapes in this group.
        I.last = g;
        return true;
    };
    // A null shape's content is its 4-byte type word.
    auto nullRecord = [&](int g, const Feature& f) {
        SHPObject* o = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
        bool ok = record(g, f, o, 4);
        SHPDestroyObject(o);
        return ok;
    };
    // One object of a kind with geometry.
    auto shape = [&](const Feature& f, const Geometry& g) -> bool {
        // Kinds with no group, as collection members may be, are skipped without a record.
        int group = GroupOf(g.kind());
        if (group < 0) return true;
        bool text = g.kind() == Kind::Text && m_O.textColumn;
        // Opening a group writes the held objects without geometry first, so they keep their place
        // before this object.
        if (!I.files[group].open) {
            if (!OpenGroup(group, text, report)) return false;
            for (const Feature& n : I.leadingNone)
                if (!nullRecord(group, n)) return false;
            I.leadingNone.clear();
        } else if (text && I.files[group].textField < 0) {
            // The first text after points: the field joins the .dbf.
            I.files[group].textField =
                DBFAddNativeFieldType(I.files[group].dbf, I.textName.bytes.c_str(), 'C', 254, 0);
            if (I.files[group].textField < 0)
                return Fail(report, I.base + "_point.dbf: the text field cannot be added");
        }
        I.xs.clear();
        I.ys.clear();
        I.starts.clear();
        auto add = [&](const Part& p) {
            I.starts.push_back(static_cast<int>(I.xs.size()));
            for (const Point& q : p) {
                I.xs.push_back(q.x);
                I.ys.push_back(q.y);
            }
        };
        long long content = 0;
        // A point keeps only the first vertex of the geometry and a multipoint keeps all of them.
        // Point content: type 4 + x and y 16 = 20. Multipoint: type 4 + box 32 + count 4 + 16 per
        // point.
        if (group == kPoint || group == kMultipoint) {
            for (const Part& p : g.parts())
                for (const Point& q : p) {
                    I.xs.push_back(q.x);
                    I.ys.push_back(q.y);
                    if (group == kPoint) break;
                }
            if (group == kPoint) {
                // A point with no vertex becomes a null shape.
                if (I.xs.empty()) return nullRecord(group, f);
                I.xs.resize(1);
                I.ys.resize(1);
            }
            content = group == kPoint ? 20 : 40 + 16LL * static_cast<long long>(I.xs.size());
        } else if (group == kLine) {
            for (const Part& p : g.parts(m_O.arcStep)) add(p);
        } else {
            // Rings are nested into outer rings and holes, with outer rings clockwise; all rings
            // of all polygons become parts of one shape.
            std::vector<Part> rings = g.parts(m_O.arcStep);
            for (const features::Polygon& polygon :
                 features::NestRings(rings, features::Orientation::OuterClockwise))
                for (const Part& r : polygon) add(r);
        }
        // 44 = type 4 + box 32 + part count 4 + point count 4, plus 4 per part start and 16 per
        // point. A polygon of two rings with 5 and 4 points: 44 + 8 + 144 = 196.
        if (group == kLine || group == kPolygon)
            content = 44 + 4LL * static_cast<long long>(I.starts.size()) +
                      16LL * static_cast<long long>(I.xs.size());
        SHPObject* o = SHPCreateObject(kShpType[group], -1, static_cast<int>(I.starts.size()),
                                       I.starts.empty() ? nullptr : I.starts.data(), nullptr,
                                       static_cast<int>(I.xs.size()), I.xs.data(), I.ys.data(),
                                       nullptr, nullptr);
        if (o == nullptr) return Fail(report, m_O.path + ": out of memory");
        bool ok = record(group, f, o, content);
        SHPDestroyObject(o);
        return ok;
    };

    const Geometry& g = feature.geometry();
    // Each member is written with the same row; the first member that fails stops the collection.
    if (g.kind() == Kind::Collection) {
        ++I.collections;
        for (const Geometry& m : g.members())
            if (!shape(feature, m)) return false;
        return true;
    }
    // Objects without geometry become null shapes in the file written last, or wait in leadingNone
    // until a file opens.
    if (GroupOf(g.kind()) < 0) {
        ++I.nones;
        if (I.last >= 0) return nullRecord(I.last, feature);
        I.leadingNone.push_back(feature);
        return true;
    }
    return shape(feature, g);
}

bool Sink::Finish(features::Report& report) {
    Impl& I = *m_I;
    int opened = 0;
    for (const Impl::File& f : I.files) opened += f.open ? 1 : 0;
    // With no file open, a point file takes the held objects. Write counts each one in nones
    // again, which the decrement offsets.
    if (opened == 0) {
        // No object with geometry: one file of points holding the null shapes.
        std::vector<Feature> lead = std::move(I.leadingNone);
        I.leadingNone.clear();
        if (!OpenGroup(kPoint, false, report)) return false;
        I.last = kPoint;
        for (const Feature& f : lead) {
            --I.nones;
            if (!Write(f, report)) return false;
        }
        opened = 1;
    }
    // Every handle is closed before the side files are written and the files are renamed.
    I.Close();
    std::string prj;
    // An empty prj means no .prj is written, and any old one at the final name is removed below.
    if (m_O.crs.nonEarth)
        prj = NonEarthPrj(m_O.crs.units);
    else
        prj = m_O.crs.wkt1Esri;
    std::string split;
    for (int g = 0; g < kGroups; ++g) {
        Impl::File& f = I.files[g];
        if (!f.open) continue;
        if (!prj.empty() && !WriteFile(f.tmp + ".prj", prj))
            return Fail(report, I.base + ".prj: cannot be written");
        // Any .cpg already at the temporary name is removed, so one exists only when the page has
        // a .cpg text.
        std::remove((f.tmp + ".cpg").c_str());
        if (!I.page.cpg.empty() && !WriteFile(f.tmp + ".cpg", I.page.cpg))
            return Fail(report, I.base + ".cpg: cannot be written");
        // A single file takes the plain base name; with several, each keeps its suffix.
        const std::string final = I.base + (opened > 1 ? kSuffix[g] : "");
        for (const char* ext : kExtensions) {
            std::string from = f.tmp + ext, to = final + ext;
            // A missing temporary file, such as an unwritten .prj or .cpg, removes the same-named
            // file left from an earlier output.
            if (access(from.c_str(), F_OK) != 0) {
                std::remove(to.c_str()); // a .prj or .cpg of an older output would mislead
                continue;
            }
            if (std::rename(from.c_str(), to.c_str()) != 0)
                return Fail(report, to + ": cannot be put in place: " + std::strerror(errno));
        }
        m_Written.push_back(final + ".shp");
        // With no slash, npos + 1 is 0 and the whole name is used.
        std::string slash = final.substr(final.find_last_of('/') + 1);
        split += (split.empty() ? "" : ", ") + slash + ".shp (" + std::to_string(f.records) + " " +
                 kWhat[g] + ")";
        // Groups already renamed stay in place if a later group fails; Abort then removes only the
        // temporary files of groups still open.
        f.open = false;
    }
    if (opened > 1)
        report.Warning(m_O.path +
                       ": a shapefile holds one kind of object; the layer is split into " + split);
    if (I.collections > 0)
        report.Warning(m_O.path + ": " + std::to_string(I.collections) +
                       " collections are split into their parts, each with the row");
    // Shown only when some cuts went unwarned individually.
    if (I.cut > kMaxWarnings)
        report.Warning(m_O.path + ": " + std::to_string(I.cut) +
                       " values in all were cut or left out");
    if (I.replaced > 0)
        report.Warning(m_O.path + ": " + std::to_string(I.replaced) +
                       " characters that code page " + I.page.cpg + " lacks are written as '?'");
    // With Impl gone, the destructor's Abort does nothing and the written files stay.
    m_I.reset();
    return true;
}

// Can be called many times; after the first call, or after Finish, m_I is empty.
void Sink::Abort() {
    if (!m_I) return;
    Impl& I = *m_I;
    I.Close();
    // Removes every possible temporary file of each opened group; std::remove on an absent one
    // simply fails.
    for (Impl::File& f : I.files)
        if (f.open)
            for (const char* ext : kExtensions) std::remove((f.tmp + ext).c_str());
    m_I.reset();
}

} // namespace formats::shp

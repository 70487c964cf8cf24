// The MIF sink: the hand-over from features to the writer.
#include "mif_sink.h"

#include "charset_locale.h"
#include "files.h"
#include "host_view.h"
#include "settings.h"
#include "text_format.h"

#include <mifdriver/feature.h>
#include <mifdriver/mif_writer.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <type_traits>
#include <utility>

namespace mif {

using features::Pattern;
using features::Report;
using mifdriver::ColumnType;
using mifdriver::Feature;
using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Part;
using mifdriver::Point;
using mifdriver::Value;

namespace {

// Upper bound for a Char column's width when converting: AddColumn clamps a measured width into
// 1..254, and Notes names this number in its warning about texts that were cut.
constexpr size_t kCharMax = 254; // the widest Char column

// Turns a writer error code into the short phrase used in error messages; a code the switch does
// not list gets the generic "error".
const char* CodeName(TFgnFmtErr code) {
    switch (code) {
    case FgnErrNone:
        return "no error";
    case FgnErrFailed:
        return "failed";
    case FgnErrReadOnly:
        return "read-only";
    case FgnErrNotImplemented:
        return "not supported";
    case FgnErrNoFileName:
        return "no file name";
    case FgnErrBadClmnType:
        return "bad column type";
    case FgnErrBadState:
        return "cannot be opened for writing";
    case FgnErr3DNotSupported:
        return "3-D not supported";
    case FgnErrUnknownEntityType:
        return "unknown entity type";
    case FgnErrNoStyle:
        return "no style";
    case FgnErrNoExtents:
        return "no extents";
    case FgnErrAllLayers:
        return "all layers";
    case FgnErrNoBlocks:
        return "no blocks";
    }
    return "error";
}

// True when no byte has its high bit set; the empty text counts as ASCII. Encoder and MeasureText
// use it as a shortcut, since ASCII text comes out of conversion unchanged and has one byte per
// character.
bool Ascii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Number of characters of a UTF-8 text.
size_t Chars(const std::string& s) {
    // Counts every byte that is not a continuation byte (10xxxxxx); for example "né" is three
    // bytes, C3 A9 being one character, so the count is 2.
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Compares in lower case, so "MapKey", "mapkey" and "MAPKEY" all match.
bool IsMapKey(const std::string& name) {
    return features::Lower(name) == "mapkey";
}

// Text from one code page to another through iconv; characters the target
// lacks become '?'.
class Encoder {
  public:
    // To the code page to, from the code page from (UTF-8 when null).
    explicit Encoder(const char* to, const char* from = nullptr) {
        // A null source code page means UTF-8.
        if (from == nullptr) from = "UTF-8";
        // No descriptor is opened when the target is null (a Charset with no known code page) or
        // is spelled exactly like the source; Converts() is then false and every call copies the
        // text unchanged.
        if (to != nullptr && std::strcmp(to, from) != 0) {
            iconv_t cd = iconv_open(to, from);
            // iconv_open signals failure with (iconv_t)-1; m_cd then stays null and the encoder
            // passes text through.
            if (cd != reinterpret_cast<iconv_t>(-1)) m_cd = cd;
        }
    }
    ~Encoder() {
        if (m_cd != nullptr) iconv_close(m_cd);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    bool Converts() const { return m_cd != nullptr; }
    // False when a character was replaced.
    bool operator()(const std::string& in, std::string& out) const {
        // The pass-through case reports the text as exact, since nothing is replaced.
        if (m_cd == nullptr || Ascii(in)) {
            out = in;
            return true;
        }
        // Resets the descriptor's shift state, so one call's leftovers never affect the next text.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Reserves four bytes per input byte plus eight; a 10-byte text gets a 48-byte buffer, and
        // the unused tail is trimmed at the end.
        out.assign(in.size() * 4 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = &out[0];
        size_t dstLeft = out.size();
        bool exact = true;
        while (srcLeft > 0) {
            // A result other than (size_t)-1 means all remaining input was converted.
            if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
            // Any other error, such as a full output buffer (E2BIG), ends the conversion with what
            // was written so far.
            if (errno != EILSEQ && errno != EINVAL) break;
            // Skip the character the code page lacks.
            exact = false;
            // Steps over the lead byte plus any following 10xxxxxx bytes; for C3 A9 ("é" in UTF-8)
            // len becomes 2.
            size_t len = 1;
            while (len < srcLeft && (static_cast<unsigned char>(src[len]) & 0xC0) == 0x80) ++len;
            src += len;
            srcLeft -= len;
            // The '?' is written only while the buffer still has room.
            if (dstLeft > 0) {
                *dst++ = '?';
                --dstLeft;
            }
        }
        // Drops the unused tail of the buffer, leaving only the bytes iconv and the '?' steps
        // produced.
        out.resize(out.size() - dstLeft);
        return exact;
    }

  private:
    iconv_t m_cd = nullptr;
};

// Styles from the writer's style adds belong to the host: this one.
template <class T>
using Owned = std::unique_ptr<const T>;

// A value of the writer's key column, handed to MIFWriter::GetKeyText to
// learn the key text its row matching will see.
template <class Interface, class T>
class KeyValue : public Interface {
  public:
    // GetData hands back the stored value; for a string it returns a pointer into m_Value, which
    // stays valid only while this object lives.
    explicit KeyValue(T value) : m_Value(std::move(value)) {}
    auto GetData(TFgnFmtErr& err) const
        -> decltype(std::declval<Interface>().GetData(err)) override {
        err = FgnErrNone;
        if constexpr (std::is_same_v<T, std::string>)
            return m_Value.c_str();
        else
            return m_Value;
    }

  private:
    T m_Value;
};

} // namespace

// ---- the sink ---------------------------------------------------------------------

struct Sink::Impl {
    features::Output& output;
    SinkOptions o;
    // Convert means the data comes from another format and the sink invents keys, column widths
    // and the Charset; otherwise it is a MIF-to-MIF copy that keeps the source's.
    bool convert;
    std::shared_ptr<const features::Schema> schema;
    // Null without a --settings file; Name then writes pattern numbers as plain numbers.
    std::unique_ptr<Settings> names; // the writer's settings, for pattern names
    std::unique_ptr<MIFWriter> writer;
    CFgnTbl* table = nullptr;
    // Filled by AddColumns; in a conversion a name may carry a suffix such as "_2" or be
    // re-encoded.
    std::vector<std::string> columnNames; // as written, in the order of the schema's
    // Stays 0 for non-Char columns; SetValue reads it only for Char columns.
    std::vector<int> charWidths;          // of Char columns as written
    // Header: the source has its own MAPKEY column; Numbers: a copy without one gets an Int4
    // MAPKEY filled from each object's key; Counted: a conversion writes a Char MAPKEY of
    // zero-padded sequence numbers.
    enum class Keys { Header, Numbers, Counted } keys = Keys::Numbers;
    // Stays null unless keys is Header; KeySurvives then skips its check.
    const CFgnTblClmn* keyColumn = nullptr; // the writer's key column of a header MAPKEY

    // Convert: what the first pass measured.
    struct Measure {
        // For one column: the longest text in UTF-8 bytes, in characters, and in bytes after
        // encoding to the named Charset.
        size_t utf8 = 0, chars = 0, given = 0;
    };
    std::vector<Measure> widths;
    // Stays true while every measured text encodes exactly in CP1252; Begin then chooses
    // WindowsLatin1 over UTF-8.
    bool latin1 = true;
    // Counted by Prepass; Begin derives the key width from it.
    long objects = 0;
    std::string charset;              // the Charset written
    // Exists only when a Charset was named; it turns texts into that Charset so their byte lengths
    // can size the Char columns.
    std::unique_ptr<Encoder> given;   // the named Charset's, during the first pass
    std::unique_ptr<Encoder> encoder; // the Charset written's
    // Digits of the widest key; every Counted key is padded with zeros to this width.
    int keyWidth = 1;
    // The last Counted key handed out; Write increments it before use, so the first key is 1.
    long number = 0;
    bool replaced = false;
    // Texts cut to fit a Char column; firstCut says where the first one was, for Notes.
    long cut = 0;
    std::string firstCut;

    Impl(features::Output& out, SinkOptions options)
        : output(out), o(std::move(options)), convert(o.flavour == SinkOptions::Flavour::Convert) {}

    // A where callback from the options takes precedence; otherwise the object's index is used.
    std::string Where(const Feature& f) const {
        return o.where ? o.where(f) : "object " + std::to_string(f.index());
    }
    std::string Name(Pattern kind, int number) const {
        return names ? names->Import(kind, number) : std::to_string(number);
    }
    // Without an encoder (a copy) the text is returned as it is; a replaced character sets the
    // flag Notes reports.
    std::string Encode(const std::string& text) {
        if (!encoder) return text;
        std::string out;
        if (!(*encoder)(text, out)) replaced = true;
        return out;
    }
    void MeasureText(const std::string& text, Measure* m);
    bool Settle(Report& report, std::string& settingsPath);
    bool AddColumns(Report& report);
    bool AddColumn(const mifdriver::Column& column, size_t index);
    TFgnFmtErr AddObject(const Feature& f, const char* key);
    TFgnFmtErr SetValue(size_t column, const Value& value, const std::string& where);
    bool AddRow(const Feature& f, const std::string& key, Report& report);
    bool CopyRow(const Feature& f, Report& report);
    bool KeySurvives(const Feature& f);
    Owned<CFgnStylePnt> PointStyle(const mifdriver::Style& s);
    Owned<CFgnStyleLine> LineStyle(const mifdriver::Style& s);
    Owned<CFgnStylePly> RegionStyle(const mifdriver::Style& s);
    Owned<CFgnStyleText> TextStyle(const mifdriver::Style& s, double size);
};

Sink::Sink(features::Output& output, SinkOptions options)
    : m(std::make_unique<Impl>(output, std::move(options))) {}

Sink::~Sink() = default;

// Only a conversion asks for a first pass, since its column widths, Charset and key width depend
// on every feature.
bool Sink::WantsPrepass() const {
    return m->convert;
}

// With a null Measure the text only takes part in the CP1252 check; column values pass their
// column's Measure.
void Sink::Impl::MeasureText(const std::string& text, Measure* c) {
    // ASCII text has the same length in bytes, characters and any of these Charsets, so all three
    // are set from its size.
    if (Ascii(text)) {
        if (c != nullptr) {
            c->utf8 = std::max(c->utf8, text.size());
            c->chars = std::max(c->chars, text.size());
            c->given = std::max(c->given, text.size());
        }
        return;
    }
    if (c != nullptr) {
        c->utf8 = std::max(c->utf8, text.size());
        c->chars = std::max(c->chars, Chars(text));
        if (given) {
            std::string out;
            (*given)(text, out);
            c->given = std::max(c->given, out.size());
        }
    }
    // Once one text fails to fit CP1252 the check stops, since latin1 never becomes true again.
    if (latin1) {
        // One encoder, opened on first use, shared by every later call.
        static Encoder cp1252("CP1252");
        std::string out;
        latin1 = cp1252(text, out);
    }
}

// The schema-wide texts (column names, CoordSys clause) are measured once, with the first feature;
// Begin runs after the pass and reads what it measured.
bool Sink::Prepass(const Feature& f, Report&) {
    if (m->objects++ == 0) {
        const features::Schema& s = *f.schema();
        // The encoder turns texts from the source's code page into the named Charset's, so given
        // lengths match what will be written.
        if (!m->o.charset.empty())
            m->given = std::make_unique<Encoder>(mifdriver::charset_codepage(m->o.charset),
                                                 mifdriver::charset_codepage(s.charset));
        m->widths.assign(s.columns.size(), Impl::Measure());
        for (const mifdriver::Column& c : s.columns) m->MeasureText(c.name, nullptr);
        m->MeasureText(s.coordsys, nullptr);
    }
    const mifdriver::Geometry& g = f.geometry();
    if (g.kind() == Kind::Text) m->MeasureText(g.text(), nullptr);
    if (f.style().font) m->MeasureText(f.style().font->name, nullptr);
    const std::vector<Value>& values = f.values();
    // Values past the last column are not measured, matching how the writing steps skip them.
    for (size_t i = 0; i < values.size() && i < m->widths.size(); ++i)
        if (values[i].type() == Value::Type::Text) m->MeasureText(values[i].text(), &m->widths[i]);
    return true;
}

// The settings file and the coordinate system, which no sink changes.
bool Sink::Impl::Settle(Report& report, std::string& settingsPath) {
    // Checks or writes the settings file the writer reads; settingsPath receives its path.
    const std::string& sourceClause = schema->coordsys;
    // A settings file named in the options is used as given; it only has to name the source's
    // coordinate system.
    if (!o.settings.empty()) {
        settingsPath = o.settings;
        names = std::make_unique<Settings>(o.settings);
        // The clause to compare with: the source's on one line without Bounds, or the writer's
        // default when the source has none.
        std::string clause = !sourceClause.empty() ? WithoutBounds(features::OneLine(sourceClause))
                                                   : std::string(MIFWriter::kDefaultCoordSys);
        std::string named;
        // A failed read of the COORDSYS setting counts as an unreadable file.
        if (!names->Get("Coordinate System", "COORDSYS", MIFWriter::kDefaultCoordSys, named)) {
            report.Error(o.settings + ": cannot be read");
            return false;
        }
        if (NamesBounds(named)) {
            // The writer adds its own Bounds line; a NonEarth clause with two does not read back.
            report.Error(o.settings + ": its COORDSYS names Bounds; name the clause without them, "
                                      "the writer computes the Bounds from the data");
            return false;
        }
        // SameSystem compares token by token, ignoring blanks, case and number spelling; any other
        // difference refuses the copy.
        if (!SameSystem(named, clause)) {
            report.Error(o.settings + ": names the coordinate system '" + named +
                         "', the source's is '" + clause +
                         "'; a copy does not convert coordinates");
            return false;
        }
        return true;
    }
    std::string clause;
    // A conversion writes the clause in the target Charset and falls back to the default clause,
    // so the written header always has one.
    if (convert) {
        clause = !sourceClause.empty() ? WithoutBounds(features::OneLine(Encode(sourceClause)))
                                       : std::string(MIFWriter::kDefaultCoordSys);
        if (!Storable(clause)) {
            report.Error(
                o.source +
                ": its \"mif:coordsys\" cannot be named in a settings file; not converted");
            return false;
        }
    } else {
        // A copy of a source without CoordSys writes an empty clause into the settings file.
        clause = !sourceClause.empty() ? WithoutBounds(features::OneLine(sourceClause)) : "";
        if (!sourceClause.empty() && !Storable(clause)) {
            report.Error(o.source + ": its CoordSys clause is longer than the " +
                         std::to_string(MIFReader::GetSettingLimit()) +
                         " characters a settings file can name; not copied");
            return false;
        }
        if (!charset.empty() && !Storable(charset)) {
            report.Error(o.source + ": its Charset cannot be named in a settings file; not copied");
            return false;
        }
    }
    // The output is opened before asking for a scratch path inside it.
    if (!output.Open(report)) return false;
    settingsPath = output.ScratchPath("settings.ini");
    std::string why;
    // The settings file written here carries the clause and the Charset the writer then puts in
    // the header.
    if (!WriteSettings(settingsPath, clause, charset, why)) {
        report.Error(settingsPath + ": " + why);
        return false;
    }
    // A header without CoordSys means longitude/latitude, which the writer's
    // default clause names; say so, since the copy's header now has a clause.
    if (!convert && sourceClause.empty())
        report.Warning(o.source +
                       ": has no CoordSys clause; the copy names the longitude/latitude "
                       "default, " +
                       MIFWriter::kDefaultCoordSys);
    return true;
}

// Runs after every Prepass call in a conversion, so latin1, objects and the widths are final.
bool Sink::Begin(const std::shared_ptr<const features::Schema>& schema, Report& report) {
    Impl& s = *m;
    s.schema = schema;
    if (s.convert) {
        // A named Charset wins; otherwise WindowsLatin1 when every text fit CP1252, else UTF-8.
        s.charset = !m->o.charset.empty() ? m->o.charset : s.latin1 ? "WindowsLatin1" : "UTF-8";
        const char* codepage = mifdriver::charset_codepage(s.charset);
        // Converts from the source's code page into the chosen Charset's; an unknown target leaves
        // texts unchanged.
        s.encoder =
            std::make_unique<Encoder>(codepage, mifdriver::charset_codepage(schema->charset));
        // Neutral has no code page yet is known, so it gets no warning.
        if (!m->o.charset.empty() && codepage == nullptr && features::Lower(s.charset) != "neutral")
            report.Warning(m->o.source + ": warning: the Charset \"" + s.charset +
                           "\" is not one mifkit knows; the texts are written in UTF-8");
        UseCharsetLocale(s.charset, m->o.source, report);
        // Digits of the object count, at least 1: 1234 objects give width 4 and keys "0001" to
        // "1234"; no objects give width 1.
        s.keyWidth = static_cast<int>(std::to_string(std::max(s.objects, 1L)).size());
    } else {
        // A copy keeps the source's Charset and has no encoder, so texts are written as read.
        s.charset = schema->charset;
    }
    std::string settings;
    if (!s.Settle(report, settings)) return false;
    if (!s.output.Open(report)) return false;

    const std::vector<std::string>& names = s.output.Names();
    // The writer writes the .mif and .mid paths of the output and reads the settings file named by
    // Settle.
    s.writer = std::make_unique<MIFWriter>(s.output.WritePath(0).c_str(),
                                           s.output.WritePath(1).c_str(), settings.c_str());
    // A non-zero code is an error.
    if (TFgnFmtErr rc = s.writer->LoadData()) {
        report.Error(names[0] + ": cannot be written: " + CodeName(rc));
        return false;
    }
    TFgnFmtErr err = FgnErrNone;
    // The table is named after the base name of the first output file.
    s.table = s.writer->AddTable(features::BaseName(names[0]).c_str(), FgnTrue, err);
    if (s.table == nullptr) {
        report.Error(names[1] + ": cannot be written: " + CodeName(err));
        return false;
    }
    return s.AddColumns(report);
}

bool Sink::Impl::AddColumn(const mifdriver::Column& c, size_t index) {
    const char* name = columnNames[index].c_str();
    // Only a copy marks a column named MAPKEY as the key; a conversion adds its own MAPKEY in
    // AddColumns.
    TFgnBool key = convert || !IsMapKey(c.name) ? FgnFalse : FgnTrue;
    // Indexes are carried over only when copying.
    TFgnBool indexed = !convert && c.indexed ? FgnTrue : FgnFalse;
    short width = static_cast<short>(c.width), decimals = static_cast<short>(c.decimals);
    switch (c.type) {
    case ColumnType::SmallInt:
        return table->AddClmnInt2(name, key, indexed) == FgnErrNone;
    case ColumnType::Integer:
        return table->AddClmnInt4(name, key, indexed) == FgnErrNone;
    case ColumnType::Float: // written as Decimal either way; a Decimal takes the value as read
    case ColumnType::Decimal:
        return table->AddClmnDbl(name, key, indexed, width, decimals) == FgnErrNone;
    case ColumnType::Date:
        return table->AddClmnDte(name, key, indexed) == FgnErrNone;
    case ColumnType::Char:
        // A conversion sizes a Char column of width 0 from what Prepass measured.
        if (convert && width == 0) {
            const Measure& w = widths[index];
            // With a named Charset that actually converts, its byte length counts; WindowsLatin1
            // has one byte per character, so the character count; else UTF-8 bytes.
            size_t longest = !o.charset.empty() && encoder->Converts() ? w.given
                             : charset == "WindowsLatin1"              ? w.chars
                                                                       : w.utf8;
            // Clamped into 1..254: a column of empty texts gets 1, a longest text of 300 gets 254.
            width = static_cast<short>(std::min(std::max<size_t>(longest, 1), kCharMax));
        }
        charWidths[index] = width;
        return table->AddClmnChar(name, key, indexed, width) == FgnErrNone;
    case ColumnType::Logical:
        return table->AddClmnLgcl(name, key, indexed) == FgnErrNone;
    // These types have no matching column add, so the column is refused.
    case ColumnType::LargeInt:
    case ColumnType::Time:
    case ColumnType::DateTime:
        break;
    }
    return false;
}

bool Sink::Impl::AddColumns(Report& report) {
    const std::vector<mifdriver::Column>& columns = schema->columns;
    columnNames.assign(columns.size(), std::string());
    charWidths.assign(columns.size(), 0);
    if (convert) {
        // The Char MAPKEY holds the padded sequence numbers, so it must be exactly keyWidth wide.
        keys = Keys::Counted;
        if (table->AddClmnChar("MAPKEY", FgnTrue, FgnFalse, static_cast<short>(keyWidth)) !=
            FgnErrNone) {
            report.Error(output.Names()[1] + ": cannot be written: " + CodeName(FgnErrNone));
            return false;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            // A name the table already holds (names compare without regard to
            // case, and the key column is MAPKEY) is numbered.
            std::string base = Encode(columns[i].name);
            if (base.empty()) base = "_";
            bool added = false;
            // Tries base, base_2, ..., base_100 until the writer accepts one; n == 1 is skipped
            // for a name that is MAPKEY, so a property "mapkey" becomes "mapkey_2".
            for (int n = 1; n <= 100 && !added; ++n) {
                if (n == 1 && IsMapKey(base)) continue;
                columnNames[i] = n == 1 ? base : base + "_" + std::to_string(n);
                added = AddColumn(columns[i], i);
            }
            if (!added) {
                report.Error(o.source + ": property \"" + columns[i].name +
                             "\" cannot become a column");
                return false;
            }
        }
        return true;
    }
    keys = Keys::Numbers;
    // Any column named MAPKEY, in any case, makes the table use the source's own keys.
    for (const mifdriver::Column& c : columns)
        if (IsMapKey(c.name)) keys = Keys::Header;
    // Without one, a copy adds an Int4 MAPKEY filled by CopyRow with each object's number.
    if (keys == Keys::Numbers && table->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse) != FgnErrNone) {
        report.Error(output.Names()[0] + ": its MAPKEY column cannot be added");
        return false;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        columnNames[i] = columns[i].name;
        if (!AddColumn(columns[i], i)) {
            report.Error(o.source + ": column '" + columns[i].name +
                         "' cannot be copied (its name repeats another's)");
            return false;
        }
    }
    // The first column the writer flags as key is remembered, for KeySurvives.
    if (keys == Keys::Header) {
        TFgnFmtErr err = FgnErrNone;
        if (const std::list<const CFgnTblClmn*>* list = table->GetColumns(err))
            for (const CFgnTblClmn* c : *list)
                if (const_cast<CFgnTblClmn*>(c)->GetKey(err) == FgnTrue) {
                    keyColumn = c;
                    break;
                }
    }
    return true;
}

// ---- styles -------------------------------------------------------------------------

Owned<CFgnStylePnt> Sink::Impl::PointStyle(const mifdriver::Style& s) {
    // The returned style is owned by the caller and freed when AddObject's Owned goes out of scope
    // after the add.
    if (!s.symbol) return nullptr; // no Symbol clause: none is written either
    TFgnFmtErr err = FgnErrNone;
    std::string name = Name(Pattern::Symbol, s.symbol->shape);
    return Owned<CFgnStylePnt>(
        writer->AddPntStyle(name.c_str(), features::ToHostColor(s.symbol->color),
                            s.symbol->rotation, static_cast<short>(s.symbol->size), err));
}

Owned<CFgnStyleLine> Sink::Impl::LineStyle(const mifdriver::Style& s) {
    // A line without a Pen gets a null style.
    if (!s.pen) return nullptr; // no Pen clause
    TFgnFmtErr err = FgnErrNone;
    std::string pattern = Name(Pattern::Line, s.pen->pattern);
    return Owned<CFgnStyleLine>(writer->AddLineStyle(pattern.c_str(),
                                                     features::ToHostColor(s.pen->color),
                                                     static_cast<short>(s.pen->width), err));
}

Owned<CFgnStylePly> Sink::Impl::RegionStyle(const mifdriver::Style& s) {
    // A region gets a style when it has a Pen or a Brush; the missing one is passed as null names
    // and zero colours and width.
    if (!s.pen && !s.brush) return nullptr; // neither Pen nor Brush
    TFgnFmtErr err = FgnErrNone;
    std::string fill = s.brush ? Name(Pattern::Fill, s.brush->pattern) : "";
    std::string line = s.pen ? Name(Pattern::Line, s.pen->pattern) : "";
    return Owned<CFgnStylePly>(
        writer->AddPlyStyle(s.brush ? fill.c_str() : nullptr, s.pen ? line.c_str() : nullptr,
                            s.pen ? features::ToHostColor(s.pen->color) : 0,
                            s.brush ? features::ToHostColor(s.brush->fore) : 0,
                            s.brush ? features::ToHostColor(s.brush->back.value_or(0)) : 0,
                            s.pen ? s.pen->width : 0, err));
}

// The size is passed on as the style's text size; the three low bits of the font style become
// three flags in turn.
Owned<CFgnStyleText> Sink::Impl::TextStyle(const mifdriver::Style& s, double size) {
    // Always a style, even for a text without clauses: it carries the text's size.
    TFgnFmtErr err = FgnErrNone;
    std::string font = s.font ? Encode(s.font->name) : "";
    int flags = s.font ? s.font->style : 0;
    return Owned<CFgnStyleText>(writer->AddTextStyle(
        s.font ? font.c_str() : nullptr, size, s.font ? features::ToHostColor(s.font->fore) : 0,
        s.font ? features::ToHostColor(s.font->back.value_or(0)) : 0,
        (flags & 1) != 0 ? FgnTrue : FgnFalse, (flags & 2) != 0 ? FgnTrue : FgnFalse,
        (flags & 4) != 0 ? FgnTrue : FgnFalse, features::HostJustification(s), s.angle.value_or(0),
        s.spacing.value_or(1), err));
}

// ---- objects ---------------------------------------------------------------------------

namespace {

// Stops at the first point the target refuses and returns its code.
template <class Target>
TFgnFmtErr AddPoints(Target* target, const Part& pts) {
    for (const Point& p : pts)
        if (TFgnFmtErr rc = target->AddPt(p.x, p.y)) return rc;
    return FgnErrNone;
}

// Each part becomes its own point run in the target.
template <class Target>
TFgnFmtErr AddRuns(Target* target, const std::vector<Part>& runs) {
    TFgnFmtErr err = FgnErrNone;
    for (const Part& part : runs) {
        CFgnGeomPts* run = target->AddPtGeom(err);
        // A null run with no code from the writer is still reported as a failure.
        if (run == nullptr) return err != FgnErrNone ? err : FgnErrFailed;
        if (TFgnFmtErr rc = AddPoints(run, part)) return rc;
    }
    return FgnErrNone;
}

// FgnErrNone when the object was made, else the writer's code, or FgnErrFailed when it gave none.
TFgnFmtErr Made(const void* made, TFgnFmtErr err) {
    return made != nullptr ? FgnErrNone : err != FgnErrNone ? err : FgnErrFailed;
}

} // namespace

// Styles are made first and freed when the case returns, so each is alive for the add call.
TFgnFmtErr Sink::Impl::AddObject(const Feature& f, const char* key) {
    MIFWriter& w = *writer;
    const Geometry& g = f.geometry();
    const mifdriver::Style& s = f.style();
    // The pointer points into the feature's layer text and is valid only while f is.
    const char* layer = f.layer().c_str();
    TFgnFmtErr err = FgnErrNone;
    switch (g.kind()) {
    case Kind::None:
        return w.AddUnknown(key, layer, nullptr);
    case Kind::Point: {
        Owned<CFgnStylePnt> style = PointStyle(s);
        // A point is the first point of the first part.
        const Point& p = g.parts()[0][0];
        return w.AddPnt(key, layer, p.x, p.y, style.get());
    }
    case Kind::Line: {
        Owned<CFgnStyleLine> style = LineStyle(s);
        const Point& a = g.parts()[0][0];
        const Point& b = g.parts()[0][1];
        // AddLine takes both x values first, then both y values.
        return w.AddLine(key, layer, a.x, b.x, a.y, b.y, style.get());
    }
    case Kind::Polyline: {
        Owned<CFgnStyleLine> style = LineStyle(s);
        // One part makes a single polyline; more parts make a multi-part one, one point run per
        // part.
        if (g.parts().size() == 1) {
            CFgnPline* out =
                w.AddPline(key, layer, g.smooth() ? FgnTrue : FgnFalse, style.get(), err);
            if (out == nullptr) return Made(out, err);
            return AddPoints(out, g.parts()[0]);
        }
        CFgnCPline* out = w.AddCPline(key, layer, style.get(), FgnFalse, err);
        if (out == nullptr) return Made(out, err);
        return AddRuns(out, g.parts());
    }
    case Kind::Region:
    case Kind::Rectangle:
    case Kind::RoundedRectangle: {
        Owned<CFgnStylePly> style = RegionStyle(s);
        Point label = features::LabelPoint(g);
        // HostKind decides between a single polygon and a multi-part one; a rounded rectangle is
        // written as the ring of its corners.
        if (features::HostKind(f) == FgnEntityPly) {
            CFgnPly* out =
                w.AddPly(key, layer, label.x, label.y, features::HostRadius(g), style.get(), err);
            if (out == nullptr) return Made(out, err);
            return AddPoints(out, g.kind() == Kind::RoundedRectangle ? features::CornerRing(g)
                                                                     : g.parts()[0]);
        }
        CFgnCPly* out = w.AddCPly(key, layer, label.x, label.y, style.get(), FgnFalse, err);
        if (out == nullptr) return Made(out, err);
        return AddRuns(out, g.parts());
    }
    case Kind::Arc:
    case Kind::Ellipse: {
        Owned<CFgnStyleLine> style = LineStyle(s);
        Point c;
        double rx = 0, ry = 0;
        g.center_and_radii(c, rx, ry);
        return w.AddArc(key, layer, c.x, c.y, g.start_angle(), g.end_angle(), rx, ry, FgnTrue,
                        style.get());
    }
    case Kind::Text: {
        std::string text = Encode(g.text());
        const Point& a = g.corners()->first;
        const Point& b = g.corners()->second;
        // A text with a height is added at its first corner; otherwise both corners and a height
        // from character_height are passed.
        if (g.text_height()) {
            Owned<CFgnStyleText> style = TextStyle(s, *g.text_height());
            return w.AddText(key, layer, text.c_str(), a.x, a.y, style.get());
        }
        Owned<CFgnStyleText> style = TextStyle(s, g.character_height(s.spacing.value_or(1)));
        return w.AddMText(key, layer, text.c_str(), a.x, b.x, a.y, b.y, style.get());
    }
    case Kind::Multipoint:
        // Multipoint objects are refused with "not supported".
        return FgnErrNotImplemented;
    case Kind::Collection:
        break;
    }
    return FgnErrUnknownEntityType;
}

// Sets one field of the open row; a Char text is cut to its column when converting.
TFgnFmtErr Sink::Impl::SetValue(size_t i, const Value& v, const std::string& where) {
    const mifdriver::Column& column = schema->columns[i];
    const char* name = columnNames[i].c_str();
    switch (column.type) {
    case ColumnType::SmallInt:
        return table->SetInt2Field(name, static_cast<short>(v.as_int().value_or(0)));
    case ColumnType::Integer:
    case ColumnType::LargeInt:
        return table->SetInt4Field(name, static_cast<long>(v.as_int().value_or(0)));
    case ColumnType::Float: // a Decimal takes the value as read
    case ColumnType::Decimal:
        return table->SetDblField(name, v.as_double().value_or(0));
    case ColumnType::Logical:
        return table->SetLgclField(name, v.as_bool().value_or(false) ? 'T' : 'F');
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime: {
        // The setter takes the .MID form m/d/yyyy.
        std::optional<mifdriver::DateTime> at = v.as_datetime();
        // A value without a date leaves the field as it is.
        if (!at) return FgnErrNone;
        char text[40];
        // Month and day are zero-padded to two digits, the year to four; any time of day is
        // dropped.
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", at->month, at->day, at->year);
        return table->SetDteField(name, text);
    }
    case ColumnType::Char: {
        std::string text = Encode(v.text());
        // A negative width counts as 0.
        size_t width = static_cast<size_t>(std::max(charWidths[i], 0));
        // Only a conversion cuts; a copy passes the text as read.
        if (convert && text.size() > width) {
            size_t at = width;
            // Not inside a UTF-8 character.
            if (charset == "UTF-8" || !encoder->Converts())
                while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
            text.resize(at);
            // Only the first cut's place is kept; later cuts are only counted.
            if (cut++ == 0) firstCut = where + ", \"" + column.name + "\"";
        }
        return table->SetCharField(name, text.c_str());
    }
    }
    return FgnErrBadClmnType;
}

// Convert: the row of every object, its key first.
bool Sink::Impl::AddRow(const Feature& f, const std::string& key, Report& report) {
    // Every object gets a row, so every Counted key has one.
    std::string where = Where(f);
    bool ok =
        table->AddRow() == FgnErrNone && table->SetCharField("MAPKEY", key.c_str()) == FgnErrNone;
    const std::vector<Value>& values = f.values();
    // Null values are skipped and leave their field unset.
    for (size_t i = 0; ok && i < values.size() && i < schema->columns.size(); ++i) {
        if (values[i].is_null()) continue;
        TFgnFmtErr rc = SetValue(i, values[i], where);
        ok = rc == FgnErrNone;
        if (!ok)
            report.Error(o.source + ": " + where + ", \"" + schema->columns[i].name +
                         "\": the writer refused the value: " + CodeName(rc));
    }
    // UpdateRow stores the row; its failure also counts against the row.
    if (ok && table->UpdateRow() != FgnErrNone) ok = false;
    if (!ok) report.Error(o.source + ": " + where + ": its row cannot be added");
    return ok;
}

// Copy: the row of an object that has one, with its key when the table makes it.
bool Sink::Impl::CopyRow(const Feature& f, Report& report) {
    // Numbers means the copy's table has the added Int4 MAPKEY.
    bool counted = keys == Keys::Numbers;
    // An object without a row is skipped, except when the table has only its added key, where each
    // object gets a row holding just its key.
    if (!f.has_row() && !(counted && schema->columns.empty())) return true;
    std::string where = "row " + std::to_string(f.index());
    if (table->AddRow() != FgnErrNone) {
        report.Error(o.sourceRows + ": " + where + " cannot be added");
        return false;
    }
    // The table's own key: the object's number.
    if (counted) table->SetInt4Field("MAPKEY", std::strtol(f.key().c_str(), nullptr, 10));
    const std::vector<Value>& values = f.values();
    for (size_t i = 0; i < values.size() && i < schema->columns.size(); ++i) {
        if (values[i].is_null()) continue;
        if (TFgnFmtErr rc = SetValue(i, values[i], where)) {
            report.Error(o.sourceRows + ": " + where + ", column '" + schema->columns[i].name +
                         "': " + CodeName(rc));
            return false;
        }
    }
    if (table->UpdateRow() != FgnErrNone) {
        report.Error(o.sourceRows + ": " + where + " cannot be added");
        return false;
    }
    return true;
}

// Whether the writer, which pairs rows with objects by the text of their key
// column, finds this object's row: a Float or Decimal key prints otherwise.
bool Sink::Impl::KeySurvives(const Feature& f) {
    // Without a header key column, or for an object without a row, there is nothing to match.
    if (keyColumn == nullptr || !f.has_row()) return true;
    const std::vector<mifdriver::Column>& columns = schema->columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!IsMapKey(columns[i].name)) continue;
        const Value& v = f.value(i);
        // The key's value is wrapped in the data type its column has, so GetKeyText prints it as
        // the writer will.
        std::unique_ptr<CFgnTblData> data;
        switch (columns[i].type) {
        case ColumnType::Float:
        case ColumnType::Decimal:
            data = std::make_unique<KeyValue<CFgnTblDataDbl, double>>(v.as_double().value_or(0));
            break;
        case ColumnType::SmallInt:
            data = std::make_unique<KeyValue<CFgnTblDataInt2, short>>(
                static_cast<short>(v.as_int().value_or(0)));
            break;
        case ColumnType::Integer:
        case ColumnType::LargeInt:
            data = std::make_unique<KeyValue<CFgnTblDataInt4, long>>(
                static_cast<long>(v.as_int().value_or(0)));
            break;
        case ColumnType::Date:
        case ColumnType::Time:
        case ColumnType::DateTime:
            data = std::make_unique<KeyValue<CFgnTblDataDte, std::string>>(v.raw());
            break;
        case ColumnType::Char:
            data = std::make_unique<KeyValue<CFgnTblDataChar, std::string>>(v.text());
            break;
        case ColumnType::Logical:
            // A Logical key is not checked.
            return true;
        }
        std::string text;
        // When GetKeyText fails the key is taken as matching; otherwise the printed text must
        // compare equal to the object's key.
        return !MIFWriter::GetKeyText(keyColumn, data.get(), text) ||
               MIFWriter::CompareKeys(text.c_str(), f.key().c_str()) == 0;
    }
    return true;
}

bool Sink::Write(const Feature& f, Report& report) {
    Impl& s = *m;
    if (s.convert) {
        // Pads with zeros up to keyWidth: width 3 and number 7 give "007"; the min keeps the count
        // at 0 if a key ever has more digits.
        std::string key = std::to_string(++s.number);
        key.insert(0, static_cast<size_t>(s.keyWidth) - std::min<size_t>(key.size(), s.keyWidth),
                   '0');
        // A conversion adds the object, then its row under the same key.
        if (TFgnFmtErr rc = s.AddObject(f, key.c_str())) {
            report.Error(m->o.source + ": " + s.Where(f) +
                         ": the writer refused it: " + CodeName(rc));
            return false;
        }
        return s.AddRow(f, key, report);
    }
    // A copy adds the row first, checks that its key will match, then adds the object.
    if (!s.CopyRow(f, report)) return false;
    if (!s.KeySurvives(f)) {
        // The writer would not find this object's row and would write it empty.
        report.Error(m->o.source + ": " + s.Where(f) + ": its key '" + f.key() +
                     "' does not survive the writer's row matching (a Float or Decimal MAPKEY "
                     "column); not copied");
        return false;
    }
    if (TFgnFmtErr rc = s.AddObject(f, f.key().c_str())) {
        report.Error(m->o.source + ": " + s.Where(f) + " (" +
                     features::HostKindName(features::HostKind(f)) +
                     "): the writer refused it: " + CodeName(rc));
        return false;
    }
    return true;
}

bool Sink::Finish(Report& report) {
    Impl& s = *m;
    // The stage callback is told "saving" before the save and null after it.
    if (s.o.stage) s.o.stage("saving");
    TFgnFmtErr saved = s.writer->SaveData();
    if (s.o.stage) s.o.stage(nullptr);
    // The writer is unloaded whether or not the save succeeded.
    s.writer->UnloadData();
    if (saved != FgnErrNone) {
        const char* why = s.writer->GetSaveError();
        report.Error(s.output.Names()[0] +
                     ": cannot be written: " + (why != nullptr ? why : CodeName(saved)));
        return false;
    }
    // The writer is released before Commit.
    s.writer.reset();
    return s.output.Commit(report);
}

// Drops the output without saving the writer's data.
void Sink::Abort() {
    m->writer.reset();
    m->output.Drop();
}

// Warnings gathered while writing, given once at the end: the number of cut texts and whether any
// character became '?'.
void Sink::Notes(Report& report) {
    Impl& s = *m;
    if (s.cut > 0)
        report.Warning(m->o.source + ": warning: " + std::to_string(s.cut) +
                       " text(s) longer than " + std::to_string(kCharMax) +
                       " bytes were cut to fit a Char column (the first: " + s.firstCut + ")");
    if (s.replaced)
        report.Warning(m->o.source + ": warning: characters that the Charset \"" + s.charset +
                       "\" lacks were written as '?'");
}

} // namespace mif

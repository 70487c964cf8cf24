// What mifkit's commands share: messages, the command line, the input pair,
// loading the reader and walking its objects, attribute rows.
#include "legacy.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mifkit {
namespace legacy {

void Error(const std::string& message) {
    // stdout is flushed first so output already written appears before the message when both
    // streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "mifkit: %s\n", message.c_str());
}

void FileError(const std::string& path, const std::string& message) {
    Error(path + ": " + message);
}

// --- paths -------------------------------------------------------------------

std::string MidPathFor(const std::string& mifPath) {
    // "dir/roads.MIF" gives "dir/roads.MID" and "roads.Mif" gives "roads.Mid" (the new last letter
    // follows the case of the f), "x.txt" gives "x.mid", and "roads", ".hidden" or "a.b/c", whose
    // dot is absent, leading or inside a directory name, get ".mid" appended.
    size_t slash = mifPath.find_last_of('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = mifPath.find_last_of('.');
    if (dot == std::string::npos || dot < base || dot == base) return mifPath + ".mid";
    std::string ext = mifPath.substr(dot + 1);
    if (ext.size() == 3 && (ext[0] == 'm' || ext[0] == 'M') && (ext[1] == 'i' || ext[1] == 'I') &&
        (ext[2] == 'f' || ext[2] == 'F')) {
        std::string mid = mifPath;
        mid[dot + 3] = ext[2] == 'F' ? 'D' : 'd';
        return mid;
    }
    return mifPath.substr(0, dot) + ".mid";
}

bool PathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool CheckInputFile(const std::string& path, bool nonEmpty) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        FileError(path, std::strerror(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        FileError(path, std::strerror(EISDIR));
        return false;
    }
    // A device or pipe may never end, and the reader reads a file more than once.
    if (!S_ISREG(info.st_mode)) {
        FileError(path, "not a regular file");
        return false;
    }
    // Opening and closing the file shows it can be read now, before any loading starts.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        FileError(path, std::strerror(errno));
        return false;
    }
    std::fclose(f);
    // Only the .MIF is checked for emptiness; ResolvePair passes false for the .MID.
    if (nonEmpty && info.st_size == 0) {
        FileError(path, "empty file, not a MIF file");
        return false;
    }
    return true;
}

bool ResolvePair(const std::vector<std::string>& operands, Pair& pair) {
    pair.mif = operands[0];
    if (!CheckInputFile(pair.mif, true)) return false;
    // Comes after the .MIF is known to be readable, because UseCharsetLocale reads its header for
    // the Charset.
    UseCharsetLocale(pair);
    if (operands.size() > 1) {
        pair.mid = operands[1];
        pair.midGiven = true;
        // A .MID named on the command line must exist; only a derived path may be missing.
        return CheckInputFile(pair.mid, false);
    }
    pair.mid = MidPathFor(pair.mif);
    if (!PathExists(pair.mid)) {
        // A header without columns needs no .MID; whether this one has any is
        // known after loading, where the caller decides.
        pair.midMissing = true;
        pair.mid.clear();
        return true;
    }
    return CheckInputFile(pair.mid, false);
}

// --- parse errors ------------------------------------------------------------

namespace {

// The line of path that holds byte offset: its text and where it starts;
// false when the file cannot be read there. Long lines are read in full
// only up to a bound; the caret then still falls inside what was read.
bool LineAround(const std::string& path, long offset, std::string& text, long& start) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    constexpr long kBlock = 4096;
    constexpr size_t kLongest = 1 << 20;
    start = 0;
    // Back from the offset, block by block, to the line end before it.
    for (long end = offset; end > 0 && start == 0;) {
        // Each block covers up to 4096 bytes ending at end and is scanned backwards for the last
        // '\n', after which the line starts. The walk ends at the file start (start stays 0) or,
        // after more than kLongest bytes without a newline, at that block's start, so a huge line
        // is shown from there.
        long from = end > kBlock ? end - kBlock : 0;
        char buf[kBlock];
        if (std::fseek(f, from, SEEK_SET) != 0) break;
        size_t n = std::fread(buf, 1, static_cast<size_t>(end - from), f);
        for (size_t i = n; i > 0; --i) {
            if (buf[i - 1] == '\n') {
                start = from + static_cast<long>(i);
                break;
            }
        }
        if (start != 0 || from == 0 || offset - from > static_cast<long>(kLongest)) {
            if (start == 0 && from != 0) start = from;
            break;
        }
        end = from;
    }
    text.clear();
    bool ok = std::fseek(f, start, SEEK_SET) == 0;
    // Reading stops at the newline, at the end of the file or at twice the backward bound.
    for (int c; ok && (c = std::getc(f)) != EOF && c != '\n' && text.size() < 2 * kLongest;)
        text += static_cast<char>(c);
    std::fclose(f);
    // A CRLF line loses its '\r' so that the excerpt does not print it.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return ok;
}

// Columns of the terminal on stderr; COLUMNS or 80 when it is none.
size_t TerminalWidth() {
    struct winsize size;
    if (::isatty(STDERR_FILENO) == 1 && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0)
        return size.ws_col;
    // COLUMNS is used only when stderr is not a terminal or its size is unknown; a value that is
    // not positive falls back to 80.
    if (const char* columns = std::getenv("COLUMNS")) {
        long n = std::strtol(columns, nullptr, 10);
        if (n > 0) return static_cast<size_t>(n);
    }
    return 80;
}

} // namespace

std::string SourceExcerpt(const std::string& text, size_t column, size_t width) {
    // "   12 | text" then "      |   ^": the gutter takes the first 8 columns.
    constexpr size_t kGutter = 8;
    // room is what the text may take: width - 9 when width exceeds 28, else 20; the caret may sit
    // one past the end of the text, hence the + 1 in the checks.
    size_t room = width > kGutter + 20 ? width - kGutter - 1 : 20;
    size_t caret = column > 0 ? column - 1 : 0;
    size_t from = 0;
    std::string shown = text;
    bool cutLeft = false, cutRight = false;
    if (shown.size() + 1 > room) {
        // A window around the column, marked "..." where text was cut.
        from = caret > room / 2 ? caret - room / 2 : 0;
        // E.g. 100 characters, column 60 and width 80 give room 71, caret 59 and from 24, so
        // characters 24..94 are shown with "..." at both ends and the caret 35 spaces in; near the
        // end of the text, from is pulled back so the window ends one past it.
        if (from + room > shown.size() + 1)
            from = shown.size() + 1 > room ? shown.size() + 1 - room : 0;
        cutLeft = from > 0;
        cutRight = from + room < shown.size();
        shown = shown.substr(from, room);
        if (cutLeft) shown.replace(0, 3, "...");
        if (cutRight && shown.size() >= 3) shown.replace(shown.size() - 3, 3, "...");
    }
    // Each tab or control byte becomes a single character, so every byte keeps one column and the
    // caret stays aligned.
    for (char& c : shown)
        if (c == '\t')
            c = ' ';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return shown + "\n" + std::string(caret - from, ' ') + "^\n";
}

void ReportParseError(const std::string& path, long offset, long line, const std::string& message) {
    std::string text;
    long start = 0;
    bool shown = offset >= 0 && LineAround(path, offset, text, start);
    // The column is 1-based from the start of the line; without a readable line only path:line is
    // printed.
    size_t column = shown ? static_cast<size_t>(offset - start) + 1 : 0;
    std::string where = path + ":" + std::to_string(line);
    if (shown) where += ":" + std::to_string(column);
    FileError(where, message);
    if (!shown) return;
    char gutter[32];
    // "%6ld | " is nine characters wide, matching the blank gutter printed before the caret line.
    std::snprintf(gutter, sizeof gutter, "%6ld | ", line);
    std::string excerpt = SourceExcerpt(text, column, TerminalWidth());
    size_t nl = excerpt.find('\n');
    std::fprintf(stderr, "%s%s\n%s%s", gutter, excerpt.substr(0, nl).c_str(), "       | ",
                 excerpt.substr(nl + 1).c_str());
}

// --- reading -----------------------------------------------------------------

const char* ParseErrorName(int kind) {
    // Only codes 0, 1 and 3 have their own names; any other code falls back to "parse error".
    switch (kind) {
    case 0:
        return "no error";
    case 1:
        return "unrecognised text";
    case 3:
        return "syntax error";
    default:
        return "parse error";
    }
}

bool LoadPair(MIFReader& reader, const Pair& pair) {
    // When LoadData fails, Done tells the cases apart: with no error the header did load, and the
    // failure of the first object is left for the walk to report.
    if (reader.LoadData() == FgnErrNone) return true;
    TFgnFmtErr err = FgnErrNone;
    reader.Done(err);
    if (err == FgnErrNone) return true; // loaded; the first object failed
    int kind = 0, offset = 0, line = 0;
    reader.GetError(kind, offset, line);
    // A nonzero kind is a header parse error with a place in the file; otherwise an error
    // description together with a known .MID path is reported as the .MID not opening, and
    // anything else as the .MIF being unreadable.
    if (kind != 0) {
        ReportParseError(pair.mif, offset, line,
                         std::string(ParseErrorName(kind)) + " in the header");
        return false;
    }
    const CFgnErr* error = reader.GetLastError(err);
    if (error != nullptr && error->GetDescription(err) != nullptr && !pair.mid.empty()) {
        FileError(pair.mid, "cannot open the .MID file");
        return false;
    }
    FileError(pair.mif, "cannot be read");
    return false;
}

Walk WalkObjects(MIFReader& reader, const std::function<bool(const CFgnEntity&, long)>& visit,
                 mifkit::Progress* progress) {
    Walk walk;
    TFgnFmtErr err = FgnErrNone;
    // Each Step reads one more object, so the loop ends with the data section.
    while (reader.Done(err) != FgnTrue && err == FgnErrNone) {
        const CFgnEntity* entity = reader.GetCurrent(err);
        if (entity != nullptr) {
            // visit receives the 1-based count of built objects; objects the reader cannot build
            // are counted as unbuilt and skipped.
            ++walk.built;
            if (!visit(*entity, walk.built)) {
                walk.stopped = true;
                break;
            }
        } else {
            ++walk.unbuilt;
        }
        // Progress counts built and unbuilt objects alike; Done is called even when visit stopped
        // the walk.
        reader.Step();
        if (progress != nullptr) progress->Update(walk.built + walk.unbuilt, reader.GetBytesRead());
    }
    if (progress != nullptr) progress->Done();
    int kind = 0;
    long offset = 0, line = 0;
    // The parse error is read after the loop, so it reflects whatever ended the walk; kind 0 means
    // none.
    reader.GetParseError(kind, offset, line);
    walk.errKind = kind;
    walk.errOffset = offset;
    walk.errLine = line;
    return walk;
}

bool ReportWalk(const std::string& path, const Walk& walk) {
    // The missing rows and the parse error are each reported when they occurred, and either one
    // makes the result false.
    bool ok = true;
    if (walk.unbuilt > 0) {
        FileError(path, std::to_string(walk.unbuilt) +
                            (walk.unbuilt == 1 ? " object has" : " objects have") +
                            " no attribute row to take a key from (the .MID has fewer rows "
                            "than the .MIF has objects, or its MAPKEY column is Logical)");
        ok = false;
    }
    if (walk.errKind != 0) {
        ReportParseError(path, walk.errOffset, walk.errLine,
                         std::string(ParseErrorName(walk.errKind)) + "; " +
                             std::to_string(walk.built) +
                             (walk.built == 1 ? " object" : " objects") + " read before it");
        ok = false;
    }
    return ok;
}

const char* KindName(TFgnEntityType type) {
    switch (type) {
    case FgnEntityUnknown:
        return "Unknown";
    case FgnEntityPnt:
        return "Pnt";
    case FgnEntityMPnt:
        return "MPnt";
    case FgnEntityLine:
        return "Line";
    case FgnEntityPline:
        return "Pline";
    case FgnEntityCPline:
        return "CPline";
    case FgnEntityPly:
        return "Ply";
    case FgnEntityCPly:
        return "CPly";
    case FgnEntityText:
        return "Text";
    case FgnEntityMText:
        return "MText";
    case FgnEntityArc:
        return "Arc";
    case FgnEntityBlkInst:
        return "BlkInst";
    }
    // A value outside the listed kinds gives "?".
    return "?";
}

std::string ColumnTypeText(TFgnClmnType type, int width, int decimals) {
    switch (type) {
    case FgnClmnInt2:
        return "Smallint";
    case FgnClmnInt4:
        return "Integer";
    case FgnClmnFloat:
        return "Float";
    case FgnClmnDbl:
        // E.g. width 10 with 2 decimals gives "Decimal(10,2)"; Char shows only its width, and
        // unlisted types show their number.
        return "Decimal(" + std::to_string(width) + "," + std::to_string(decimals) + ")";
    case FgnClmnDte:
        return "Date";
    case FgnClmnChar:
        return "Char(" + std::to_string(width) + ")";
    case FgnClmnLgcl:
        return "Logical";
    }
    return "type " + std::to_string(static_cast<int>(type));
}

void ColumnShape(const CFgnTblClmn* column, int& width, int& decimals) {
    TFgnFmtErr err = FgnErrNone;
    // Both outputs start at 0, so any column kind other than the Char, Dbl and Float classes
    // reports width 0 and decimals 0.
    width = decimals = 0;
    if (auto c = dynamic_cast<const CFgnTblClmnChar*>(column)) {
        width = c->GetWidth(err);
    } else if (auto d = dynamic_cast<const CFgnTblClmnDbl*>(column)) {
        width = d->GetWidth(err);
        decimals = d->GetDecimal(err);
    } else if (auto f = dynamic_cast<const CFgnTblClmnFloat*>(column)) {
        width = f->GetWidth(err);
        decimals = f->GetDecimal(err);
    }
}

// --- rows ----------------------------------------------------------------------

bool CurrentFields(CFgnTbl* table, std::vector<Field>& fields) {
    fields.clear();
    TFgnFmtErr err = FgnErrNone;
    // Returns false at the end of the rows or for an empty row, with fields left cleared.
    if (table->DoneRow(err) == FgnTrue) return false;
    const std::list<const CFgnTblClmn*>* columns = table->GetColumns(err);
    const std::list<const CFgnTblData*>* row = table->GetCurrentRow(err);
    if (columns == nullptr || row == nullptr || row->empty()) return false;
    auto value = row->begin();
    // Columns and values are paired in order; when the row is shorter than the column list, the
    // later fields keep the data of a default Field.
    for (const CFgnTblClmn* column : *columns) {
        Field field;
        field.column = column;
        field.type = const_cast<CFgnTblClmn*>(column)->GetType(err);
        if (value != row->end()) field.data = *value++;
        fields.push_back(field);
    }
    return true;
}

void JoinRow(const MIFReader& reader, CFgnTbl* table, const CFgnEntity& entity,
             std::vector<Field>& fields, const std::function<void()>& use) {
    // With no table or no current row, use is not called and the row is not stepped.
    if (table == nullptr || !CurrentFields(table, fields)) return;
    // Object n and row n carry the same key; the check guards the join.
    std::string key;
    TFgnFmtErr err = FgnErrNone;
    const char* entityKey = entity.GetKey(err);
    // use runs only when the row's key equals the object's key; the row is stepped either way, so
    // the rows keep pace with the objects.
    if (reader.GetRowKey(table->GetCurrentRow(err), key) && entityKey != nullptr &&
        key == entityKey)
        use();
    table->StepRow();
}

bool FloatAsRead(const MIFReader& reader, const std::vector<Field>& fields, size_t i,
                 double& value) {
    if (i >= fields.size() || fields[i].type != FgnClmnFloat) return false;
    // The table puts a generated MAPKEY before the header's columns.
    size_t columns = static_cast<size_t>(reader.GetColumnCount());
    if (fields.size() < columns || i < fields.size() - columns) return false;
    // E.g. 5 fields over 4 header columns leave 1 generated column, so field 3 maps to header
    // column 2; an index inside the generated columns returns false above.
    size_t generated = fields.size() - columns;
    return reader.GetFloatAsRead(static_cast<int>(i - generated), value);
}

} // namespace legacy
} // namespace mifkit

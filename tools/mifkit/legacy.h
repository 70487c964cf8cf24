// Internal header of mifkit: the helpers of the commands not yet moved onto
// the feature pipeline (convert and render). Transitional.
#ifndef MIFKIT_LEGACY_H
#define MIFKIT_LEGACY_H

#include "mifkit.h"

#include <mifdriver/mifdriver.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mifkit {
namespace legacy {

// Error reporting: "mifkit: " + the message, on stderr.
void Error(const std::string& message);
// "mifkit: PATH: message".
void FileError(const std::string& path, const std::string& message);

// --- paths and input files -------------------------------------------------

// The .MID path that goes with a .MIF path: the extension swapped, keeping the
// case of each letter (.mif gives .mid, .MIF gives .MID, .Mif gives .Mid); a
// path with another extension has it replaced by ".mid", one without gets ".mid".
std::string MidPathFor(const std::string& mifPath);

// Checks that path names a readable regular file (and a non-empty one when
// nonEmpty); reports "mifkit: PATH: why" and answers false otherwise.
bool CheckInputFile(const std::string& path, bool nonEmpty);

// True when something (anything) exists at path.
bool PathExists(const std::string& path);

// The input pair of a command: the .MIF path and the .MID path to read.
struct Pair {
    std::string mif;
    std::string mid;         // empty: read without a .MID
    bool midGiven = false;   // named on the command line
    bool midMissing = false; // the derived .MID does not exist
};

// Runs the library in the code page of the pair's Charset: sets LC_CTYPE to a
// locale of that code page (WindowsLatin1 CP1252 or ISO-8859-1,
// WindowsCyrillic CP1251, WindowsSimpChinese GBK, WindowsJapanese SHIFT_JIS,
// UTF-8, Neutral the C locale). Warns once, naming the locale, when none is
// installed; other or no Charsets leave the locale as it is.
void UseCharsetLocale(const Pair& pair);
// The same for a Charset given by name, warning about path.
void UseCharsetLocale(const std::string& charset, const std::string& path);

// Resolves and checks the operands FILE.mif [FILE.mid]; false after reporting.
bool ResolvePair(const std::vector<std::string>& operands, Pair& pair);

// --- reading -------------------------------------------------------------

// Loads the reader; on failure reports why (the header's parse error with its
// position, or the .MID that cannot be opened) and answers false. A failure on
// the first object leaves the reader loaded and answers true: the walk reports it.
bool LoadPair(MIFReader& reader, const Pair& pair);

// What a walk through the objects met.
struct Walk {
    long built = 0;   // entities handed to the visitor
    long unbuilt = 0; // objects parsed whose entity could not be built (no key)
    int errKind = 0;  // the parse error that ended the data section, 0 none
    long errOffset = 0;
    long errLine = 0;
    bool stopped = false; // the visitor asked to stop
};

// Steps the loaded reader through its objects, calling visit for each built
// entity with its 1-based position among the built ones; visit returns false
// to stop. The parse error, if any, is taken while the reader is loaded.
// With progress, the walk shows how far it got.
Walk WalkObjects(MIFReader& reader, const std::function<bool(const CFgnEntity&, long)>& visit,
                 mifkit::Progress* progress = nullptr);

// Reports a walk's problems on stderr for path; answers true when there were none.
bool ReportWalk(const std::string& path, const Walk& walk);

// Reports a parse error as compilers do: "mifkit: PATH:LINE:COLUMN: message"
// (the column counted in bytes from the line's start, found from the byte
// offset), then the line itself with a caret under the column, cut to the
// terminal's width around the column.
void ReportParseError(const std::string& path, long offset, long line, const std::string& message);
// The line text shown for a parse error at column (1-based) in a terminal
// of width columns: the text (cut around the column, "..." marking cuts,
// control characters as '?') and below it the caret line, each ending in '\n'.
std::string SourceExcerpt(const std::string& text, size_t column, size_t width);

// "syntax error" style names of the parser's error kinds.
const char* ParseErrorName(int kind);

// Name of an entity kind as the host interface spells it ("Pnt", "Ply", ...).
const char* KindName(TFgnEntityType type);

// The column's kind as a MIF type keyword: "Char(w)", "Integer", "Smallint",
// "Decimal(w,d)", "Float", "Date", "Logical".
std::string ColumnTypeText(TFgnClmnType type, int width, int decimals);

// Width and decimals of a table column (0 where the kind has none).
void ColumnShape(const CFgnTblClmn* column, int& width, int& decimals);

// --- formatting ------------------------------------------------------------

// The shortest text that reads back as the same double, whatever the locale:
// "0.1", "-3", "1e+300", "inf", "nan".
std::string FormatDouble(double value);
// The same for a float: the shortest text that reads back as the same float.
std::string FormatFloat(float value);
// The double that FormatFloat's text stands for (0.1f gives 0.1).
double FloatAsShortestDouble(float value);
// A colour in host order (red in the low byte) as "#rrggbb"; values outside
// 24 bits as their decimal number.
std::string FormatColor(long color);
// A text on one line: each line break with the blanks around it becomes one blank.
std::string OneLine(const char* text);
// A quoted, escaped text for the text dump: backslash escapes for the quote,
// the backslash and control characters; other bytes as they are. Null: "null".
std::string Quote(const char* text);

// The iconv code page a Charset name stands for ("CP1252" for
// "WindowsLatin1"), compared without regard to case; null when unknown.
const char* CodePageOf(const char* charset);

// Text of a file's Charset converted to UTF-8 for JSON: through the code page
// the Charset names when it is a known one, else kept when it is valid UTF-8,
// else each byte read as Latin-1.
class Utf8Text {
  public:
    explicit Utf8Text(const char* charset);
    ~Utf8Text();
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
    std::string operator()(const char* text) const;

  private:
    void* m_cd; // iconv descriptor, or null
};

// --- attribute rows ---------------------------------------------------------

// One field of a row, ready for both output forms.
struct Field {
    const CFgnTblClmn* column = nullptr;
    TFgnClmnType type = FgnClmnChar;
    const CFgnTblData* data = nullptr; // null when the row has no value there
};

// Fetches the table's current row and pairs each value with its column.
bool CurrentFields(CFgnTbl* table, std::vector<Field>& fields);

// The row of an object walked in file order: when the table's current row
// carries the object's key, use() runs while fields hold that row; the table
// then steps on. Nothing happens without a table or once its rows are done.
void JoinRow(const MIFReader& reader, CFgnTbl* table, const CFgnEntity& entity,
             std::vector<Field>& fields, const std::function<void()>& use);

// The value of fields[i], a Float of the reader's current row, as the .MID
// holds it: the interface hands out a float, which keeps about 7 digits.
// False, value untouched, for any other field.
bool FloatAsRead(const MIFReader& reader, const std::vector<Field>& fields, size_t i,
                 double& value);

// --- temp_output.cpp: the temporary output and signal handling ---------------

// A directory beside the output that holds the settings file and the new pair
// until they are complete. It and whatever it still holds are removed when the
// object goes, and when SIGINT, SIGTERM or SIGHUP ends the program.
class TempOutput {
  public:
    TempOutput() = default;
    ~TempOutput();
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;
    // Creates the directory beside the file besides; false after reporting.
    bool Create(const std::string& besides);
    // A path inside the directory, removed with it (slot 0 to 2).
    std::string File(int slot, const std::string& name);
    // Moves the finished pair into place, the .MID first; false after reporting.
    static bool Publish(const std::string& tmpMif, const std::string& tmpMid,
                        const std::string& mif, const std::string& mid);

  private:
    std::string m_Path;
};

// The last part of a path.
std::string BaseName(const std::string& path);

// --- settings_file.cpp: the settings file a copy writes ---------------------

// A value a settings file holds unchanged: one line, no surrounding blanks,
// within the settings lookup's length.
bool Storable(const std::string& value);
// Writes the [Coordinate System] and [Character Set] sections (each only when
// given); false after reporting.
bool WriteSettings(const std::string& path, const std::string& clause, const char* charset);

// --- coordsys.cpp: the CoordSys clause text ---------------------------------

// The writer's clause when the header names none: longitude/latitude.
extern const char kDefaultClause[];
// The clause without its Bounds part (which the writer supplies), on one line.
std::string WithoutBounds(const std::string& clause);
// True when the clause names Bounds.
bool NamesBounds(const std::string& clause);
// True when two clauses name the same system, regardless of case,
// punctuation and number spelling.
bool SameSystem(const std::string& a, const std::string& b);

// --- handover.cpp: from the reader to the writer ----------------------------

// A name for a host interface error code ("read-only", "no style", ...).
const char* CodeName(TFgnFmtErr code);
// Hands one entity of the reader to the writer through its add operation.
TFgnFmtErr CopyEntity(CFgnWriter& writer, const CFgnEntity& entity);
// Declares on out a column of the same kind, shape, key and index flags.
TFgnFmtErr AddColumn(CFgnTbl* out, const CFgnTblClmn* column);
// Sets one field of the writer's open row from a value of the reader's row;
// a Float goes into its Decimal column as read when asRead is given.
TFgnFmtErr SetField(CFgnTbl* out, const Field& field, const double* asRead);
// ASCII lower case.
std::string Lower(std::string s);

} // namespace legacy
} // namespace mifkit

#endif

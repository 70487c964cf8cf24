// Internal header of mifkit: the pieces its commands share.
//
// mifkit uses the library only as a host would: through the public headers
// and the shared library. Nothing here reaches into the library's internals.
#ifndef MIFKIT_MIFKIT_H
#define MIFKIT_MIFKIT_H

#include <mifdriver/mifdriver.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace mifkit {

// Exit statuses of every command.
enum Status {
    kSuccess = 0,
    kFailure = 1, // a file is malformed, missing or cannot be read or written
    kUsage = 2,   // the command line is wrong
};

// Error reporting: "mifkit: " + the message, on stderr.
void Error(const std::string& message);
// "mifkit: PATH: message".
void FileError(const std::string& path, const std::string& message);
// A usage error with the hint to --help; returns kUsage.
int UsageError(const std::string& message);

// --- command line -------------------------------------------------------

// Options and operands of the commands, as the command line gave them.
struct InfoOptions {
    std::vector<std::string> operands; // FILE.mif [FILE.mid]
    bool quiet = false;
};

struct DumpOptions {
    std::vector<std::string> operands; // FILE.mif [FILE.mid]
    bool json = false;
    std::string settings; // empty: none given
    bool quiet = false;
};

struct CopyOptions {
    std::string in;       // IN.mif
    std::string out;      // OUT.mif
    std::string settings; // empty: the copy writes its own
    bool quiet = false;
};

// The run of a command, made when its options are declared, called after the
// command line parsed: it checks the operands and returns the exit status.
using Runner = std::function<int()>;

// Declares one command's options and operands on its subcommand and returns
// its run. A command is one entry in the table of main.cpp plus one of these.
using CommandDefinition = Runner (*)(CLI::App& command);

Runner DefineInfo(CLI::App& command);
Runner DefineDump(CLI::App& command);
Runner DefineCopy(CLI::App& command);
Runner DefineRender(CLI::App& command);
Runner DefineConvert(CLI::App& command);

// Shared declarations: the operands (listed in the usage line, not as an
// option), --settings FILE, and -q/--quiet.
void AddOperands(CLI::App& command, std::vector<std::string>& operands);
void AddSettings(CLI::App& command, std::string& settings, const std::string& help);
void AddQuiet(CLI::App& command, bool& quiet);
// The usage errors of a command's operands and options; kSuccess when there are none.
int CheckOperands(const char* command, const std::vector<std::string>& operands, size_t min,
                  size_t max, const char* missing);
int CheckSettings(const CLI::App& command, const std::string& settings);

// --- the commands ---------------------------------------------------------

int RunInfo(const InfoOptions& options);
int RunDump(const DumpOptions& options);
int RunCopy(const CopyOptions& options);

// The text below the options in each command's --help.
extern const char kInfoHelp[];
extern const char kDumpHelp[];
extern const char kCopyHelp[];
extern const char kRenderHelp[];
extern const char kConvertHelp[];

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
class Progress;
Walk WalkObjects(MIFReader& reader, const std::function<bool(const CFgnEntity&, long)>& visit,
                 Progress* progress = nullptr);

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

// --- progress ----------------------------------------------------------------

// A progress line on stderr for a long read: the percent of the input read,
// the objects so far, the rate and the time left. Shown only when stderr is a
// terminal, the input is larger than a few megabytes and not quiet; redrawn a
// few times a second and erased by Done.
class Progress {
  public:
    Progress(const std::string& what, const std::string& input, bool quiet);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // objects read so far, bytes of the input the parse has reached.
    void Update(long objects, long long bytes);
    // A line naming a later stage ("saving").
    void Note(const char* stage);
    void Done();

  private:
    std::string m_What;
    long long m_llTotal = 0;
    bool m_bShow = false;
    bool m_bDrawn = false;
    double m_dStart = 0;
    double m_dLast = 0;
};

} // namespace mifkit

#endif

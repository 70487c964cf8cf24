// Tolerant reading in the parser: every form it accepts, with its warning,
// refused exactly as before in the contract's reading; the messages of
// failed parses; resynchronising after a broken object.
#include "corpus.h"
#include "parser/parser.h"
#include "record_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Filled by parse. forms and warnings grow together, one entry per warning callback, so index i of
// each refers to the same warning.
struct parse_result {
    std::string dump; // the header and each object, one line each, then "error code@offset:line"
    // The form code of each warning, in the order the warnings were raised.
    std::vector<int> forms;
    std::vector<std::string> warnings; // "line:column text"
    std::string message;               // "line:column text" of the error, "" for none
};

// Warning callback installed on the source by parse. sink is the parse_result given as warn_sink.
// The unnamed long argument is not recorded.
void collect(void* sink, int form, long, long line, long column, const char* text) {
    auto* r = static_cast<parse_result*>(sink);
    r->forms.push_back(form);
    // Stored as "line:column text", the shape that the expected warning strings use.
    r->warnings.push_back(std::to_string(line) + ":" + std::to_string(column) + " " + text);
}

// Reads text as the reader would: the header, then every object, each run
// after a failure resynchronised when resync is set.
parse_result parse(const std::string& text, int tolerant, int comma = 0, bool resync = false,
                   int half = MIF_WINDOW_HALF) {
    // Lexer state is reset and the window half set before the source is opened, so each call
    // starts fresh. The half is put back to MIF_WINDOW_HALF at the end, so a small half chosen by
    // one case does not carry into the next.
    mif_lex_init();
    mif_lex_set_window_half(half);
    parse_result r;
    mif_src_t* src = open_text(text);
    // Tolerance, callback and sink are set before the header is read, so header forms such as
    // LargeInt or a byte order mark also reach collect.
    src->tolerant = tolerant;
    src->warn = collect;
    src->warn_sink = &r;
    mif_hdr_t* hdr = mif_read_header(src);
    // A refused header shows up here as a first line of "null", which
    // ColumnLinesReadAsTheContractWheneverItReadsThem checks.
    r.dump = dump_header(hdr) + "\n";
    // The decimal-comma setting is set only once a header was read, so it affects the data
    // section. With no header, the loop below does not run at all.
    if (hdr != nullptr) src->decimal_comma = comma;
    // The cap of 1000 calls keeps the loop finite even when runs keep failing and being
    // resynchronised.
    for (int n = 0; hdr != nullptr && n < 1000; n++) {
        mif_obj_t* obj = mif_next_object(src);
        // Only a failure, meaning a nonzero error code, is skipped; a NULL with code 0 is the end
        // of the data and reaches the break below. The dump records the broken object's starting
        // line and its message. The lexer then moves on to a line starting with one of the object
        // keywords for this tolerance.
        if (obj == nullptr && resync && mif_src_error(src).code != 0) {
            long line = 0, column = 0;
            const char* why = mif_src_error_message(src, &line, &column);
            r.dump += "skip " + std::to_string(src->obj_line) + ": " + (why ? why : "") + "\n";
            mif_lex_resync(src, mif_object_keywords(tolerant));
            continue;
        }
        if (obj == nullptr) break;
        r.dump += dump_object(obj) + "\n";
        mif_free_object(obj);
    }
    // The final error triple is always appended. After a resynchronised run reaches the end it
    // reads "0@0:0", as the Resync cases expect.
    r.dump += "error " + dump_error(src);
    long line = 0, column = 0;
    // message stays empty when the source gives no error message.
    if (const char* why = mif_src_error_message(src, &line, &column))
        r.message = std::to_string(line) + ":" + std::to_string(column) + " " + why;
    mif_free_header(hdr);
    mif_close(src);
    mif_lex_set_window_half(MIF_WINDOW_HALF);
    return r;
}

// One accepted form. text is a whole file, forms is the exact list of form codes that must be
// warned, and strict must end the strict dump.
struct form_case {
    const char* name;
    const char* text;
    const char* tolerant; // a part of the tolerant dump
    std::vector<int> forms;
    const char* strict; // the contract's error, "code@offset:line"
};

// One fixture per form tolerant reading accepts: read with its warning (once)
// when tolerant, refused with the error the contract's reading always gave.
TEST(TolerantForms, EachIsReadWithOneWarningAndRefusedAsBeforeInTheContractsReading) {
    // In the CoordSys cases, the strict projection array shows the decimals cut toward zero, so
    // 1.5, -2.25 and 3.75 show as 1, -2 and 3, while projnumbers keeps them as written. In the
    // UTF-8 byte order mark case, tolerant reading drops the mark with no warning, so forms is
    // empty, while strict reading still fails at offset 0.
    const form_case cases[] = {
        {"LargeInt",
         "Version 900\nColumns 2\n  Big LargeInt\n  N Integer\nData\n",
         "columns=2 Big:8/0/0 N:2/0/0\nerror 0@0:0",
         {MIF_FORM_LARGEINT},
         "1@28:3"},
        {"Time in lower case",
         "Version 900\nColumns 1\n  T time\nData\n",
         "columns=1 T:9/0/0",
         {MIF_FORM_TIME},
         "1@26:3"},
        {"DateTime in upper case",
         "Version 900\nColumns 2\n  D DATETIME\n  E Date\nData\n",
         "columns=2 D:10/0/0 E:6/0/0",
         {MIF_FORM_DATETIME},
         "1@37:4"},
        {"Multipoint with its Symbol",
         "Data\nMultipoint 3\n1 2\n3 4 5 6\n    Symbol (35,255,12)\n",
         "multipoint [(1 2) (3 4) (5 6)] symbol1(35 255 12 null 0 0 null)\nerror 0@0:0",
         {MIF_FORM_MULTIPOINT},
         "1@5:2"},
        {"Collection with its parts' clauses",
         "Data\nCollection 3\n  Region 1\n    3\n0 0\n1 0\n0 1\n    Pen (1,2,0)\n    Brush "
         "(2,255,0)\n"
         "  Pline 2\n0 0\n5 5\n    Pen (2,2,255)\n  Multipoint 1\n7 7\n    Symbol (34,0,9)\n"
         "Point 9 9\n",
         "collection 3 {region 1 [(0 0) (1 0) (0 1)] pen(1 2 0) brush0(2 255 0); pline 1 [(0 0) "
         "(5 5)] pen(2 2 255); multipoint [(7 7)] symbol1(34 0 9 null 0 0 null)}\npoint (9 9)\n",
         {MIF_FORM_COLLECTION, MIF_FORM_MULTIPOINT},
         "1@5:2"},
        {"custom datum 999 with decimal shifts",
         "CoordSys Earth Projection 3, 999, 0, 1.5, -2.25, 3.75, \"m\", 150, -38, -36, -43, "
         "2500000, 4500000 Bounds (0, 0) (10, 10)\nData\n",
         "projection=[3 999 0 1 -2 3] units=null bounds=(0 0)(10 10) projnumbers=[3 999 0 1.5 "
         "-2.25 3.75] projunits=\"m\" projparams=[150 -38 -36 -43 2500000 4500000]",
         {MIF_FORM_PROJ_DECIMALS},
         "1@38:1"},
        {"custom datum 9999",
         "CoordSys Earth Projection 1, 9999, 3, 0.1, -0.2, 0.3, 1.25, 2.5, -3.75, 4.5, 0\nData\n",
         "projnumbers=[1 9999 3 0.1 -0.2 0.3 1.25 2.5 -3.75 4.5 0]",
         {MIF_FORM_PROJ_DECIMALS},
         "1@39:1"},
        {"NonEarth without Bounds",
         "CoordSys NonEarth Units \"m\"\nData\nPoint 5 -1\n",
         "coordsys=nonearth projection=null units=\"m\" transform=null",
         {MIF_FORM_NONEARTH_NOBOUNDS},
         "1@28:2"},
        {"a blank between a sign and its number",
         "CoordSys NonEarth Units \"m\" Bounds (-113967455.417, - 106367759.649) (1, 2)\nData\n"
         "Point - 1 + 2.5\n",
         "bounds=(-113967455.417 -106367759.649)(1 2)",
         {MIF_FORM_SIGN_BLANK},
         "1@52:1"},
        {"a byte order mark, Charset WindowsLatin1",
         "\xEF\xBB\xBFVersion 300\nCharset \"WindowsLatin1\"\nData\nPoint 1 2\n",
         "charset=\"WindowsLatin1\"",
         {MIF_FORM_BOM},
         "1@0:1"},
        {"a byte order mark, Charset UTF-8 (dropped without a word)",
         "\xEF\xBB\xBFVersion 300\nCharset \"UTF-8\"\nData\nPoint 1 2\n",
         "point (1 2)\nerror 0@0:0",
         {},
         "1@0:1"},
        {"column names of several words",
         "Columns 2\n  \xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2 "
         "\xD0\xBD\xD0\xBE\xD0\xBC\xD0\xB5\xD1\x80"
         " Char(100)\n  Plot  area (m2)  Decimal (10, 2)\nData\n",
         "columns=2 "
         "\xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2_\xD0\xBD\xD0\xBE\xD0\xBC\xD0\xB5\xD1\x80:1/"
         "100/0 Plot_area_(m2):4/10/2",
         {MIF_FORM_COLNAME_WORDS},
         "1@23:2"},
        {"a column line without a type",
         "Columns 3\n  A Integer\n  B\n  C Char(5)\nData\n",
         "columns=3 A:2/0/0 B:1/254/0 C:1/5/0",
         {MIF_FORM_COLNAME_UNTYPED},
         "1@28:4"},
        {"Affine Units in an Earth clause",
         "CoordSys Earth Projection 1, 104 Affine Units \"m\", 1, 0.5, 0, 0, 1, 100 Bounds (0, 0) "
         "(1, 1)\nData\n",
         "projection=[1 104] units=null bounds=(0 0)(1 1) projnumbers=[1 104] affine=\"m\"[1 0.5 0 "
         "0 1 100]",
         {MIF_FORM_AFFINE},
         "1@33:1"},
        {"Affine Units in a NonEarth clause",
         "CoordSys NonEarth Affine Units \"m\", 2, 0, 0, 0, 2, 0 Units \"m\" Bounds (0, 0) (1, "
         "1)\nData\n",
         "units=\"m\" bounds=(0 0)(1 1) affine=\"m\"[2 0 0 0 2 0]",
         {MIF_FORM_AFFINE},
         "1@18:1"},
        {"real numbers in Transform",
         "Transform 1.5, 0, -2.25, 1e3\nData\n",
         "transform=[1 0 -2 1][1.5 0 -2.25 1e3]",
         {MIF_FORM_TRANSFORM_REALS},
         "1@11:1"},
    };
    // Each case is read twice. The tolerant dump must contain the expected fragment and a clean
    // "error 0@0:0" line, and exactly the listed forms must have warned. The strict dump must end
    // with the contract's error, and no callback may have fired.
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.name);
        parse_result tolerant = parse(c.text, 1);
        EXPECT_NE(tolerant.dump.find(c.tolerant), std::string::npos) << tolerant.dump;
        EXPECT_NE(tolerant.dump.find("\nerror 0@0:0"), std::string::npos) << tolerant.dump;
        EXPECT_EQ(tolerant.forms, c.forms);
        parse_result strict = parse(c.text, 0);
        const std::string end = "error " + std::string(c.strict);
        // Comparing only the tail leaves whatever the strict dump held before its error out of the
        // check.
        EXPECT_EQ(strict.dump.substr(strict.dump.size() - end.size()), end) << strict.dump;
        EXPECT_TRUE(strict.forms.empty());
    }
}

TEST(TolerantForms, WarningsNameWhatWasReadAndWhere) {
    const struct {
        const char* text;
        const char* warning;
    } cases[] = {
        {"Version 900\nColumns 1\n  Big LargeInt\nData\n",
         "3:7 read column `Big` of type LargeInt, a type of Version 900 files; hosts see a "
         "Decimal(20,0) number"},
        {"Columns 2\n  A Integer\n  B\nData\n",
         "3:3 read the column line `B`, which has no type, as `B` Char(254)"},
        {"Columns 1\n  Birth  date of record Date\nData\n",
         "2:3 read the column name of several words `Birth  date of record` as "
         "`Birth_date_of_record`"},
        {"Data\n\nCollection 1\n Point 1 2\n",
         "3:1 read a Collection object; hosts see its regions (or else its lines, or else its "
         "points) as one object"},
        {"CoordSys NonEarth Units \"m\"\nColumns 1\n A Char(1)\nData\n",
         "1:25 read CoordSys NonEarth without Bounds; the extents come from the data"},
        {"Data\nLine 1 - 2 3 4\n",
         "2:8 read `- 2` as the number -2 (a blank between a sign and its number)"},
        {"\xEF\xBB\xBF"
         "Charset \"WindowsCyrillic\"\nData\n",
         "1:1 dropped a UTF-8 byte order mark at the start of the .MIF, whose Charset is "
         "\"WindowsCyrillic\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        parse_result r = parse(c.text, 1);
        // ASSERT stops this case before warnings[0] is read when no warning came.
        ASSERT_EQ(r.warnings.size(), 1u) << r.dump;
        EXPECT_EQ(r.warnings[0], c.warning);
    }
}

// Which lines are names of several words, and which are read as the contract reads them.
TEST(TolerantForms, ColumnLinesReadAsTheContractWheneverItReadsThem) {
    // Each row is read strictly and tolerantly. A type word used as a name, as in "Date Date",
    // reads the same both ways. Names of several words and untyped lines read only tolerantly,
    // with untyped B becoming Char(254). A misspelt type such as "Integr" is refused by both.
    const struct {
        const char* columns;
        const char* tolerant; // the columns of the header dump
        const char* strict;   // likewise, "" when the contract refuses them
    } cases[] = {
        {"Columns 2\n  A Integer B Char(10)\n", "columns=2 A:2/0/0 B:1/10/0",
         "columns=2 A:2/0/0 B:1/10/0"},
        {"Columns 2\n  A\n Integer\n  B Decimal (10,\n 2)\n", "columns=2 A:2/0/0 B:4/10/2",
         "columns=2 A:2/0/0 B:4/10/2"},
        {"Columns 2\n  X Char(5) Date\n Integer\n", "columns=2 X:1/5/0 Date:2/0/0",
         "columns=2 X:1/5/0 Date:2/0/0"},
        {"Columns 1\n  Date Date\n", "columns=1 Date:6/0/0", "columns=1 Date:6/0/0"},
        {"Columns 1\n  Birth date Date\n", "columns=1 Birth_date:6/0/0", ""},
        {"Columns 1\n  Birth date of record Date\n", "columns=1 Birth_date_of_record:6/0/0", ""},
        {"Columns 1\n  Date of birth Date\n", "columns=1 Date_of_birth:6/0/0", ""},
        {"Columns 2\n  Name\n  Code Integer\n", "columns=2 Name:1/254/0 Code:2/0/0", ""},
        {"Columns 1\n  A Integr\n", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        const std::string text = std::string(c.columns) + "Data\n";
        for (int tolerant = 0; tolerant <= 1; tolerant++) {
            parse_result r = parse(text, tolerant);
            const char* expected = tolerant ? c.tolerant : c.strict;
            // An empty expectation means the header was refused. The newline added to the other
            // expectations anchors the match at the end of the columns line, so a prefix of a
            // longer column list does not match.
            if (*expected == 0)
                EXPECT_EQ(r.dump.substr(0, 5), "null\n");
            else
                EXPECT_NE(r.dump.find(std::string(expected) + "\n"), std::string::npos) << r.dump;
        }
    }
}

// Every corpus file the contract reads reads the same way in tolerant
// reading, without a warning, at every window size.
TEST(TolerantForms, FilesOfTheContractReadExactlyAsInTheContract) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    int read = 0;
    for (const std::string& name : corpus::Files(".mif")) {
        const std::string path = corpus::Path(name);
        // The file is read in binary so that byte order marks and line endings reach the parser
        // unchanged.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Each file runs at the default window half and at 17, and the strict and tolerant dumps
        // must agree at both.
        for (int half : {MIF_WINDOW_HALF, 17}) {
            SCOPED_TRACE(path + " " + std::to_string(half));
            parse_result strict = parse(text.str(), 0, 0, false, half);
            // Only files that the strict reading accepts are compared; the others are passed over,
            // not failed.
            if (strict.dump.find("\nerror 0@0:0") == std::string::npos) continue;
            parse_result tolerant = parse(text.str(), 1, 0, false, half);
            // Tolerant reading keeps the CoordSys numbers as written besides.
            std::string dump = std::regex_replace(
                tolerant.dump,
                std::regex(" projnumbers=\\[[^\\]]*\\]| projunits=\"[^\"]*\"| "
                           "projparams=\\[[^\\]]*\\]|(transform=\\[[^\\]]*\\])\\[[^\\]]*\\]"),
                "$1");
            EXPECT_EQ(dump, strict.dump);
            EXPECT_TRUE(tolerant.warnings.empty());
            read++;
        }
    }
    // At least 20 accepted file-and-window runs must have been compared, so a corpus of mostly
    // refused files cannot pass this test with little checked.
    EXPECT_GE(read, 20);
}

struct message_case {
    int tolerant;
    const char* text;
    const char* message; // "line:column text"
};

// Each failed parse says what it found and what was expected, and where.
TEST(ParseMessages, NameWhatWasFoundAndExpectedAtTheFault) {
    // The messages change with the reading. The list of expected types gains LargeInt, Time and
    // DateTime when tolerant, and strict messages name what tolerant reading would accept. With
    // decimal commas, "Point 34,7403083 31,9776167" fails strictly at 2:18, the second number, but
    // tolerantly at 2:9, the first comma.
    const message_case cases[] = {
        {0, "Columns 2\n  A Integr\n  B Char(3)\nData\n",
         "2:5 column `A`: `Integr` is not a column type (expected Char(n), Integer, SmallInt, "
         "Float, Decimal(w,d), Date or Logical)"},
        {1, "Columns 2\n  A Integr\n  B Char(3)\nData\n",
         "2:5 column `A`: `Integr` is not a column type (expected Char(n), Integer, SmallInt, "
         "Float, Decimal(w,d), Date, Logical, LargeInt, Time or DateTime)"},
        // The caret is at the column's own line, after its name, not at the next name.
        {0, "Columns 2\n  A\n  B Char(3)\nData\n",
         "2:4 column `A` has no type (expected Char(n), Integer, SmallInt, Float, Decimal(w,d), "
         "Date or Logical)"},
        {0, "Columns 3\n A Integer\n B Char(3)\nData\nPoint 1 2\n",
         "4:1 Columns: 3 announced, 2 found before `Data`"},
        {1, "Columns 3\n A Integer\n B Char(3)\nData\nPoint 1 2\n",
         "4:1 Columns: 3 announced, 2 found before `Data`"},
        {0, "Columns 1\n A Integer\n B Char(3)\nData\n",
         "3:2 Columns: 1 announced, but `B` follows the last of them (expected Version, Charset, "
         "Delimiter, Unique, Index, CoordSys, Transform, Columns or Data)"},
        {0, "Version abc\nData\n", "1:9 Version: found `abc`, expected a whole number"},
        {0, "Version 300\nCharset \"Neutral\"\n", "3:1 the file ends in the header, before `Data`"},
        {0, "junk\nData\n",
         "1:1 `junk` is not a header statement (expected Version, Charset, Delimiter, Unique, "
         "Index, CoordSys, Transform, Columns or Data)"},
        {0, "Version 900\nColumns 1\n  D DateTime\nData\n",
         "3:5 column `D`: `DateTime` is not a column type (expected Char(n), Integer, SmallInt, "
         "Float, Decimal(w,d), Date or Logical); `DateTime` is a column type of later versions, "
         "which tolerant reading reads"},
        {0, "Transform 1.5, 0, 0, 0\nData\n",
         "1:11 Transform: `1.5` is not a whole number; tolerant reading reads decimals here"},
        {0, "CoordSys NonEarth Units \"m\"\nData\n",
         "2:1 CoordSys NonEarth: found `Data`, expected Bounds; tolerant reading reads NonEarth "
         "without Bounds"},
        {0, "CoordSys Orbit\nData\n", "1:10 CoordSys: found `Orbit`, expected Earth or NonEarth"},
        {0, "Data\nPline 3\n0 0\n1 1\n    Pen (1,2,0)\n",
         "5:5 Pline: 3 points announced, 2 found before `Pen`"},
        {0, "Data\nPline Multiple 2\n2\n0 0 1 1\n3\n0 0 1 1\n",
         "7:1 Pline: section 2: 3 points announced, 2 found before the end of the file"},
        {0, "Data\nRegion 2\n 3\n 0 0 1 1 1 0\nRegion 1\n 3 0 0 1 1 1 0\n",
         "5:1 Region: 2 polygons announced, 1 found before `Region`"},
        {0, "Data\nRegion 1\n 3\n 0 0 1 1 1 0 2 2\n",
         "4:14 Region: more numbers than announced: found `2` after the last point (expected "
         "Brush, Center, Pen or the next object)"},
        {0, "Data\nLine 1 2 x 4\n", "2:10 Line: found `x`, expected a number"},
        {0, "Data\nPoint 1 2\n  Symbol (35, red, 12)\n",
         "3:15 Point Symbol: found `red`, expected a whole number"},
        {0, "Data\nPoint 1 2\nSimbol (35,0,12)\n",
         "3:1 Point: found `Simbol`, expected Symbol or the next object"},
        {0, "Data\nMultipoint 2\n1 2 3 4\n",
         "2:1 `Multipoint` is not an object (expected Arc, Ellipse, Line, None, Point, Pline, "
         "RoundRect, Rect, Region or Text); tolerant reading reads Multipoint and Collection "
         "objects"},
        {1, "Data\nCollection 3\n Pline 2 0 0 1 1\n Multipoint 1 2 2\nText \"a\" 0 0 1 1\n",
         "5:1 Collection: 3 parts announced, 2 found before `Text` (a part is a Point, Line, "
         "Pline, Region or Multipoint)"},
        {1, "Data\nMultipoint 3\n1 2\n3 4\n    Symbol (35,255,12)\n",
         "5:5 Multipoint: 3 points announced, 2 found before `Symbol`"},
        // Decimal commas: the contract keeps the point read up to the comma and
        // says why the rest does not fit; tolerant reading refuses the point.
        {0, "Data\nPoint 34,7403083 31,9776167\n",
         "2:18 Point: found `31,9776167`, expected Symbol or the next object; the numbers look "
         "like decimal commas (`34,7403083`), which the reader's decimal-comma setting reads "
         "(mifkit: --decimal-comma)"},
        {1, "Data\nPoint 34,7403083 31,9776167\n",
         "2:9 Point: the numbers look like decimal commas (`34,7403083`), which the reader's "
         "decimal-comma setting reads (mifkit: --decimal-comma)"},
        {1, "Data\nPline 2\n34,74 31,97\n35,1 32,2\n",
         "3:3 Pline: the numbers look like decimal commas (`34,74`), which the reader's "
         "decimal-comma setting reads (mifkit: --decimal-comma)"},
        {0, "Data\nPline 2\n34,74 31,97\n35,1 32,2\n",
         "4:1 Pline: more numbers than announced: found `35,1` after the last point (expected "
         "Pen, Smooth or the next object); the numbers look like decimal commas (`34,74`), which "
         "the reader's decimal-comma setting reads (mifkit: --decimal-comma)"},
        {0, "Version 900\nColumns 2\n  D DateTime\n  E Char(1)\nData\n",
         "3:5 column `D`: `DateTime` is not a column type (expected Char(n), Integer, SmallInt, "
         "Float, Decimal(w,d), Date or Logical); `DateTime` is a column type of later versions, "
         "which tolerant reading reads"},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.text);
        // The message is compared whole, and the dump is printed alongside to help place a
        // mismatch.
        parse_result r = parse(c.text, c.tolerant);
        EXPECT_EQ(r.message, c.message) << r.dump;
    }
}

// The result codes and triples stay the contract's: only the words are new.
TEST(ParseMessages, LeaveTheErrorTripleAsItWas) {
    parse_result r = parse("Columns 2\n  A\n  B Char(3)\nData\n", 0);
    EXPECT_EQ(r.dump, "null\nerror 1@16:3"); // after the next column's name, as always
}

// The data is read strictly, with decimal_comma set, and compared with the same data written with
// points. This shows the setting alone accepts the commas, while "1, 2, 3, 4" with blanks after
// the commas still reads as four numbers.
TEST(DecimalComma, TheSettingReadsACommaBetweenDigitsAsThePoint) {
    parse_result r =
        parse("Data\nPoint 34,7403083 31,9776167\n    Symbol (35,0,12)\nPline 2\n1,5 2,25\n3 4\n"
              "    Pen (1,2,0)\nLine 1, 2, 3, 4\n",
              0, 1);
    // As the same numbers written with points; a comma between numbers stays one.
    parse_result points =
        parse("Data\nPoint 34.7403083 31.9776167\n    Symbol (35,0,12)\nPline 2\n1.5 2.25\n3 4\n"
              "    Pen (1,2,0)\nLine 1, 2, 3, 4\n",
              0);
    EXPECT_EQ(r.dump, points.dump);
    EXPECT_NE(r.dump.find("pline 1 [(1.5 2.25) (3 4)] pen(1 2 0)\nline (1 2)(3 4)\nerror 0@0:0"),
              std::string::npos);
    // Only one warning is raised for the whole run, though four numbers use commas. It names the
    // first one, at 2:7.
    ASSERT_EQ(r.forms, std::vector<int>{MIF_FORM_DECIMAL_COMMA});
    EXPECT_EQ(r.warnings[0],
              "2:7 read `34,7403083` as the number 34.7403083 (the decimal-comma setting)");
}

// Collections are read tolerantly at the default window half and at 16. The announced count ends
// the part list, so a Region or None after the last part's clauses is read as its own object
// rather than as a part.
TEST(Collections, TheirCountDecidesWhereTheyEnd) {
    const struct {
        const char* data;
        const char* dump;
    } cases[] = {
        {"Collection 0\nPoint 1 1\n", "collection 0 {}\npoint (1 1)"},
        // The last part's clauses end at the next object, which is no part.
        {"Collection 1\n Region 1 3 0 0 1 1 1 0\n Pen (1,2,0)\nRegion 1 3 5 5 6 6 6 5\n",
         "collection 1 {region 1 [(0 0) (1 1) (1 0)] pen(1 2 0)}\nregion 1 [(5 5) (6 6) (6 5)]"},
        {"Collection 2\n Line 0 0 1 1\n Point 3 3\n Symbol (35,0,12)\n",
         "collection 2 {line (0 0)(1 1); point (3 3) symbol1(35 0 12 null 0 0 null)}"},
        {"COLLECTION 1\n MULTIPOINT 1\n 1 1\nNone\n", "collection 1 {multipoint [(1 1)]}\nnone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        for (int half : {MIF_WINDOW_HALF, 16}) {
            parse_result r = parse(std::string("Data\n") + c.data, 1, 0, false, half);
            // Skipping past the first newline drops the header line of the dump.
            EXPECT_EQ(r.dump.substr(r.dump.find('\n') + 1), std::string(c.dump) + "\nerror 0@0:0");
        }
    }
}

// After a broken object the next run starts at the next line that begins
// with an object keyword; the broken object's own line is never taken again.
TEST(Resync, GoesOnAtTheNextLineThatStartsAnObject) {
    const struct {
        int tolerant;
        const char* data;
        const char* dump;
    } cases[] = {
        {0, "Point 1 1\nPline 3\n0 0\n1 1\n    Pen (1,2,0)\nPoint 3 3\n",
         "point (1 1)\nskip 3: Pline: 3 points announced, 2 found before `Pen`\npoint (3 3)"},
        // Failing at a keyword that begins a line: that line is the next object.
        {0, "Region 2\n 3\n 0 0 1 1 1 0\nRegion 1\n 3 0 0 1 1 1 0\n",
         "skip 2: Region: 2 polygons announced, 1 found before `Region`\nregion 1 [(0 0) (1 1) (1 "
         "0)]"},
        // A keyword inside a line is no start; nor is a longer word.
        {0, "Line 1 x Point 2 2\nPointless 1\nPoint 5 5\n",
         "skip 2: Line: found `x`, expected a number\npoint (5 5)"},
        // An unknown object keyword is skipped with its line.
        {0, "Multipoint 1\n1 1\nPoint 2 2\n",
         "skip 2: `Multipoint` is not an object (expected Arc, Ellipse, Line, None, Point, Pline, "
         "RoundRect, Rect, Region or Text); tolerant reading reads Multipoint and Collection "
         "objects\npoint (2 2)"},
        // Broken at the end: nothing follows.
        {1, "Point 1 1\nMultipoint 3\n1 1\n",
         "point (1 1)\nskip 3: Multipoint: 3 points announced, "
         "1 found before the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        for (int half : {MIF_WINDOW_HALF, 16}) {
            // Both window halves must give the same body, so resynchronising does not depend on
            // where the window boundaries fall.
            parse_result r = parse(std::string("Data\n") + c.data, c.tolerant, 0, true, half);
            std::string body = r.dump.substr(r.dump.find('\n') + 1);
            EXPECT_EQ(body, std::string(c.dump) + "\nerror 0@0:0");
        }
    }
}

} // namespace

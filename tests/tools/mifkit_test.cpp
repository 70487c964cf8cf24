// mifkit as a user runs it: the program is started with its arguments, and
// its exit status, standard output and standard error are checked. The round
// trip copies each readable pair and compares the dumps of source and copy,
// after turning the source's dump into what the writer is defined to keep.
#include "corpus.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using namespace tool_run;

// The binary under test; each test runs it as a separate process through the Mifkit helper and
// checks only its exit status, stdout and stderr as captured in Result.
const std::string kMifkit = MIFKIT_PATH;
// The example pair lives in the source tree, with its .mid beside it under the same stem, which
// the onto-itself test copies by swapping the extension.
const std::string kExample = std::string(MIFDRIVER_SOURCE_DIR) + "/examples/example.mif";

// --- the command line ------------------------------------------------------------

TEST(MifkitCommandLine, UsageAndInformation) {
    // Exit status 2 marks a command-line misuse and 0 a help or version request. The expected
    // texts are matched as substrings, so each entry pins only the part of the message that
    // matters.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out; // expected in stdout ("" for nothing in particular)
        const char* err; // expected in stderr
    };
    // Each status-2 case names the offending word or operand count. The sub-command usage lines
    // appear only for "COMMAND --help" forms, never for errors.
    const Case cases[] = {
        {{}, 2, "", "Usage: mifkit COMMAND"},
        {{"--help"}, 0, "Usage: mifkit COMMAND", ""},
        {{"-h"}, 0, "Usage: mifkit COMMAND", ""},
        {{"--version"}, 0, "mifkit (mifdriver) ", ""},
        {{"info", "--help"}, 0, "Usage: mifkit info", ""},
        {{"dump", "--help"}, 0, "Usage: mifkit dump", ""},
        {{"copy", "--help"}, 0, "Usage: mifkit copy", ""},
        {{"frobnicate"}, 2, "", "mifkit: unknown command 'frobnicate'"},
        {{"--frobnicate"}, 2, "", "mifkit: unknown option '--frobnicate'"},
        {{"info"}, 2, "", "mifkit: info: missing FILE.mif"},
        {{"info", "a.mif", "a.mid", "b.mif"}, 2, "", "too many operands"},
        {{"info", "--json", "a.mif"}, 2, "", "unknown option '--json'"},
        {{"dump", "--bogus", "a.mif"}, 2, "", "unknown option '--bogus'"},
        {{"dump"}, 2, "", "missing FILE.mif"},
        {{"copy", "a.mif"}, 2, "", "needs IN.mif and OUT.mif"},
        {{"copy", "a.mif", "b.mif", "c.mif"}, 2, "", "too many operands"},
        {{"copy", "a.mif", "b.mif", "--settings"}, 2, "", "'--settings' needs a file name"},
        {{"copy", "--settings=", "a.mif", "b.mif"}, 2, "", "'--settings' needs a file name"},
    };
    for (const Case& c : cases) {
        // The trace line ends with a trailing space, for example "mifkit info a.mif ", which is
        // only shown when an expectation fails.
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE("mifkit " + line);
        Result r = Mifkit(c.args);
        EXPECT_EQ(r.status, c.status) << Trace(r);
        EXPECT_TRUE(Contains(r.out, c.out)) << Trace(r);
        EXPECT_TRUE(Contains(r.err, c.err)) << Trace(r);
        // Every usage error must also point to --help. A bare "mifkit" is exempt because it prints
        // the usage itself on stderr, as the first case requires.
        if (c.status == 2) {
            EXPECT_TRUE(Contains(r.err, "Try 'mifkit --help'") || c.args.empty());
        }
    }
    // The version comes from the build's one version number.
    EXPECT_EQ(Mifkit({"--version"}).out,
              std::string("mifkit (mifdriver) ") + MIFDRIVER_VERSION + "\n");
}

// Input errors exit with 1 rather than 2 and prefix the message with "mifkit: NAME:", where NAME
// is the path as the user typed it, relative to the scratch directory.
TEST(MifkitCommandLine, BadInputGivesAClearMessage) {
    Scratch dir;
    WriteFile(dir / "empty.mif", "");
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
    WriteFile(dir / "garbage.mif", garbage);
    // A directory with a .mif name exercises the "Is a directory" path, both as input and as a
    // named .MID or output.
    fs::create_directory(dir / "folder.mif");
    // points.mif has a MAPKEY column, so each object's key comes from its .MID row. With three
    // points and only two rows, the third object has no row to take a key from.
    WriteFile(dir / "points.mif", "Version 300\nColumns 1\n  MAPKEY Integer\nData\n"
                                  "Point 1 2\nPoint 3 4\nPoint 5 6\n");
    WriteFile(dir / "points.mid", "7\n8\n"); // a row short
    // Here MAPKEY is Logical and its one row is present, yet info must fail with the same "no
    // attribute row" message as for points.mif.
    WriteFile(dir / "logical.mif", "Version 300\nColumns 2\n  MAPKEY Logical\n  A Integer\nData\n"
                                   "Point 1 2\n");
    WriteFile(dir / "logical.mid", "T,1\n");
    // No nomid.mid exists beside this file. info reads it without attributes, but copy refuses it.
    WriteFile(dir / "nomid.mif", "Version 300\nColumns 1\n  A Integer\nData\nPoint 1 2\n");

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // A second operand to info names the .MID explicitly, so other.mid and folder.mif are reported
    // as that file's errors, not the .mif's.
    const Case cases[] = {
        {{"info", "missing.mif"}, 1, "mifkit: missing.mif: No such file or directory"},
        {{"dump", "folder.mif"}, 1, "mifkit: folder.mif: Is a directory"},
        {{"info", "empty.mif"}, 1, "mifkit: empty.mif: empty file, not a MIF file"},
        {{"copy", "empty.mif", "out.mif"}, 1, "mifkit: empty.mif: empty file"},
        {{"info", "garbage.mif"}, 1, "mifkit: garbage.mif:1:2: unrecognised text in the header\n"},
        {{"dump", "--json", "garbage.mif"}, 1, "mifkit: garbage.mif:1:2: unrecognised text"},
        {{"info", "points.mif", "other.mid"}, 1, "mifkit: other.mid: No such file or directory"},
        {{"info", "points.mif", "folder.mif"}, 1, "mifkit: folder.mif: Is a directory"},
        {{"info", "/dev/null"}, 1, "mifkit: /dev/null: not a regular file"},
        {{"info", "points.mif"}, 1, "1 object has no attribute row to take a key from"},
        {{"dump", "points.mif"}, 1, "1 object has no attribute row to take a key from"},
        {{"copy", "points.mif", "out.mif"}, 1, "1 object has no attribute row"},
        {{"info", "logical.mif"}, 1, "1 object has no attribute row to take a key from"},
        {{"copy", "nomid.mif", "out.mif"}, 1, "cannot copy without its .MID file nomid.mid"},
        {{"copy", "--settings", "none.ini", "points.mif", "out.mif"},
         1,
         "mifkit: none.ini: No such file or directory"},
        {{"copy", "nomid.mif", "folder.mif"}, 1, "mifkit: folder.mif: Is a directory"},
        {{"copy", "points.mif", "no/such/dir/out.mif"},
         1,
         "no/such/dir/: cannot create a file here"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE("mifkit " + line);
        // Running inside the scratch directory makes relative names such as out.mif and
        // no/such/dir/ resolve there, so the leftover check below sees every file a copy might
        // create.
        Result r = Mifkit(c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << Trace(r);
        EXPECT_TRUE(Contains(r.err, c.err)) << Trace(r);
    }
    // What could be read is printed before the error: two of the three points.
    Result dump = Mifkit({"dump", "points.mif"}, dir.path());
    // Objects are printed as they are read. The second point took its key "8" from the second .MID
    // row before the missing third row stopped the dump.
    EXPECT_TRUE(Contains(dump.out, "object 2 Pnt key=\"8\"")) << Trace(dump);
    EXPECT_FALSE(Contains(dump.out, "object 3")) << Trace(dump);
    // Under generated keys a short .MID leaves the last objects without a row.
    WriteFile(dir / "short.mif",
              "Version 300\nColumns 1\n  A Integer\nData\nPoint 1 2\nPoint 3 4\n");
    WriteFile(dir / "short.mid", "7\n");
    Result shortInfo = Mifkit({"info", "short.mif"}, dir.path());
    EXPECT_EQ(shortInfo.status, 0) << Trace(shortInfo);
    EXPECT_TRUE(Contains(shortInfo.out, "rows:      1 (1 object has no row)\n"))
        << Trace(shortInfo);
    Result shortDump = Mifkit({"dump", "short.mif"}, dir.path());
    // Object 2 has no row, so its text dump ends with "row none" after its point and default
    // symbol.
    EXPECT_TRUE(Contains(shortDump.out, "  point 3 4\n  symbol none\n  row none\n"))
        << Trace(shortDump);
    // A .MIF without its .MID is read without attributes when the .MID is not named.
    Result info = Mifkit({"info", "nomid.mif"}, dir.path());
    EXPECT_EQ(info.status, 0) << Trace(info);
    EXPECT_TRUE(Contains(info.err, "no .MID file nomid.mid")) << Trace(info);
    EXPECT_TRUE(Contains(info.out, "objects:   1\n")) << Trace(info);
    // No failed copy leaves anything behind.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("out.", 0) != 0 && name.rfind(".mifkit-", 0) != 0) << name;
    }
}

// A parse error names line and column, then shows the line with a caret under
// the column, cut around it to the terminal's width (COLUMNS when stderr is none).
TEST(MifkitCommandLine, ParseErrorsPointAtTheText) {
    Scratch dir;
    WriteFile(dir / "header.mif", "Version 300\nColumnz 1\n");
    WriteFile(dir / "data.mif", "Version 300\r\nData\r\nPoint 1 2\r\nPoint 3 4 5 @@\r\n");
    // "Point 1 2" is 9 characters and 300 spaces follow, so the '@' is at column 310 of a
    // 410-character line. The 60-column width forces that line to be cut.
    WriteFile(dir / "far.mif", "Version 300\nData\nPoint 1 2" + std::string(300, ' ') + "@" +
                                   std::string(100, 'y') + "\n");
    struct Case {
        const char* file;
        const char* err;
    };
    const Case cases[] = {
        {"header.mif", "mifkit: header.mif:2:1: unrecognised text in the header\n"
                       "     2 | Columnz 1\n"
                       "       | ^\n"},
        {"data.mif", "mifkit: data.mif:4:11: unrecognised text; 2 objects read before it\n"
                     "     4 | Point 3 4 5 @@\n"
                     "       |           ^\n"},
        {"far.mif", "mifkit: far.mif:3:310: unrecognised text; 1 object read before it\n"},
    };
    // The shown line is cut to the COLUMNS width here. It is pinned to 60 for the loop and unset
    // afterwards so later tests are not affected.
    setenv("COLUMNS", "60", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Result r = Mifkit({"dump", c.file}, dir.path());
        EXPECT_EQ(r.status, 1) << Trace(r);
        EXPECT_TRUE(Contains(r.err, c.err)) << Trace(r);
        // The shown line fits the width, and the caret stands under the '@'.
        std::istringstream lines(r.err);
        std::string line, text, caret;
        std::getline(lines, line);
        std::getline(lines, text);
        std::getline(lines, caret);
        // The limit counts the gutter too, so the cut source text itself is shorter than 60 bytes.
        EXPECT_LE(text.size(), 60u) << Trace(r);
        size_t at = caret.find('^');
        ASSERT_NE(at, std::string::npos) << Trace(r);
        // Only far.mif is long enough to be cut. There the '@' must still sit above the caret
        // after cutting, and "..." marks the removed part.
        if (std::string(c.file) == "far.mif") {
            ASSERT_LT(at, text.size());
            EXPECT_EQ(text[at], '@') << Trace(r);
            EXPECT_TRUE(Contains(text, "...")) << Trace(r);
        }
    }
    unsetenv("COLUMNS");
}

// The .MID name is the .mif name with its extension replaced, keeping the letter case of each
// extension letter. "c.Mif" becomes "c.Mid", while a name with another extension or none, such as
// "d.txt" or "e", gets a lowercase ".mid".
TEST(MifkitCommandLine, MidPathKeepsTheCaseOfTheExtension) {
    Scratch dir;
    const char* header = "Version 300\nColumns 1\n  A Integer\nData\nPoint 1 2\n";
    struct Case {
        const char* mif;
        const char* mid;
    };
    for (const Case& c : {Case{"a.mif", "a.mid"}, Case{"B.MIF", "B.MID"}, Case{"c.Mif", "c.Mid"},
                          Case{"d.txt", "d.mid"}, Case{"e", "e.mid"}}) {
        SCOPED_TRACE(c.mif);
        WriteFile(dir / c.mif, header);
        WriteFile(dir / c.mid, "42\n");
        Result r = Mifkit({"dump", c.mif}, dir.path());
        EXPECT_EQ(r.status, 0) << Trace(r);
        EXPECT_TRUE(Contains(r.out, std::string("  mid \"") + c.mid + "\"")) << Trace(r);
        // The header has no MAPKEY column, so MAPKEY=1 is the generated key, and A=42 proves the
        // derived .MID was the one read.
        EXPECT_TRUE(Contains(r.out, "row MAPKEY=1 A=42")) << Trace(r);
    }
}

// The .MID is searched among its siblings without regard to case. An exact case match wins,
// otherwise the first name in byte order is read, and a warning names the choice whenever several
// candidates exist.
TEST(MifkitCommandLine, MidIsFoundInAnyLetterCase) {
    const char* header = "Version 300\nColumns 1\n  A Integer\nData\nPoint 1 2\n";
    struct Case {
        const char* mif;
        std::vector<const char*> mids; // the first holds 1, the next 2, ...
        const char* read;              // the .MID read ("" none)
        const char* warning;           // expected in stderr ("" nothing)
    } cases[] = {
        {"a.mif", {"a.MID"}, "a.MID", ""},
        {"A.MIF", {"a.mid"}, "a.mid", ""},
        {"b.Mif", {"B.mId"}, "B.mId", ""},
        {"c.mif", {"c.MID", "c.mid"}, "c.mid", "more than one .MID file beside it (c.mid, c.MID)"},
        {"D.MIF", {"d.mid", "D.MID", "D.mid"}, "D.MID", "reading D.MID, whose name is in the same"},
        {"e.Mif", {"e.mid", "e.MID"}, "e.MID", "reading e.MID, the first by name"},
        {"f.mif", {"g.mid", "ff.mid"}, "", ""},
    };
    // Each case gets its own numbered subdirectory, so files of earlier cases never count as
    // candidates for a later one.
    Scratch scratch;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mif);
        fs::path dir = scratch / std::to_string(++n);
        fs::create_directories(dir);
        WriteFile(dir / c.mif, header);
        int row = 0;
        // The n-th listed .MID holds the value n in its one row. The A value dumped therefore
        // tells which file was read.
        for (const char* mid : c.mids) WriteFile(dir / mid, std::to_string(++row) + "\n");
        Result r = Mifkit({"dump", c.mif}, dir);
        // In the f.mif case neither g.mid nor ff.mid matches the stem "f", so the only check is
        // the missing-.MID warning.
        if (*c.read == '\0') {
            EXPECT_TRUE(Contains(r.err, "no .MID file")) << Trace(r);
            continue;
        }
        EXPECT_EQ(r.status, 0) << Trace(r);
        EXPECT_TRUE(Contains(r.out, std::string("  mid \"") + c.read + "\"")) << Trace(r);
        size_t which = 0;
        while (std::string(c.mids[which]) != c.read) ++which;
        EXPECT_TRUE(Contains(r.out, "row MAPKEY=1 A=" + std::to_string(which + 1))) << Trace(r);
        // A single candidate must be read silently, with stderr empty.
        if (*c.warning == '\0')
            EXPECT_EQ(r.err, "") << Trace(r);
        else
            EXPECT_TRUE(Contains(r.err, c.warning)) << Trace(r);
    }
}

// --- info -----------------------------------------------------------------------------

TEST(MifkitInfo, Example) {
    // info prints the .mif's own columns numbered from 1. The generated MAPKEY that dump --json
    // lists first is not among them, which is why Length is column 4 here but columns[4] in the
    // JSON header.
    Result r = Mifkit({"info", kExample});
    ASSERT_EQ(r.status, 0) << Trace(r);
    EXPECT_EQ(r.err, "");
    // The per-kind counts add up to 16 objects, every object has a row, and the extents are those
    // given by the header's Bounds.
    for (const char* line : {
             "version:   300\n",
             "charset:   WindowsLatin1\n",
             "delimiter: \",\"\n",
             "coordsys:  CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0 Bounds "
             "(-7745844.3, -9997964.94) (8745844.3, 9997964.94)\n",
             "columns:   7\n",
             "  1   Name     Char(40) indexed\n",
             "  4   Length   Decimal(12,3)\n",
             "  5   Ratio    Float\n",
             "  6   Surveyed Date\n",
             "  7   Paved    Logical\n",
             "objects:   16\n",
             "  Unknown  1\n  Pnt      3\n  Line     1\n  Pline    1\n  CPline   1\n  Ply      3\n"
             "  CPly     1\n  Text     2\n  MText    1\n  Arc      2\n",
             "rows:      16\n",
             "extents:   x -7745844.3 .. 8745844.3, y -9997964.94 .. 9997964.94 (the header's "
             "Bounds)\n",
         })
        EXPECT_TRUE(Contains(r.out, line)) << line << Trace(r);
    // The "error:" line appears only when reading stops early, as in the failing corpus entries.
    EXPECT_FALSE(Contains(r.out, "error:"));
}

// Every .mif of the corpus, with what info must report for it.
struct CorpusInfo {
    // The corpus file name, resolved through corpus::Path.
    const char* file;
    // 1 when info must report a read error; the "error:" line is then one of the expected lines.
    int status;
    std::vector<const char*> lines; // each must appear in stdout
};

// A failed read still prints what came before it. geoms_all_kinds.mif reports its 13 objects and
// "extents: unknown", while a header failure reports only the error line.
const CorpusInfo kCorpusInfo[] = {
    {"aus_points_fixedwidth.mif",
     0,
     {"objects:   13\n", "rows:      13\n", "Projection 1, 104 Bounds"}},
    {"aus_quality_none_transform.mif",
     0,
     {"objects:   10\n", "  Unknown  10\n", "extents:   none"}},
    {"axial_lines_index_nonearth.mif",
     0,
     {"objects:   17\n", "  Line     16\n", "  1   Depthmap_Ref Integer indexed\n"}},
    {"cadastre_mixed_text_nomid.mif",
     0,
     {"objects:   12\n", "mid file:  none\n", "columns:   19\n"}},
    {"cyr_parcels_hole_nonearth.mif", 0, {"objects:   13\n", "  CPly     1\n", "rows:      13\n"}},
    {"cyr_utf8_v1520.mif", 0, {"objects:   3\n", "charset:   UTF-8\n", "version:   1520\n"}},
    {"fieldtypes_v900.mif",
     1,
     {"error:     unrecognised text (kind 1) at byte 125, line 8 in the header\n"}},
    {"geoms_all_kinds.mif",
     1,
     {"objects:   13\n", "error:     unrecognised text (kind 1) at byte 601, line 62\n",
      "extents:   unknown"}},
    {"malformed_junk_header.mif",
     1,
     {"error:     unrecognised text (kind 1) at byte 0, line 1 in the header\n"}},
    {"mid_multiline_quoted.mif",
     0,
     {"objects:   2\n", "rows:      2\n", "  2   Notes   Char(100) indexed\n"}},
    {"nonearth_data_column.mif",
     0,
     {"objects:   2\n", "  2   DATA            Integer\n",
      "coordsys:  CoordSys Nonearth Units \"M\" Bounds"}},
    {"nonearth_nobounds_flattened.mif",
     1,
     {"error:     unrecognised text (kind 1) at byte 72, line 5 in the header\n"}},
    {"proj34_v1200.mif", 0, {"objects:   1\n", "version:   1200\n"}},
    {"regions_nomid_nodelim.mif",
     0,
     {"objects:   2\n", "coordsys:  none\n", "delimiter: \"\\t\"\n"}},
    {"single_field_blankrow.mif", 0, {"objects:   3\n", "rows:      3\n"}},
    {"tab_delim_empty_first.mif", 0, {"objects:   1\n", "rows:      1\n", "delimiter: \"\\t\"\n"}},
    {"upper_kw_roads_nomid.mif",
     0,
     {"objects:   22\n", "extents:   x -118.301587915 .. -118.278971585"}},
};

TEST(MifkitInfo, EveryCorpusFile) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    // The names checked are collected so the corpus listing below can be compared against the
    // table.
    std::vector<std::string> listed;
    for (const CorpusInfo& c : kCorpusInfo) {
        SCOPED_TRACE(c.file);
        listed.push_back(c.file);
        Result r = Mifkit({"info", corpus::Path(c.file)});
        EXPECT_EQ(r.status, c.status) << Trace(r);
        for (const char* line : c.lines) {
            EXPECT_TRUE(Contains(r.out, line)) << line << Trace(r);
        }
        // An error is named on stderr with the file and its line.
        if (c.status != 0) {
            // The error's stderr form includes "FILE:", so the file name must appear there
            // followed by a colon.
            EXPECT_TRUE(Contains(r.err, std::string(c.file) + ":")) << Trace(r);
        }
    }
    // The table covers the whole corpus.
    for (const std::string& file : corpus::Files(".mif")) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), file), listed.end())
            << file << " is not in the table";
    }
}

// --- dump -----------------------------------------------------------------------------

std::vector<Json> ParseJsonLines(const std::string& text) {
    // One JSON value per line. A line that fails to parse records a test failure and is still
    // pushed as a null value, so record positions stay aligned with output lines.
    std::vector<Json> records;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        Json record;
        // Json is ordered_json, so each record keeps the key order of the output. ExpectSameRows
        // relies on that to pair row values with columns by position.
        EXPECT_NO_THROW(record = Json::parse(line)) << line;
        records.push_back(record);
    }
    return records;
}

// Seventeen records means one header followed by the 16 objects, in file order, with 1-based
// indexes.
TEST(MifkitDump, ExampleAsJson) {
    Result r = Mifkit({"dump", "--json", kExample});
    ASSERT_EQ(r.status, 0) << Trace(r);
    std::vector<Json> records = ParseJsonLines(r.out);
    ASSERT_EQ(records.size(), 17u);
    const Json& header = records[0];
    EXPECT_EQ(header["type"], "header");
    EXPECT_EQ(header["version"], 300);
    EXPECT_EQ(header["delimiter"], ",");
    EXPECT_EQ(header["bounds"], Json::parse("[[-7745844.3,-9997964.94],[8745844.3,9997964.94]]"));
    // The JSON header lists eight columns: the generated MAPKEY first, then the seven of the .mif.
    // Index 4 is therefore Length, the Decimal(12,3).
    ASSERT_EQ(header["columns"].size(), 8u);
    EXPECT_EQ(header["columns"][0]["name"], "MAPKEY");
    EXPECT_EQ(header["columns"][0]["generated"], true);
    EXPECT_EQ(header["columns"][4]["type"], "Decimal(12,3)");

    // The kinds follow file order. For example, records[7] is the eighth record and kinds[6] is
    // "CPly".
    const char* kinds[] = {"Unknown", "Pnt", "Pnt",  "Pnt",   "Line", "Pline", "CPline", "CPly",
                           "Ply",     "Arc", "Text", "MText", "Text", "Ply",   "Ply",    "Arc"};
    for (size_t i = 1; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].dump());
        EXPECT_EQ(records[i]["type"], "object");
        EXPECT_EQ(records[i]["index"], i);
        // Keys are generated as the decimal text of the index, so record 5 has key "5", and MAPKEY
        // and Id in its row are 5 as well.
        EXPECT_EQ(records[i]["key"], std::to_string(i));
        EXPECT_EQ(records[i]["kind"], kinds[i - 1]);
        EXPECT_EQ(records[i]["layer"], "0");
        EXPECT_EQ(records[i]["row"]["MAPKEY"], i);
        EXPECT_EQ(records[i]["row"]["Id"], i);
    }
    // Coordinates, styles and values of a few objects.
    EXPECT_EQ(records[2]["point"], Json::parse("[500010.5,5400020.25]"));
    EXPECT_EQ(records[2]["symbol"],
              Json::parse(R"({"name":"35","color":"#ff0000","rotation":0.0,"size":12})"));
    EXPECT_EQ(records[3]["symbol"]["rotation"], 45.0);
    EXPECT_EQ(records[2]["row"]["Name"], "Survey mark \"A\"");
    EXPECT_EQ(records[3]["row"]["Name"], "Survey mark, B");
    EXPECT_EQ(records[2]["row"]["Surveyed"], "20040115");
    // An empty Date field comes out as an empty string rather than null.
    EXPECT_EQ(records[7]["row"]["Surveyed"], "");
    EXPECT_EQ(records[2]["row"]["Paved"], true);
    EXPECT_EQ(records[6]["row"]["Length"], 170.912);
    EXPECT_EQ(records[7]["row"]["Ratio"], 0.1); // the Float's shortest digits
    EXPECT_EQ(records[6]["smoothed"], true);
    EXPECT_EQ(records[6]["points"].size(), 4u);
    EXPECT_EQ(records[7]["elements"].size(), 2u);
    EXPECT_EQ(records[8]["label"], Json::parse("[500215,5400050]"));
    EXPECT_EQ(records[8]["brush"],
              Json::parse(R"({"pattern":"2","fore":"#ffff00","back":"#000000"})"));
    // A style that the object lacks is null in the JSON, while records[10], an Arc, carries a full
    // pen object.
    EXPECT_EQ(records[9]["pen"], nullptr);
    EXPECT_EQ(records[10]["pen"], Json::parse(R"({"pattern":"2","color":"#0000ff","width":1})"));
    EXPECT_EQ(records[10]["radii"], Json::parse("[50,40]"));
    EXPECT_EQ(records[11]["text"], "Main \"Street\"");
    EXPECT_EQ(records[11]["font"]["name"], "Sans");
    EXPECT_EQ(records[11]["angle"], 15.0);
    // The text keeps its line break as a real newline in JSON. The text form prints the same break
    // as the escape \n.
    EXPECT_EQ(records[12]["text"], "North\nGate");
    EXPECT_EQ(records[12]["justification"], 10);
    EXPECT_EQ(records[12]["box"], Json::parse("[[500100,5400300],[500160,5400312]]"));
    EXPECT_EQ(records[15]["radius"], 5.0);
    // The last Arc spans from 0 to 360 degrees, and both values are doubles.
    EXPECT_EQ(records[16]["start"], 0.0);
    EXPECT_EQ(records[16]["end"], 360.0);
}

// The text form prints one "object N KIND key=... layer=..." line per object, followed by indented
// property lines. Logical fields print as T, and strings are quoted with backslash escapes.
TEST(MifkitDump, ExampleAsText) {
    Result r = Mifkit({"dump", kExample});
    ASSERT_EQ(r.status, 0) << Trace(r);
    for (const char* block : {
             "header\n  mif \"",
             "  columns 8\n    MAPKEY Integer key generated\n    Name Char(40) indexed\n",
             "object 2 Pnt key=\"2\" layer=\"0\"\n  point 500010.5 5400020.25\n"
             "  symbol name=\"35\" color=#ff0000 rotation=0 size=12\n"
             "  row MAPKEY=2 Name=\"Survey mark \\\"A\\\"\" Id=2 Lanes=0 Length=0 Ratio=0.5 "
             "Surveyed=\"20040115\" Paved=T\n",
             "object 5 Line key=\"5\" layer=\"0\"\n  start 500000 5400000\n  end 500100 5400050\n",
             "  element 2 points 2\n    500000 5400250\n    500100 5400250\n",
             "  text \"North\\nGate\"\n  box 500100 5400300 500160 5400312\n",
         })
        EXPECT_TRUE(Contains(r.out, block)) << block << Trace(r);
}

// The run under a decimal-comma locale must be byte-identical to the normal one, so no number may
// be printed with a comma.
TEST(MifkitDump, NumbersIgnoreTheLocale) {
    // A host's locale must not change the output: run under a decimal-comma locale.
    Result plain = Mifkit({"dump", "--json", kExample});
    Scratch dir;
    // The shell applies the LC_ALL prefix to the one command only. ShellQuote keeps paths with
    // spaces intact, and stdout is redirected to a file for comparison.
    std::string command = "LC_ALL=de_DE.UTF-8 " + ShellQuote(kMifkit) + " dump --json " +
                          ShellQuote(kExample) + " > " + ShellQuote((dir / "out").string());
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "out"), plain.out);
}

// --- copy and the round trip --------------------------------------------------------

std::string Lower(std::string s) {
    // Only ASCII letters change, so other bytes pass through untouched and the result never
    // depends on the process locale.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Parses a JSON dump into its header and objects.
struct Dump {
    // The record whose type is "header".
    Json header;
    // Every other record, in output order.
    std::vector<Json> objects;
};

// A later header record would replace an earlier one. Object records keep their order, which the
// round trip compares against after sorting.
Dump ParseDump(const std::string& text) {
    Dump dump;
    for (Json& record : ParseJsonLines(text)) {
        if (record["type"] == "header")
            dump.header = record;
        else
            dump.objects.push_back(record);
    }
    return dump;
}

// The written columns of a source: all but the generated MAPKEY and the
// writer's link column (the first MAPKEY of a table with two or more columns).
std::vector<size_t> WrittenColumns(const Json& columns) {
    std::vector<size_t> written;
    bool magicTaken = columns.size() < 2;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Json& c = columns[i];
        // Names are compared in lowercase, so "MapKey" also counts as the link column.
        if (!magicTaken && Lower(c["name"].get<std::string>()) == "mapkey") {
            magicTaken = true;
            continue;
        }
        // A generated column is never written, even after the link column has been taken.
        if (!c["generated"].get<bool>()) written.push_back(i);
    }
    return written;
}

// The column type the writer prints for a source column type.
std::string WrittenType(const std::string& type) {
    // For example, "Decimal(25,3)" becomes "Decimal(20,3)" because the width is capped at 20 and
    // the decimals are kept. Any other type is printed unchanged.
    if (type == "Float") return "Decimal(20,12)";
    int width = 0, decimals = 0;
    if (std::sscanf(type.c_str(), "Decimal(%d,%d)", &width, &decimals) == 2)
        return "Decimal(" + std::to_string(std::min(width, 20)) + "," + std::to_string(decimals) +
               ")";
    return type;
}

// A name the writer prints unchanged: letters, digits and underscores, at most 31.
bool PlainName(const std::string& name) {
    // Only for such names does the header comparison require the copy to keep the name; other
    // names are not compared.
    if (name.empty() || name.size() > 31) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// A null pen means the object has none. For a ranged pen, a pattern outside 1..77 reads back as 1,
// so "0" and "78" both become "1". Parsing with atoi also turns "02" into "2".
void NormalizePen(Json& pen, bool ranged) {
    if (pen.is_null()) return;
    int pattern = std::atoi(pen["pattern"].get<std::string>().c_str());
    if (ranged && (pattern < 1 || pattern > 77)) pattern = 1;
    pen["pattern"] = std::to_string(pattern);
    // A white pen comes back black.
    if (pen["color"] == "#ffffff") pen["color"] = "#000000"; // an entity's pen copy
}

// The region's Pen and Brush, each written when the source has it.
void NormalizeRegionStyle(Json& object) {
    // A region's pen is not range-limited, so only its pattern text is re-formatted and a white
    // pen is turned black.
    NormalizePen(object["pen"], false);
    Json& brush = object["brush"];
    if (!brush.is_null())
        brush["pattern"] = std::to_string(std::atoi(brush["pattern"].get<std::string>().c_str()));
}

// What the copy of a source object reads back as, by the writer's defined
// losses; nullopt for an object the writer leaves out.
std::optional<Json> Expected(Json o) {
    const std::string kind = o["kind"];
    if (kind == "Pnt" && !o["symbol"].is_null()) {
        Json& s = o["symbol"];
        // A symbol name of "0", or one that is not a number, reads back as 32, and any other shape
        // number is kept. Rotation becomes 0 whatever the source had.
        int shape = std::atoi(s["name"].get<std::string>().c_str());
        s["name"] = std::to_string(shape != 0 ? shape : 32);
        if (s["color"] == "#ffffff") s["color"] = "#000000";
        s["rotation"] = 0.0; // the Symbol clause written has three numbers
    }
    if (kind == "Line" || kind == "Pline" || kind == "CPline" || kind == "Arc")
        NormalizePen(o["pen"], true);
    if (kind == "Ply" || kind == "CPly") NormalizeRegionStyle(o);
    if (kind == "Ply") o["radius"] = 0.0; // rounded corners are not written
    // A Pline or Ply without points is not written at all, so it drops out of the expected list.
    if ((kind == "Pline" || kind == "Ply") && o["points"].empty()) return std::nullopt;
    if (kind == "CPline" || kind == "CPly") {
        Json kept = Json::array();
        // Elements whose point list is empty are dropped. Elements with no "points" field at all
        // are kept as they are.
        for (const Json& e : o["elements"])
            if (!e.contains("points") || !e["points"].empty()) kept.push_back(e);
        if (kept.empty()) return std::nullopt;
        // A collection left with one pointed element reads back as a plain Pline or Ply. Same()
        // compares objects by key, so the field order built here does not matter.
        if (kept.size() == 1 && kept[0].contains("points")) {
            Json single{{"type", "object"},
                        {"index", o["index"]},
                        {"kind", kind == "CPline" ? "Pline" : "Ply"},
                        {"key", o["key"]},
                        {"layer", o["layer"]}};
            if (kind == "CPline") {
                // The plain Pline is not smoothed, whatever the collection said.
                single["smoothed"] = false;
                single["pen"] = o["pen"];
            } else {
                single["label"] = o["label"];
                single["radius"] = 0.0;
                single["pen"] = o["pen"];
                single["brush"] = o["brush"];
            }
            single["points"] = kept[0]["points"];
            single["row"] = o["row"];
            return single;
        }
        o["elements"] = kept;
    }
    // A null font name means the text has no font to normalise.
    if ((kind == "Text" || kind == "MText") && !o["font"]["name"].is_null()) {
        // The entity's copy of a text style never keeps equal colours.
        Json& f = o["font"];
        // Equal colours are split. Both white become black on white, and both red become red on
        // white.
        if (f["fore"] == f["back"]) {
            if (f["fore"] == "#ffffff") f["fore"] = "#000000";
            f["back"] = "#ffffff";
        }
    }
    return o;
}

// The largest absolute number anywhere in the value, found by searching arrays and objects
// recursively. Strings, booleans and null count as 0.
double Scale(const Json& value) {
    if (value.is_number()) return std::fabs(value.get<double>());
    double scale = 0;
    if (value.is_structured())
        for (const Json& v : value) scale = std::max(scale, Scale(v));
    return scale;
}

// Compares two values, numbers within tolerance, and names the first difference.
bool Same(const Json& a, const Json& b, double tolerance, const std::string& where,
          std::string& why) {
    // Integers and doubles compare alike as doubles, so 500215 matches 500215.0.
    if (a.is_number() && b.is_number()) {
        if (std::fabs(a.get<double>() - b.get<double>()) <= tolerance) return true;
    } else if (a.is_object() && b.is_object()) {
        for (auto& item : a.items()) {
            // Index and key are checked elsewhere or change with sorting, and rows are compared by
            // ExpectSameRows with column-aware rules.
            if (item.key() == "index" || item.key() == "row" || item.key() == "key") continue;
            if (!b.contains(item.key())) {
                why = where + "." + item.key() + " is missing";
                return false;
            }
            if (!Same(item.value(), b[item.key()], tolerance, where + "." + item.key(), why))
                return false;
        }
        for (auto& item : b.items())
            if (!a.contains(item.key()) && item.key() != "row") {
                why = where + "." + item.key() + " is new";
                return false;
            }
        return true;
    } else if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i], tolerance, where + "[" + std::to_string(i) + "]", why))
                return false;
        return true;
    } else if (a == b) {
        return true;
    }
    // The first difference found is the one reported. Numbers outside the tolerance also end here.
    why = where + ": " + a.dump() + " became " + b.dump();
    return false;
}

// Compares one written field of the source's row with the copy's.
bool SameField(const std::string& type, const Json& a, const Json& b) {
    // A source row may be missing, as under generated keys with a short .MID. The copy then holds
    // an empty field, read back as an empty string, 0, false or null depending on the type.
    if (a.is_null()) {
        // No source row: the writer writes the object's line with empty fields.
        return b == "" || b == 0 || b == false || b.is_null();
    }
    int width = 0, decimals = 0;
    // A Float is copied as read into a Decimal(20,12) column.
    if (type == "Float") return SameField("Decimal(20,12)", a, b);
    // The bound is half a unit of the decimal after the last kept one, plus a relative term. For
    // Decimal(12,3) that is 5e-5, so 170.912 and 170.91204 match but 170.9121 does not.
    if (std::sscanf(type.c_str(), "Decimal(%d,%d)", &width, &decimals) == 2)
        return b.is_number() && std::fabs(a.get<double>() - b.get<double>()) <=
                                    0.5 * std::pow(10.0, -(decimals + 1)) * (1 + 1e-9) +
                                        1e-12 * std::fabs(a.get<double>());
    // Char, Integer, Date and Logical fields must read back identical.
    return a == b;
}

void ExpectSameRows(const Dump& source, const Json& expected, const Dump& copy, const Json& got) {
    const Json& sourceColumns = source.header["columns"];
    const Json& copyColumns = copy.header["columns"];
    std::vector<size_t> written = WrittenColumns(sourceColumns);
    // first is 1 when the copy's first column is generated, meaning its table has no key column of
    // its own and the written columns start one place later.
    size_t first = !copyColumns.empty() && copyColumns[0]["generated"].get<bool>() ? 1 : 0;
    if (sourceColumns.empty()) {
        // No table in the source: the copy's one MAPKEY column holds the key.
        EXPECT_EQ(got["row"], Json({{"MAPKEY", std::stol(expected["key"].get<std::string>())}}));
        return;
    }
    std::vector<Json> copyValues;
    if (!got["row"].is_null())
        for (auto& item : got["row"].items()) copyValues.push_back(item.value());
    // The copy's row values are taken in column order and must number exactly the written columns
    // plus the generated one, if any.
    ASSERT_EQ(copyValues.size(), written.size() + first) << got.dump();
    std::vector<Json> sourceValues;
    if (!expected["row"].is_null())
        for (auto& item : expected["row"].items()) sourceValues.push_back(item.value());
    for (size_t i = 0; i < written.size(); ++i) {
        // Source values are indexed by source column position, which is why a missing source row
        // gives null for every field.
        Json a = sourceValues.empty() ? Json(nullptr) : sourceValues[written[i]];
        const Json& b = copyValues[first + i];
        EXPECT_TRUE(SameField(sourceColumns[written[i]]["type"], a, b))
            << "column " << sourceColumns[written[i]]["name"] << ": " << a << " became " << b;
    }
}

void ExpectSameHeader(const Dump& source, const Dump& copy) {
    const Json& s = source.header;
    const Json& c = copy.header;
    // The copy is always written as version 300 with a comma delimiter, whatever the source used.
    EXPECT_EQ(c["version"], 300);
    EXPECT_EQ(c["delimiter"], ",");
    // The charset is compared only when the source declares one.
    if (!s["charset"].is_null()) {
        EXPECT_EQ(c["charset"], s["charset"]);
    }
    // The same clause, less the Bounds the writer computes and writes itself.
    std::string clause = s["coordsys"].is_null() ? "Coordsys Earth Projection 1,0"
                                                 : s["coordsys"].get<std::string>();
    std::string written = c["coordsys"];
    // The copy's clause is cut before its last "Bounds", or kept whole if it has none, and
    // trailing spaces are trimmed.
    std::string prefix = written.substr(0, written.rfind("Bounds"));
    while (!prefix.empty() && std::isspace(static_cast<unsigned char>(prefix.back())))
        prefix.pop_back();
    std::string flat;
    // The source clause is flattened: CR, LF and tab become spaces, runs of spaces collapse to
    // one, and leading spaces are dropped.
    for (char ch : clause) {
        if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
        if (ch == ' ' && (flat.empty() || flat.back() == ' ')) continue;
        flat += ch;
    }
    // The flattened source must start with the copy's clause. For the example, "CoordSys Earth
    // Projection 8, 104, ... 500000, 0 Bounds (...)" leaves " Bounds (...)", which contains
    // "bounds" and passes.
    EXPECT_EQ(flat.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(flat.size() == prefix.size() ||
                Contains(Lower(flat.substr(prefix.size())), "bounds"))
        << flat << " | " << prefix;

    const Json& sc = s["columns"];
    const Json& cc = c["columns"];
    std::vector<size_t> written_ = WrittenColumns(sc);
    // A source without a table gets a copy with a single MAPKEY column.
    if (sc.empty()) {
        ASSERT_EQ(cc.size(), 1u);
        EXPECT_EQ(cc[0]["name"], "MAPKEY");
        return;
    }
    size_t first = !cc.empty() && cc[0]["generated"].get<bool>() ? 1 : 0;
    // Column types, index flags and plain names must match pair by pair, with the copy's columns
    // shifted by the generated one when it is present.
    ASSERT_EQ(cc.size(), written_.size() + first) << cc.dump();
    for (size_t i = 0; i < written_.size(); ++i) {
        const Json& a = sc[written_[i]];
        const Json& b = cc[first + i];
        SCOPED_TRACE(a.dump() + " became " + b.dump());
        EXPECT_EQ(b["type"], WrittenType(a["type"]));
        EXPECT_EQ(b["indexed"], a["indexed"]);
        if (PlainName(a["name"])) {
            EXPECT_EQ(b["name"], a["name"]);
        }
    }
}

// Copies the pair and compares its dump with the source's.
void ExpectRoundTrip(const std::string& mif) {
    // Source and copy are both dumped as JSON. The copy must also have produced copy.mid beside
    // copy.mif before the comparison starts.
    Scratch dir;
    Result source = Mifkit({"dump", "--json", mif});
    ASSERT_EQ(source.status, 0) << Trace(source);
    std::string out = (dir / "copy.mif").string();
    Result copy = Mifkit({"copy", mif, out});
    ASSERT_EQ(copy.status, 0) << Trace(copy);
    ASSERT_TRUE(fs::exists(dir / "copy.mid"));
    Result reread = Mifkit({"dump", "--json", out});
    ASSERT_EQ(reread.status, 0) << Trace(reread);
    Dump a = ParseDump(source.out);
    Dump b = ParseDump(reread.out);
    ExpectSameHeader(a, b);

    // The writer sorts the objects by key, letter case ignored.
    std::vector<Json> expected;
    for (const Json& o : a.objects)
        if (std::optional<Json> e = Expected(o)) expected.push_back(*e);
    std::stable_sort(expected.begin(), expected.end(), [](const Json& x, const Json& y) {
        return Lower(x["key"].get<std::string>()) < Lower(y["key"].get<std::string>());
    });
    ASSERT_EQ(b.objects.size(), expected.size());
    // Keys survive where the copy keeps a key column; else they are numbers again.
    bool keysKept =
        !b.header["columns"].empty() && !b.header["columns"][0]["generated"].get<bool>();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("source " + expected[i].dump().substr(0, 600) + "\ncopy " +
                     b.objects[i].dump().substr(0, 600));
        if (keysKept) {
            EXPECT_EQ(b.objects[i]["key"], expected[i]["key"]);
        }
        std::string why;
        // Coordinates are written with 15 significant digits, and text sizes and
        // arc centres are derived from them again.
        double tolerance = 1e-9 * std::max(1.0, Scale(expected[i]));
        EXPECT_TRUE(Same(expected[i], b.objects[i], tolerance, "object", why)) << why;
        // Same() skips rows, so each object's fields are compared here column by column.
        ExpectSameRows(a, expected[i], b, b.objects[i]);
    }
}

TEST(MifkitCopy, ExampleRoundTrip) {
    ExpectRoundTrip(kExample);
}

// Every corpus file: a pair that reads to its end copies and reads back the
// same; any other is refused and leaves nothing behind.
class CorpusRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, CopyReadsBackTheSame) {
    // The empty parameter exists only when there is no corpus; it reports corpus::SkipReason
    // instead of running.
    if (GetParam().empty()) GTEST_SKIP() << corpus::SkipReason();
    const std::string mif = corpus::Path(GetParam());
    Result info = Mifkit({"info", mif});
    // Only a pair that info reads to its end, with its .MID present, is round-tripped. Any other
    // must make copy exit 1 and leave the scratch directory empty.
    if (info.status == 0 && !Contains(info.err, "no .MID file")) {
        ExpectRoundTrip(mif);
        return;
    }
    Scratch dir;
    Result copy = Mifkit({"copy", mif, (dir / "copy.mif").string()});
    EXPECT_EQ(copy.status, 1) << Trace(copy);
    EXPECT_TRUE(fs::is_empty(dir.path())) << Trace(copy);
}

// Without a corpus one empty case stands in, and skips.
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files = corpus::Files(".mif");
    // A single empty name keeps the parameterised suite from having no cases, so the skip and its
    // reason still show up in the test results.
    if (files.empty()) files.push_back("");
    return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, testing::ValuesIn(CorpusFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             if (info.param.empty()) return std::string("NoCorpus");
                             // The test name is the file name up to its first '.', with other
                             // non-alphanumeric characters replaced by '_'. For example,
                             // "cyr_utf8_v1520.mif" becomes "cyr_utf8_v1520".
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(MifkitCopy, KeepsTheCoordinateSystem) {
    Scratch dir;
    // A settings file naming another system is refused; one naming the same is used.
    WriteFile(dir / "other.ini",
              "[Coordinate System]\nCOORDSYS=CoordSys Earth Projection 1, 104\n");
    // The same system written in lowercase, without spaces, with "M" and with 0.99960 is accepted,
    // while Projection 1 is refused as a conversion.
    WriteFile(dir / "same.ini",
              "; the source's system, spelled differently\n[coordinate system]\n"
              "coordsys = coordsys earth projection 8,104,\"M\",9,0,0.99960,500000,0\n");
    Result refused = Mifkit({"copy", "--settings", "other.ini", kExample, "out.mif"}, dir.path());
    EXPECT_EQ(refused.status, 1) << Trace(refused);
    EXPECT_TRUE(Contains(refused.err, "a copy does not convert coordinates")) << Trace(refused);
    // A refused copy creates no output file.
    EXPECT_FALSE(fs::exists(dir / "out.mif"));
    // A settings clause naming its own Bounds is refused even when its system is the source's,
    // because the writer supplies the Bounds itself.
    WriteFile(dir / "bounds.ini", "[Coordinate System]\nCOORDSYS=CoordSys Earth Projection 8, 104, "
                                  "\"m\", 9, 0, 0.9996, 500000, 0 Bounds (0, 0) (1, 1)\n");
    Result withBounds =
        Mifkit({"copy", "--settings", "bounds.ini", kExample, "out.mif"}, dir.path());
    EXPECT_EQ(withBounds.status, 1) << Trace(withBounds);
    EXPECT_TRUE(Contains(withBounds.err, "its COORDSYS names Bounds")) << Trace(withBounds);
    // The writer prints the named clause as it is: one whose commas or
    // numbers differ from a clause that reads might not read back.
    for (const char* clause :
         {"CoordSys Earth Projection 8,,104, \"m\", 9, 0, 0.9996, 500000, 0",
          "CoordSys Earth Projection 8 104 \"m\" 9 0 0.9996 500000 0",
          "CoordSys Earth Projection 8, 104, \"m\", 9, 0, 9996e-4, 500000, 0"}) {
        SCOPED_TRACE(clause);
        // Each odd spelling, whether a doubled comma, missing commas or an exponent form, is
        // refused with the same message, and no out.mif is left.
        WriteFile(dir / "odd.ini", std::string("[Coordinate System]\nCOORDSYS=") + clause + "\n");
        Result odd = Mifkit({"copy", "--settings", "odd.ini", kExample, "out.mif"}, dir.path());
        EXPECT_EQ(odd.status, 1) << Trace(odd);
        EXPECT_TRUE(Contains(odd.err, "names the coordinate system")) << Trace(odd);
        EXPECT_FALSE(fs::exists(dir / "out.mif"));
    }
    Result used = Mifkit({"copy", "--settings", "same.ini", kExample, "out.mif"}, dir.path());
    EXPECT_EQ(used.status, 0) << Trace(used);
    // The accepted clause is written exactly as the settings file spells it, followed by the
    // writer's own Bounds on the next line.
    EXPECT_TRUE(Contains(ReadFile(dir / "out.mif"),
                         "\ncoordsys earth projection 8,104,\"M\",9,0,0.99960,500000,0\nBounds ("));

    // A clause that no settings file can hold is not copied into another one.
    std::string longClause = "CoordSys Earth Projection 8, 104, \"m\"";
    while (longClause.size() < 140) longClause += ", 0";
    WriteFile(dir / "long.mif",
              "Version 300\n" + longClause + " Bounds (0, 0) (1, 1)\nData\nPoint 0 0\n");
    // The clause is too long to hold, so the copy is refused even without a settings file, and
    // long-copy.mif is not created.
    Result tooLong = Mifkit({"copy", "long.mif", "long-copy.mif"}, dir.path());
    EXPECT_EQ(tooLong.status, 1) << Trace(tooLong);
    EXPECT_TRUE(Contains(tooLong.err, "longer than the 127 characters")) << Trace(tooLong);
    EXPECT_FALSE(fs::exists(dir / "long-copy.mif"));

    // Without a clause the copy names the longitude/latitude default, and says so.
    WriteFile(dir / "plain.mif", "Version 300\nData\nPoint 1 2\n");
    Result plain = Mifkit({"copy", "plain.mif", "plain-copy.mif"}, dir.path());
    EXPECT_EQ(plain.status, 0) << Trace(plain);
    EXPECT_TRUE(Contains(plain.err, "has no CoordSys clause")) << Trace(plain);
    // This is the same default clause ExpectSameHeader assumes for a source without one.
    EXPECT_TRUE(Contains(ReadFile(dir / "plain-copy.mif"), "\nCoordsys Earth Projection 1,0\n"));
}

// Float values pass through tools as read, not as the float the interface
// hands out; the copy's column stays Decimal(20,12).
TEST(MifkitCopy, KeepsFloatValuesAsRead) {
    Scratch dir;
    // Three rows without geometry ("none") carry Float values that have no exact binary form.
    WriteFile(dir / "f.mif", "Version 300\nDelimiter \",\"\nColumns 2\n  Id Integer\n"
                             "  X Float\nData\nnone\nnone\nnone\n");
    WriteFile(dir / "f.mid", "1,0.1\n2,48437.368\n3,-1234567.891\n");
    const double want[] = {0.1, 48437.368, -1234567.891};
    Result text = Mifkit({"dump", "f.mif"}, dir.path());
    ASSERT_EQ(text.status, 0) << Trace(text);
    EXPECT_TRUE(Contains(text.out, "Id=2 X=48437.368\n")) << Trace(text);
    EXPECT_TRUE(Contains(text.out, "Id=3 X=-1234567.891\n")) << Trace(text);
    Result copy = Mifkit({"copy", "f.mif", "copy.mif"}, dir.path());
    ASSERT_EQ(copy.status, 0) << Trace(copy);
    EXPECT_TRUE(Contains(ReadFile(dir / "copy.mif"), "\tX Decimal(20,12)\n"));
    // Thirteen decimals of the double as read, which reads back as the same double.
    std::istringstream mid(ReadFile(dir / "copy.mid"));
    std::string line;
    for (double expected : want) {
        ASSERT_TRUE(std::getline(mid, line));
        // The field after the first comma is parsed and must equal the source double exactly, not
        // just within a tolerance.
        EXPECT_EQ(std::strtod(line.c_str() + line.find(',') + 1, nullptr), expected) << line;
    }
    EXPECT_TRUE(Contains(ReadFile(dir / "copy.mid"), "1,0.1000000000000\n"));
    for (const char* mif : {"f.mif", "copy.mif"}) {
        Result json = Mifkit({"dump", "--json", mif}, dir.path());
        ASSERT_EQ(json.status, 0) << Trace(json);
        Dump dump = ParseDump(json.out);
        ASSERT_EQ(dump.objects.size(), 3u) << Trace(json);
        for (const Json& o : dump.objects)
            EXPECT_EQ(o["row"]["X"].get<double>(), want[o["row"]["Id"].get<int>() - 1]) << o;
    }
}

// Date fields as files write them: eight digits quoted or not, year first,
// month first; a month or day out of range is no date.
TEST(MifkitCopy, KeepsDatesInEveryForm) {
    Scratch dir;
    WriteFile(dir / "dates.mif", "Version 300\nDelimiter \",\"\nColumns 2\n  Id Integer\n"
                                 "  Day Date\nData\nnone\nnone\nnone\nnone\nnone\nnone\nnone\n");
    // Rows 3 and 4 use slash forms, with year first and month first. Row 6 has month 13, and row 7
    // has a space before its quote.
    WriteFile(dir / "dates.mid", "1,20170824\n2,\"20170825\"\n3,2017/08/26\n4,8/27/2017\n5,\n"
                                 "6,20171301\n7, \"20170828\"\n");
    // Indexed by Id minus 1. Row 5 is empty, and row 6 reads as no date because month 13 is out of
    // range.
    const char* want[] = {"20170824", "20170825", "20170826", "20170827", "", "", "20170828"};
    Result source = Mifkit({"dump", "--json", "dates.mif"}, dir.path());
    ASSERT_EQ(source.status, 0) << Trace(source);
    Result copy = Mifkit({"copy", "dates.mif", "copy.mif"}, dir.path());
    ASSERT_EQ(copy.status, 0) << Trace(copy);
    // The copy writes dates month first with slashes, so 20170824 becomes 08/24/2017, which must
    // read back as the same eight digits.
    EXPECT_TRUE(Contains(ReadFile(dir / "copy.mid"), "1,08/24/2017\n"));
    Result reread = Mifkit({"dump", "--json", "copy.mif"}, dir.path());
    ASSERT_EQ(reread.status, 0) << Trace(reread);
    for (const Result* r : {&source, &reread}) {
        Dump dump = ParseDump(r->out);
        ASSERT_EQ(dump.objects.size(), 7u) << Trace(*r);
        for (const Json& o : dump.objects) {
            SCOPED_TRACE(o.dump());
            EXPECT_EQ(o["row"]["Day"], want[o["row"]["Id"].get<int>() - 1]);
        }
    }
}

// A copy runs the library in the code page of the file's Charset, so column
// names in a double-byte or single-byte code page keep every byte, and dump
// --json still gives their UTF-8 text.
struct CodePageCase {
    // The Charset name written into the header.
    const char* charset;
    const char* locale; // one locale of that code page, for the skip
    std::string name;   // a column name in the code page
    const char* utf8;   // the same in UTF-8
};

class CodePageCopy : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageCopy, KeepsColumnNamesByteForByte) {
    const CodePageCase& c = GetParam();
    // The locale is only probed in this process, and LC_CTYPE is set back to "C" at once so
    // nothing after this depends on it.
    if (std::setlocale(LC_CTYPE, c.locale) == nullptr)
        GTEST_SKIP() << "locale " << c.locale << " is not installed (scripts/install-deps)";
    std::setlocale(LC_CTYPE, "C");
    Scratch dir;
    // The header has one Char column named in the code page, then an ID column, over a single
    // point whose row holds "a" and 1.
    std::string header = std::string("Version 300\nCharset \"") + c.charset +
                         "\"\nDelimiter \",\"\nColumns 2\n  " + c.name +
                         " Char(10)\n  ID Integer\n" + "Data\nPoint 1 2\n";
    WriteFile(dir / "src.mif", header);
    WriteFile(dir / "src.mid", "\"a\",1\n");
    Result copy = Mifkit({"copy", "src.mif", "out.mif"}, dir.path());
    ASSERT_EQ(copy.status, 0) << Trace(copy);
    // A missing locale would show up as a warning, and the test expects none here.
    EXPECT_FALSE(Contains(copy.err, "not installed")) << Trace(copy);
    // The name must appear in out.mif byte for byte, tab-indented as the writer prints columns.
    EXPECT_TRUE(Contains(ReadFile(dir / "out.mif"), "\t" + c.name + " Char(10)\n"))
        << ReadFile(dir / "out.mif");
    Result dump = Mifkit({"dump", "--json", "out.mif"}, dir.path());
    ASSERT_EQ(dump.status, 0) << Trace(dump);
    EXPECT_TRUE(Contains(dump.out, c.utf8)) << Trace(dump);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, CodePageCopy,
    testing::Values(CodePageCase{"WindowsSimpChinese", "zh_CN.GBK",
                                 "\xb5\xc0\xc2\xb7\xc3\xfb\xb3\xc6",
                                 "\xe9\x81\x93\xe8\xb7\xaf\xe5\x90\x8d\xe7\xa7\xb0"}, // road name
                    // A trail byte that is an ASCII letter ('O'), and half-width katakana.
                    CodePageCase{"WindowsJapanese", "ja_JP.SJIS", "\x96\xbc\x91\x4f\xb6\xc5",
                                 "\xe5\x90\x8d\xe5\x89\x8d\xef\xbd\xb6\xef\xbe\x85"}),
    [](const testing::TestParamInfo<CodePageCase>& info) {
        // Charset names are plain letters, so they serve directly as test names.
        return std::string(info.param.charset);
    });

INSTANTIATE_TEST_SUITE_P(SingleByte, CodePageCopy,
                         testing::Values(CodePageCase{
                             "WindowsCyrillic", "ru_RU.CP1251", "\xd3\xeb\xe8\xf6\xe0",
                             "\xd0\xa3\xd0\xbb\xd0\xb8\xd1\x86\xd0\xb0"}), // street
                         [](const testing::TestParamInfo<CodePageCase>& info) {
                             return std::string(info.param.charset);
                         });

TEST(MifkitCopy, NamesAMissingLocaleOnce) {
    Scratch dir;
    WriteFile(dir / "a.mif", "Version 300\nCharset \"WindowsCyrillic\"\nColumns 1\n  ID Integer\n"
                             "Data\nPoint 1 2\n");
    WriteFile(dir / "a.mid", "1\n");
    // With LOCPATH naming an empty folder no installed locale is found.
    setenv("LOCPATH", dir.path().c_str(), 1);
    Result r = Mifkit({"copy", "a.mif", "b.mif"}, dir.path());
    unsetenv("LOCPATH");
    EXPECT_EQ(r.status, 0) << Trace(r);
    EXPECT_TRUE(Contains(r.err, "mifkit: a.mif: its Charset \"WindowsCyrillic\" needs the locale "
                                "ru_RU.CP1251, which is not installed"))
        << Trace(r);
    // The first and last positions being equal, together with the Contains check above, means the
    // warning appears exactly once.
    EXPECT_EQ(r.err.find("needs the locale"), r.err.rfind("needs the locale")) << Trace(r);
}

TEST(MifkitCopy, OntoItselfAndOverAnOldPair) {
    Scratch dir;
    fs::copy_file(kExample, dir / "example.mif");
    fs::copy_file(fs::path(kExample).replace_extension(".mid"), dir / "example.mid");
    // Copying a pair onto itself must succeed; its result is kept for the failed-copy check below.
    Result first = Mifkit({"copy", "example.mif", "example.mif"}, dir.path());
    ASSERT_EQ(first.status, 0) << Trace(first);
    std::string once = ReadFile(dir / "example.mif");
    // A copy of the copy holds the same objects (in another order: the keys
    // were numbered again in the first copy's order, and are sorted as text).
    Result second = Mifkit({"copy", "example.mif", "again.mif"}, dir.path());
    ASSERT_EQ(second.status, 0) << Trace(second);
    Result a = Mifkit({"info", "example.mif"}, dir.path());
    Result b = Mifkit({"info", "again.mif"}, dir.path());
    // Everything from "objects:" on, meaning counts by kind, rows and extents, must match. The
    // lines above it name the files and are left out of the comparison.
    EXPECT_EQ(a.out.substr(a.out.find("objects:")), b.out.substr(b.out.find("objects:")));
    fs::remove(dir / "again.mif");
    fs::remove(dir / "again.mid");
    // A failed copy leaves the old pair as it was.
    WriteFile(dir / "bad.mif", "Version 300\nData\nPoint 1 2\nPoint x\n");
    Result failed = Mifkit({"copy", "bad.mif", "example.mif"}, dir.path());
    EXPECT_EQ(failed.status, 1) << Trace(failed);
    EXPECT_EQ(ReadFile(dir / "example.mif"), once);
    // Exactly three entries means the failed copy left no output or staging file beside the pair.
    size_t entries = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    EXPECT_EQ(entries, 3u); // example.mif, example.mid, bad.mif
}

// A pair whose numbers overflow to infinity, or whose text escapes onto one long
// line: the copy fails naming the object, or reads back whole.
TEST(MifkitCopy, PairsTheWriterCannotWriteFailAndLongTextsReadBack) {
    Scratch dir;
    // Each pair has an Integer column N and a Float column F.
    const std::string head =
        "Version 300\nDelimiter \",\"\nColumns 2\n  N Integer\n  F Float\nData\n";
    // 1e999 overflows a double to infinity. In inf.mif it is a coordinate, and in float.mid it is
    // the value of column F.
    WriteFile(dir / "inf.mif", head + "Point 1e999 2\n");
    WriteFile(dir / "inf.mid", "1,1.5\n");
    WriteFile(dir / "float.mif", head + "Point 1 2\n");
    WriteFile(dir / "float.mid", "1,1e999\n");
    std::string breaks;
    // 4000 CRLF pairs inside the quoted text give 8000 break characters, which the writer puts
    // onto one long line.
    for (int i = 0; i < 4000; ++i) breaks += "\r\n";
    WriteFile(dir / "long.mif", head + "Text \"" + breaks + "x\"\n 0 0 1 1\n");
    WriteFile(dir / "long.mid", "1,1.5\n");
    const struct {
        const char* in;
        const char* err;
    } failing[] = {
        {"inf.mif", "out.mif: cannot be written: object '1': its extent is not made of finite"},
        {"float.mif", "cannot be written: the row of object '1': column 'F' holds a number"},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.in);
        Result r = Mifkit({"copy", c.in, "out.mif"}, dir.path());
        EXPECT_EQ(r.status, 1) << Trace(r);
        EXPECT_TRUE(Contains(r.err, c.err)) << Trace(r);
        // A failed copy leaves neither out.mif nor out.mid.
        EXPECT_FALSE(fs::exists(dir / "out.mif"));
        EXPECT_FALSE(fs::exists(dir / "out.mid"));
    }
    Result copy = Mifkit({"copy", "long.mif", "out.mif"}, dir.path());
    EXPECT_EQ(copy.status, 0) << Trace(copy);
    Result info = Mifkit({"info", "out.mif"}, dir.path());
    EXPECT_EQ(info.status, 0) << Trace(info);
    // The long text reads back as a single object, so the escaped line was read whole.
    EXPECT_TRUE(Contains(info.out, "objects:   1\n")) << Trace(info);
}

} // namespace

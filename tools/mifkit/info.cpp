// mifkit info: what a pair holds, in a few lines: the MIF source's header,
// and a summary of its features.
#include "mif_source.h"
#include "mifkit.h"

#include "host_view.h"
#include "text_format.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

namespace mifkit {

std::string InfoHelp() {
    return std::string(
        "Prints the header of a MIF/MID pair (version, charset, delimiter, coordinate\n"
        "system clause as written, columns with their MIF types), the number of objects\n"
        "of each kind, the number of attribute rows and the extents. When the data\n"
        "section stops at an error, the error's kind, byte offset and line follow.\n"
        "\n"
        "Without FILE.mid, the .MID beside FILE.mif is read: its name with the extension\n"
        "swapped, in any letter case (the same case first, and a warning when there are\n"
        "several); when there is none, the objects are read without attributes.\n"
        "Exit status: 0 success, 1 a file is missing or malformed (what could be read\n"
        "is printed first), 2 usage error.\n");
}

namespace {

struct InfoOptions {
    std::vector<std::string> operands; // FILE.mif [FILE.mid]
    bool quiet = false;
};

// Pads the label with its colon to 10 characters, so "delimiter:" (10) fills the field exactly and
// every value starts at the 12th character.
void Line(const char* label, const std::string& value) {
    std::printf("%-10s %s\n", (std::string(label) + ":").c_str(), value.c_str());
}

std::string ErrorText(int kind, long offset, long line) {
    return std::string(mif::ParseErrorName(kind)) + " (kind " + std::to_string(kind) +
           ") at byte " + std::to_string(offset) + ", line " + std::to_string(line);
}

void PrintColumns(const mif::Source& source) {
    const std::vector<mifdriver::Column>& columns = source.GetSchema()->columns;
    Line("columns", std::to_string(columns.size()));
    // The name field starts 4 wide and grows to the longest column name, so the types line up
    // after it.
    size_t nameWidth = 4;
    for (const mifdriver::Column& c : columns) nameWidth = std::max(nameWidth, c.name.size());
    int n = 0;
    for (const mifdriver::Column& c : columns) {
        std::string flags;
        // Without a table the interface knows no flags of the columns.
        if (source.HasTable()) {
            // Lowering the name first lets MapKey or MAPKEY be marked as the key as well.
            if (features::Lower(c.name) == "mapkey") flags += " key";
            if (c.indexed) flags += " indexed";
        }
        // Columns are numbered from 1 in a 3-wide field; with names "id" and "population" the name
        // field is 10 wide.
        std::printf("  %-3d %-*s %s%s\n", ++n, static_cast<int>(nameWidth), c.name.c_str(),
                    features::HostColumnType(c).c_str(), flags.c_str());
    }
}

int RunInfo(const InfoOptions& o) {
    features::StderrReport report;
    mif::Source source(mif::SourceOptions::Pair(o.operands));
    // When resolving fails, nothing goes to stdout and the exit status is 1.
    if (!source.Resolve(report)) return kFailure;

    Line("file", source.MifPath());
    if (!source.Open(report)) {
        // Kind stays 0 when Open failed without a header parse error, and then no error line is
        // printed.
        int kind = 0, offset = 0, line = 0;
        source.HeaderError(kind, offset, line);
        if (kind != 0) Line("error", ErrorText(kind, offset, line) + " in the header");
        return kFailure;
    }
    const features::Schema& schema = *source.GetSchema();
    Line("mid file", source.HasTable() ? source.MidPath() : std::string("none"));
    // Warns only when the header declares columns; without columns, a missing .MID loses nothing.
    if (source.MidMissing() && !schema.columns.empty())
        report.Warning(source.MifPath() + ": no .MID file " + source.ExpectedMid() +
                       "; the attributes are not read");
    Line("version", schema.version != 0 ? std::to_string(schema.version) : "none");
    Line("charset", !schema.charset.empty() ? schema.charset : "none");
    Line("delimiter", features::Quote(std::string(1, schema.delimiter)));
    Line("coordsys", !schema.coordsys.empty() ? features::OneLine(schema.coordsys) : "none");
    if (schema.bounds)
        Line("bounds", "(" + features::FormatDouble(schema.bounds->xmin) + ", " +
                           features::FormatDouble(schema.bounds->ymin) + ") (" +
                           features::FormatDouble(schema.bounds->xmax) + ", " +
                           features::FormatDouble(schema.bounds->ymax) + ")");
    PrintColumns(source);

    // A summary from the source: the kinds of the objects, their points never fetched.
    std::map<int, long> kinds;
    bool coordinates = false; // every kind but the place holder has some
    Progress progress("info " + source.MifPath(), source.MifPath(), o.quiet, report);
    // Survey passes each object's kind to the first lambda, and the second updates the progress
    // from the walk's counts and the bytes read. The std::map keeps the kinds sorted by their
    // number.
    source.Survey(
        report,
        [&](TFgnEntityType kind) {
            ++kinds[kind];
            coordinates = coordinates || kind != FgnEntityUnknown;
        },
        [&] {
            const mif::Source::Walk& w = source.GetWalk();
            progress.Update(w.built + w.unbuilt, source.BytesRead());
        });
    progress.Done();
    const mif::Source::Walk& walk = source.GetWalk();
    std::string objects = std::to_string(walk.built);
    // Objects without a key are not counted in built: 10 built and 2 unbuilt print "10 (and 2
    // without a key)".
    if (walk.unbuilt > 0) objects += " (and " + std::to_string(walk.unbuilt) + " without a key)";
    Line("objects", objects);
    for (const auto& kind : kinds)
        std::printf("  %-8s %ld\n", features::HostKindName(static_cast<TFgnEntityType>(kind.first)),
                    kind.second);
    if (source.HasTable()) {
        long long rows = source.CountRows();
        std::string text = std::to_string(rows);
        // Only a shortfall is noted: 12 built objects and 10 rows give "10 (2 objects have no
        // row)". More rows than objects print as the count alone.
        if (rows < walk.built)
            text += " (" + std::to_string(walk.built - rows) +
                    (walk.built - rows == 1 ? " object has" : " objects have") + " no row)";
        Line("rows", text);
    }

    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Extents fails when the data section stopped early. Otherwise, with no header Bounds and only
    // place holder objects, there are no coordinates to span.
    if (!source.Extents(minX, maxX, minY, maxY)) {
        Line("extents", "unknown (the data section was not read to its end)");
    } else if (!schema.bounds && !coordinates) {
        Line("extents", "none (no coordinates)");
    } else {
        Line("extents", "x " + features::FormatDouble(minX) + " .. " +
                            features::FormatDouble(maxX) + ", y " + features::FormatDouble(minY) +
                            " .. " + features::FormatDouble(maxY) +
                            (schema.bounds ? " (the header's Bounds)" : " (of the objects)"));
    }
    // The data section's error is printed after the summary, so what was read comes first.
    if (walk.errKind != 0) Line("error", ErrorText(walk.errKind, walk.errOffset, walk.errLine));
    // Flushing stdout before ReportProblems keeps the printed summary ahead of any messages it
    // writes on stderr.
    std::fflush(stdout);
    return source.ReportProblems(report) ? kSuccess : kFailure;
}

} // namespace

Runner DefineInfo(CLI::App& command) {
    command.description("Show what a MIF/MID pair holds.");
    // The shared_ptr keeps the options alive after this function returns: CLI11 fills them while
    // parsing, and the returned runner reads them later.
    auto options = std::make_shared<InfoOptions>();
    AddOperands(command, options->operands);
    AddQuiet(command, options->quiet);
    return [options] {
        // Takes one or two operands; any other count returns CheckOperands' nonzero usage status
        // instead of running.
        if (int rc = CheckOperands("info", options->operands, 1, 2, "missing FILE.mif")) return rc;
        return RunInfo(*options);
    };
}

} // namespace mifkit

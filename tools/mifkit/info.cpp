// mifkit info: what a pair holds, in a few lines.
#include "mifkit.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

namespace mifkit {

const char kInfoHelp[] =
    "Prints the header of a MIF/MID pair (version, charset, delimiter, coordinate\n"
    "system clause as written, columns with their MIF types), the number of objects\n"
    "of each kind, the number of attribute rows and the extents. When the data\n"
    "section stops at an error, the error's kind, byte offset and line follow.\n"
    "\n"
    "Without FILE.mid, the .MID beside FILE.mif is read (its extension swapped, in\n"
    "the same case); when there is none, the objects are read without attributes.\n"
    "Exit status: 0 success, 1 a file is missing or malformed (what could be read\n"
    "is printed first), 2 usage error.\n";

namespace {

void Line(const char* label, const std::string& value) {
    std::printf("%-10s %s\n", (std::string(label) + ":").c_str(), value.c_str());
}

std::string ErrorText(int kind, long offset, long line) {
    return std::string(ParseErrorName(kind)) + " (kind " + std::to_string(kind) + ") at byte " +
           std::to_string(offset) + ", line " + std::to_string(line);
}

void PrintColumns(MIFReader& reader, CFgnTbl* table) {
    int count = reader.GetColumnCount();
    Line("columns", std::to_string(count));
    TFgnFmtErr err = FgnErrNone;
    std::vector<const CFgnTblClmn*> tableColumns;
    if (table != nullptr) {
        if (const std::list<const CFgnTblClmn*>* list = table->GetColumns(err))
            tableColumns.assign(list->begin(), list->end());
        // The generated MAPKEY column comes first and is not the header's.
        if (static_cast<int>(tableColumns.size()) == count + 1)
            tableColumns.erase(tableColumns.begin());
        if (static_cast<int>(tableColumns.size()) != count) tableColumns.clear();
    }
    size_t nameWidth = 4;
    for (int i = 0; i < count; ++i) {
        MIFColumnInfo info{};
        if (reader.GetColumnInfo(i, info) && info.name != nullptr)
            nameWidth = std::max(nameWidth, std::string(info.name).size());
    }
    for (int i = 0; i < count; ++i) {
        MIFColumnInfo info{};
        if (!reader.GetColumnInfo(i, info)) continue;
        std::string flags;
        if (!tableColumns.empty()) {
            CFgnTblClmn* column = const_cast<CFgnTblClmn*>(tableColumns[i]);
            if (column->GetKey(err) == FgnTrue) flags += " key";
            if (column->GetIndexed(err) == FgnTrue) flags += " indexed";
        }
        std::printf("  %-3d %-*s %s%s\n", i + 1, static_cast<int>(nameWidth),
                    info.name != nullptr ? info.name : "",
                    ColumnTypeText(info.type, info.width, info.decimals).c_str(), flags.c_str());
    }
}

long CountRows(CFgnTbl* table) {
    TFgnFmtErr err = FgnErrNone;
    long rows = 0;
    if (table->RewindRow() != FgnErrNone) return 0;
    while (table->DoneRow(err) != FgnTrue && err == FgnErrNone) {
        ++rows;
        table->StepRow();
    }
    return rows;
}

} // namespace

Runner DefineInfo(CLI::App& command) {
    command.description("Show what a MIF/MID pair holds.");
    auto options = std::make_shared<InfoOptions>();
    AddOperands(command, options->operands);
    AddQuiet(command, options->quiet);
    return [options] {
        if (int rc = CheckOperands("info", options->operands, 1, 2, "missing FILE.mif")) return rc;
        return RunInfo(*options);
    };
}

int RunInfo(const InfoOptions& options) {
    Pair pair;
    if (!ResolvePair(options.operands, pair)) return kFailure;

    MIFReader reader(pair.mif.c_str(), pair.mid.empty() ? nullptr : pair.mid.c_str());
    Line("file", pair.mif);
    if (!LoadPair(reader, pair)) {
        int kind = 0, offset = 0, line = 0;
        reader.GetError(kind, offset, line);
        if (kind != 0) Line("error", ErrorText(kind, offset, line) + " in the header");
        return kFailure;
    }
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* table = reader.GetCurrentTable(err);
    Line("mid file", table != nullptr ? pair.mid : std::string("none"));
    if (pair.midMissing && reader.GetColumnCount() > 0)
        FileError(pair.mif,
                  "no .MID file " + MidPathFor(pair.mif) + "; the attributes are not read");
    Line("version", reader.GetVersion() != 0 ? std::to_string(reader.GetVersion()) : "none");
    Line("charset", reader.GetCharset() != nullptr ? reader.GetCharset() : "none");
    Line("delimiter", Quote(std::string(1, reader.GetDelimiter()).c_str()));
    const char* clause = reader.GetCoordSysClause();
    Line("coordsys", clause != nullptr ? OneLine(clause) : "none");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool headerBounds = reader.GetHeaderBounds(x1, y1, x2, y2);
    if (headerBounds)
        Line("bounds", "(" + FormatDouble(x1) + ", " + FormatDouble(y1) + ") (" + FormatDouble(x2) +
                           ", " + FormatDouble(y2) + ")");
    PrintColumns(reader, table);

    std::map<int, long> kinds;
    bool coordinates = false; // every kind but the place holder has some
    Progress progress("info " + pair.mif, pair.mif, options.quiet);
    Walk walk = WalkObjects(
        reader,
        [&](const CFgnEntity& entity, long) {
            TFgnFmtErr e = FgnErrNone;
            TFgnEntityType type = const_cast<CFgnEntity&>(entity).GetType(e);
            ++kinds[type];
            coordinates = coordinates || type != FgnEntityUnknown;
            return true;
        },
        &progress);
    std::string objects = std::to_string(walk.built);
    if (walk.unbuilt > 0) objects += " (and " + std::to_string(walk.unbuilt) + " without a key)";
    Line("objects", objects);
    for (const auto& kind : kinds)
        std::printf("  %-8s %ld\n", KindName(static_cast<TFgnEntityType>(kind.first)), kind.second);
    if (table != nullptr) {
        long rows = CountRows(table);
        std::string text = std::to_string(rows);
        if (rows < walk.built)
            text += " (" + std::to_string(walk.built - rows) +
                    (walk.built - rows == 1 ? " object has" : " objects have") + " no row)";
        Line("rows", text);
    }

    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (reader.GetExtents(minX, maxX, minY, maxY) != FgnErrNone) {
        Line("extents", "unknown (the data section was not read to its end)");
    } else if (!headerBounds && !coordinates) {
        Line("extents", "none (no coordinates)");
    } else {
        Line("extents", "x " + FormatDouble(minX) + " .. " + FormatDouble(maxX) + ", y " +
                            FormatDouble(minY) + " .. " + FormatDouble(maxY) +
                            (headerBounds ? " (the header's Bounds)" : " (of the objects)"));
    }
    if (walk.errKind != 0) Line("error", ErrorText(walk.errKind, walk.errOffset, walk.errLine));
    std::fflush(stdout);
    bool clean = ReportWalk(pair.mif, walk);
    reader.UnloadData();
    return clean ? kSuccess : kFailure;
}

} // namespace mifkit

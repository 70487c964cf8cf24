// mifkit copy: reads a pair with MIFReader and writes it again with MIFWriter.
// The jobs it is made of live in their own files (see copy.h): the temporary
// output, the settings file, the CoordSys clause text and the hand-over from
// reader to writer. This file is the command: its options and its steps.
#include "copy.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>

namespace mifkit {

const char kCopyHelp[] =
    "Each .MID path is its .MIF path with the extension swapped, in the same case.\n"
    "\n"
    "--settings FILE gives the pattern mappings, arc step and character set of\n"
    "both sides; its [Coordinate System] COORDSYS must name the source's\n"
    "coordinate system, without Bounds.\n"
    "\n"
    "The copy names the source's CoordSys clause (without its Bounds, which the\n"
    "writer computes from the data) and Charset in a settings file of its own.\n"
    "A source without CoordSys is written with the writer's default clause,\n"
    "\"Coordsys Earth Projection 1,0\" (longitude/latitude); one without Charset\n"
    "with \"WindowsLatin1\".\n"
    "\n"
    "What the writer does not keep: the object order (objects are written sorted\n"
    "by key), a MAPKEY column beside other columns (it links rows to objects and\n"
    "is not written; the copy's keys are then numbers again), the rounding of\n"
    "rounded rectangles, Transform and Unique, and Float columns (written as\n"
    "Decimal). A source whose header has no columns gets one MAPKEY column\n"
    "holding the object keys, since the writer always writes a table.\n"
    "Exit status: 0 success, 1 the source is malformed or the copy cannot be\n"
    "written (nothing is left behind), 2 usage error.\n";

Runner DefineCopy(CLI::App& command) {
    command.description("Read the pair IN.mif/IN.mid and write it again as OUT.mif/OUT.mid.");
    auto options = std::make_shared<CopyOptions>();
    auto operands = std::make_shared<std::vector<std::string>>();
    AddOperands(command, *operands);
    AddSettings(command, options->settings, "read and write with FILE instead (see below)");
    AddQuiet(command, options->quiet);
    return [options, operands, &command] {
        if (int rc = CheckOperands("copy", *operands, 2, 2, "needs IN.mif and OUT.mif")) return rc;
        if (int rc = CheckSettings(command, options->settings)) return rc;
        options->in = (*operands)[0];
        options->out = (*operands)[1];
        return RunCopy(*options);
    };
}

namespace {

// Key texts ordered as the writer's match compares them.
struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return MIFWriter::CompareKeys(a.c_str(), b.c_str()) < 0;
    }
};
using KeySet = std::set<std::string, KeyLess>;

// The paths of one copy.
struct Target {
    Pair source;
    std::string out, outMid;    // where the copy goes
    std::string settings;       // the settings file both sides use
    bool ownSettings = false;   // written by the copy
    std::string tmpMif, tmpMid; // the copy until it is complete
};

bool IsDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Checks the operands as files: a readable source, an output that is no folder.
bool ResolveTarget(const CopyOptions& options, Target& t) {
    t.out = options.out;
    t.outMid = MidPathFor(t.out);
    if (!ResolvePair({options.in}, t.source)) return false;
    if (!options.settings.empty() && !CheckInputFile(options.settings, false)) return false;
    for (const std::string& path : {t.out, t.outMid}) {
        if (IsDirectory(path)) {
            FileError(path, std::strerror(EISDIR));
            return false;
        }
    }
    return true;
}

// The settings file exists (empty: no pattern mapping) before the reader
// builds its first style; its sections are added once the header is known.
bool PrepareSettings(const CopyOptions& options, TempOutput& temp, Target& t) {
    t.ownSettings = options.settings.empty();
    t.settings = t.ownSettings ? temp.File(0, "settings.ini") : options.settings;
    return !t.ownSettings || WriteSettings(t.settings, "", nullptr);
}

bool LoadSource(MIFReader& reader, const Pair& pair) {
    if (!LoadPair(reader, pair)) return false;
    if (pair.midMissing && reader.GetColumnCount() > 0) {
        FileError(pair.mif, "cannot copy without its .MID file " + MidPathFor(pair.mif) +
                                " (the header declares columns)");
        return false;
    }
    return true;
}

// The coordinate system, never changed by a copy: the one a --settings file
// names must be the source's; otherwise the copy's own file names it.
bool SettleCoordSys(MIFReader& reader, const Target& t) {
    const char* sourceClause = reader.GetCoordSysClause();
    std::string clause = sourceClause != nullptr ? WithoutBounds(OneLine(sourceClause)) : "";
    if (!t.ownSettings) {
        std::string named;
        if (!reader.GetSetting("Coordinate System", "COORDSYS", kDefaultClause, named)) {
            FileError(t.settings, "cannot be read");
            return false;
        }
        std::string wanted = sourceClause != nullptr ? clause : kDefaultClause;
        if (NamesBounds(named)) {
            // The writer adds its own Bounds line; a NonEarth clause with two does not read back.
            FileError(t.settings, "its COORDSYS names Bounds; name the clause without them, the "
                                  "writer computes the Bounds from the data");
            return false;
        }
        if (!SameSystem(named, wanted)) {
            FileError(t.settings, "names the coordinate system '" + named + "', the source's is '" +
                                      wanted + "'; a copy does not convert coordinates");
            return false;
        }
        return true;
    }
    if (sourceClause != nullptr && !Storable(clause)) {
        FileError(t.source.mif, "its CoordSys clause is longer than the " +
                                    std::to_string(MIFReader::GetSettingLimit()) +
                                    " characters a settings file can name; not copied");
        return false;
    }
    const char* charset = reader.GetCharset();
    if (charset != nullptr && !Storable(charset)) {
        FileError(t.source.mif, "its Charset cannot be named in a settings file; not copied");
        return false;
    }
    if (!WriteSettings(t.settings, clause, charset)) return false;
    // A header without CoordSys means longitude/latitude, which the writer's
    // default clause names; say so, since the copy's header now has a clause.
    if (sourceClause == nullptr)
        FileError(t.source.mif, std::string("has no CoordSys clause; the copy names the "
                                            "longitude/latitude default, ") +
                                    kDefaultClause);
    return true;
}

// The rows of the source table into the writer's table, which gets the same
// columns; the key texts the writer will match objects by go to rowKeys. A
// source without a table gets one MAPKEY column for the object keys.
bool CopyRows(const MIFReader& reader, CFgnTbl* table, CFgnTbl* outTable, const Target& t,
              KeySet& rowKeys, long& rows) {
    TFgnFmtErr err = FgnErrNone;
    rows = 0;
    if (table == nullptr) {
        if (outTable->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse) == FgnErrNone) return true;
        FileError(t.out, "its MAPKEY column cannot be added");
        return false;
    }
    if (const std::list<const CFgnTblClmn*>* columns = table->GetColumns(err)) {
        for (const CFgnTblClmn* column : *columns) {
            if (AddColumn(outTable, column) != FgnErrNone) {
                const char* name = column->GetName(err);
                FileError(t.source.mif, std::string("column '") + (name ? name : "") +
                                            "' cannot be copied (its name repeats another's)");
                return false;
            }
        }
    }
    std::vector<Field> fields;
    for (table->RewindRow(); CurrentFields(table, fields); table->StepRow()) {
        ++rows;
        std::string where = "row " + std::to_string(rows);
        if (outTable->AddRow() != FgnErrNone) {
            FileError(t.source.mid, where + " cannot be added");
            return false;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            const Field& field = fields[i];
            double value = 0;
            const double* asRead = FloatAsRead(reader, fields, i, value) ? &value : nullptr;
            if (TFgnFmtErr rc = SetField(outTable, field, asRead)) {
                const char* name = field.column->GetName(err);
                FileError(t.source.mid,
                          where + ", column '" + (name ? name : "") + "': " + CodeName(rc));
                return false;
            }
            std::string key;
            if (const_cast<CFgnTblClmn*>(field.column)->GetKey(err) == FgnTrue &&
                MIFWriter::GetKeyText(field.column, field.data, key))
                rowKeys.insert(key);
        }
        if (outTable->UpdateRow() != FgnErrNone) {
            FileError(t.source.mid, where + " cannot be added");
            return false;
        }
    }
    return true;
}

// Every object of the source to the writer; false after reporting.
bool CopyObjects(MIFReader& reader, MIFWriter& writer, CFgnTbl* table, CFgnTbl* outTable,
                 const KeySet& rowKeys, long rows, const Target& t, Progress& progress) {
    bool ok = true;
    Walk walk = WalkObjects(
        reader,
        [&](const CFgnEntity& entity, long index) {
            TFgnFmtErr e = FgnErrNone;
            const char* key = entity.GetKey(e);
            if (table == nullptr) {
                // The one MAPKEY column holds the generated keys, which are numbers.
                outTable->AddRow();
                outTable->SetInt4Field("MAPKEY", std::strtol(key, nullptr, 10));
                outTable->UpdateRow();
            } else if (index <= rows && key != nullptr && rowKeys.count(key) == 0) {
                // The writer would not find this object's row and would write it empty.
                FileError(t.source.mif, "object " + std::to_string(index) + ": its key '" + key +
                                            "' does not survive the writer's row matching (a Float "
                                            "or Decimal MAPKEY column); not copied");
                ok = false;
                return false;
            }
            if (TFgnFmtErr rc = CopyEntity(writer, entity)) {
                FileError(t.source.mif, "object " + std::to_string(index) + " (" +
                                            KindName(const_cast<CFgnEntity&>(entity).GetType(e)) +
                                            "): the writer refused it: " + CodeName(rc));
                ok = false;
                return false;
            }
            return true;
        },
        &progress);
    return ok && ReportWalk(t.source.mif, walk);
}

} // namespace

int RunCopy(const CopyOptions& options) {
    Target t;
    if (!ResolveTarget(options, t)) return kFailure;
    TempOutput temp;
    if (!temp.Create(t.out) || !PrepareSettings(options, temp, t)) return kFailure;

    const Pair& source = t.source;
    MIFReader reader(source.mif.c_str(), source.mid.empty() ? nullptr : source.mid.c_str(),
                     t.settings.c_str());
    if (!LoadSource(reader, source) || !SettleCoordSys(reader, t)) return kFailure;

    t.tmpMif = temp.File(1, BaseName(t.out));
    t.tmpMid = temp.File(2, BaseName(t.outMid));
    MIFWriter writer(t.tmpMif.c_str(), t.tmpMid.c_str(), t.settings.c_str());
    if (TFgnFmtErr rc = writer.LoadData()) {
        FileError(t.out, std::string("cannot be written: ") + CodeName(rc));
        return kFailure;
    }
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* outTable = writer.AddTable(BaseName(t.out).c_str(), FgnTrue, err);
    if (outTable == nullptr) {
        FileError(t.outMid, std::string("cannot be written: ") + CodeName(err));
        return kFailure;
    }

    // Rows first: the writer matches them to objects by key when it saves.
    CFgnTbl* table = reader.GetCurrentTable(err);
    KeySet rowKeys;
    long rows = 0;
    if (!CopyRows(reader, table, outTable, t, rowKeys, rows)) return kFailure;
    Progress progress("copy " + source.mif, source.mif, options.quiet);
    if (!CopyObjects(reader, writer, table, outTable, rowKeys, rows, t, progress)) return kFailure;

    progress.Note("saving");
    TFgnFmtErr saved = writer.SaveData();
    progress.Done();
    writer.UnloadData();
    reader.UnloadData();
    if (saved != FgnErrNone) {
        const char* why = writer.GetSaveError();
        FileError(t.out,
                  std::string("cannot be written: ") + (why != nullptr ? why : CodeName(saved)));
        return kFailure;
    }
    return TempOutput::Publish(t.tmpMif, t.tmpMid, t.out, t.outMid) ? kSuccess : kFailure;
}

} // namespace mifkit

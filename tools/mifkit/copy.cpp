// mifkit copy: a MIF pair read and written again, MIF source -> MIF sink.
#include "mif_sink.h"
#include "mif_source.h"
#include "mifkit.h"
#include "output_files.h"

#include "files.h"

#include <CLI/CLI.hpp>
#include <mifdriver/mif_writer.h>

#include <cerrno>
#include <cstring>

namespace mifkit {

// The default CoordSys clause is pasted in from MIFWriter, so the help text follows whatever
// clause the writer uses.
std::string CopyHelp() {
    return std::string(
        "The .MID of IN is found beside it in any letter case (the same case first);\n"
        "the .MID of OUT is its path with the extension swapped, in the same case.\n"
        "\n"
        "--settings FILE gives the pattern mappings, arc step and character set of\n"
        "both sides; its [Coordinate System] COORDSYS must name the source's\n"
        "coordinate system, without Bounds.\n"
        "\n"
        "The copy names the source's CoordSys clause (without its Bounds, which the\n"
        "writer computes from the data) and Charset in a settings file of its own.\n"
        "A source without CoordSys is written with the writer's default clause,\n"
        "\"" +
        std::string(MIFWriter::kDefaultCoordSys) +
        "\" (longitude/latitude); one without Charset\n"
        "with \"WindowsLatin1\".\n"
        "\n"
        "What the writer does not keep: the object order (objects are written sorted\n"
        "by key), a MAPKEY column beside other columns (it links rows to objects and\n"
        "is not written; the copy's keys are then numbers again), the rounding of\n"
        "rounded rectangles, Transform and Unique, and Float columns (written as\n"
        "Decimal). A source whose header has no columns gets one MAPKEY column\n"
        "holding the object keys, since the writer always writes a table.\n"
        "Exit status: 0 success, 1 the source is malformed or the copy cannot be\n"
        "written (nothing is left behind), 2 usage error.\n");
}

namespace {

struct CopyOptions {
    std::string in;       // IN.mif
    std::string out;      // OUT.mif
    std::string settings; // empty: the copy writes its own
    bool quiet = false;
};

// All checks run before any output is opened: the source's files are resolved, the settings file
// is checked, and neither output path may be a directory. The outputs are opened before the
// source, and the .MID check needs the opened source's schema.
int RunCopy(const CopyOptions& o) {
    features::StderrReport report;
    mif::SourceOptions in;
    in.mif = o.in;
    mif::Source source(in);
    std::string outMid = mif::MidPathFor(o.out);
    if (!source.Resolve(report)) return kFailure;
    if (!o.settings.empty() && !features::CheckInputFile(o.settings, false, report))
        return kFailure;
    // A directory at either output path is reported with the system's EISDIR message before
    // OutputFiles touches anything.
    for (const std::string& path : {o.out, outMid}) {
        if (features::IsDirectory(path)) {
            report.Error(path + ": " + std::strerror(EISDIR));
            return kFailure;
        }
    }
    OutputFiles output({o.out, outMid});
    if (!output.Open(report) || !source.Open(report)) return kFailure;
    // A missing .MID is accepted only when the header declares no columns, since there are then no
    // rows to carry.
    if (source.MidMissing() && !source.GetSchema()->columns.empty()) {
        report.Error(o.in + ": cannot copy without its .MID file " + source.ExpectedMid() +
                     " (the header declares columns)");
        return kFailure;
    }
    Progress progress("copy " + o.in, o.in, o.quiet, report);
    mif::SinkOptions out;
    out.settings = o.settings;
    out.source = o.in;
    out.sourceRows = source.MidPath();
    // The filter and stage callbacks hold source and progress by reference; both are declared
    // before sink and live until Run returns.
    out.where = [&source](const features::Feature& f) { return source.Where(f); };
    out.stage = [&progress](const char* stage) { progress.Note(stage); };
    mif::Sink sink(output, out);
    // The stage list is empty, so no stage sits between source and sink.
    std::vector<std::unique_ptr<features::Stage>> stages;
    features::Outcome outcome =
        features::Run(source, stages, sink, report, nullptr, progress.Callback());
    // Every outcome other than Failed counts as success.
    return outcome == features::Outcome::Failed ? kFailure : kSuccess;
}

} // namespace

Runner DefineCopy(CLI::App& command) {
    command.description("Read the pair IN.mif/IN.mid and write it again as OUT.mif/OUT.mid.");
    // Options and operands live in shared pointers because CLI parsing fills them after DefineCopy
    // returns and the returned runner reads them later; command is captured by reference and must
    // outlive the runner.
    auto options = std::make_shared<CopyOptions>();
    auto operands = std::make_shared<std::vector<std::string>>();
    AddOperands(command, *operands);
    AddSettings(command, options->settings, "read and write with FILE instead (see below)");
    AddQuiet(command, options->quiet);
    return [options, operands, &command] {
        // Exactly two operands are required; a nonzero code from either check is returned as the
        // exit status.
        if (int rc = CheckOperands("copy", *operands, 2, 2, "needs IN.mif and OUT.mif")) return rc;
        if (int rc = CheckSettings(command, options->settings)) return rc;
        options->in = (*operands)[0];
        options->out = (*operands)[1];
        return RunCopy(*options);
    };
}

} // namespace mifkit

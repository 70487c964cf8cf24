// mifkit convert: any format to any other, source -> sink from the format
// registry: a MIF/MID pair as a GeoJSON FeatureCollection, GeoJSON lines or
// sequences or CSV; GeoJSON as a MIF/MID pair. Each object is written out at
// once, so memory stays flat however large the input (a MIF pair written
// from GeoJSON takes a first pass for its columns and Charset); the output
// appears only when the whole input converted.
#include "mif_source.h"
#include "mifkit.h"
#include "output_files.h"
#include "registry.h"
#include "settings.h"

#include "files.h"
#include "text_format.h"

#include <CLI/CLI.hpp>

namespace mifkit {

// Help text shown after the option list; the exit statuses it names are the ones this file
// returns: kSuccess and kFailure from Run and the checks, and UsageError for bad operands or
// options.
std::string ConvertHelp() {
    return std::string(
        "The output format follows OUT's extension: .geojson or .json (one\n"
        "FeatureCollection), .geojsonl (one Feature per line), .geojsons (one Feature\n"
        "per line, each after a record separator), .csv (a WKT column, then the\n"
        "attribute columns, then the style columns); --format overrides it.\n"
        "Regions become polygons with their holes; arcs and ellipses become points at\n"
        "the settings' arc step. Texts are converted to UTF-8 from the file's Charset.\n"
        "GeoJSON input (a FeatureCollection, or one Feature per line), known by its\n"
        "content, converts to OUT.mif and OUT.mid: Point (a text when it has a \"text\"\n"
        "property), LineString, MultiLineString and (Multi)Polygon become one object\n"
        "each, MultiPoint and GeometryCollection one object per part with a copy of\n"
        "the row; the columns follow the property values; the simplestyle and mif:\n"
        "keys give the styles back; --charset names the Charset written.\n"
        "The output appears only when the whole input converted.\n"
        "Exit status: 0 success, 1 a file is missing, malformed or cannot be written,\n"
        "2 usage error.\n");
}

namespace {

// Filled by the option parser in DefineConvert and read only after parsing. An empty format means
// OUT's extension decides, and an empty charset means the GeoJSON writer chooses the Charset.
struct ConvertOptions {
    std::string in;
    std::string out;
    std::string format;
    std::string settings;
    std::string charset; // GeoJSON input: the Charset of the pair written, empty: chosen
    bool quiet = false;
};

// No stages are given, so each feature goes straight from the source to the sink. Only
// Outcome::Failed gives kFailure; every other outcome, warnings included, counts as success.
int Run(features::Source& source, features::Sink& sink, features::StderrReport& report,
        Progress& progress) {
    std::vector<std::unique_ptr<features::Stage>> stages;
    features::Outcome outcome =
        features::Run(source, stages, sink, report, nullptr, progress.Callback());
    return outcome == features::Outcome::Failed ? kFailure : kSuccess;
}

// GeoJSON to a MIF pair.
int ToMif(const ConvertOptions& o, const formats::Format& format) {
    features::StderrReport report;
    // This is rejected before any file is touched, since this direction reads no settings file.
    if (!o.settings.empty()) return UsageError("convert: --settings applies to MIF input only");
    if (!features::CheckInputFile(o.in, true, report)) return kFailure;
    // The format is told from IN's content. A null source means no reader exists for it, and a
    // name equal to the target format means IN is already a MIF pair.
    const formats::Format& input = formats::Sniffed(o.in);
    if (input.source == nullptr || input.name == format.name)
        return UsageError("convert: " + o.in +
                          " is not GeoJSON; a pair is written again with 'mifkit copy'");
    // Every path the pair writes, MIF and MID, is checked against IN before anything is opened, so
    // overwriting IN ends as a usage error rather than a failure.
    std::vector<std::string> outputs = format.outputs(o.out);
    for (const std::string& path : outputs)
        if (features::SameFile(o.in, path))
            return UsageError("convert: the output would overwrite the input " + o.in);
    formats::Options in;
    in.path = o.in;
    in.quiet = o.quiet;
    std::unique_ptr<features::Source> source = input.source(in);
    if (!source->Open(report)) return kFailure;
    OutputFiles output(outputs);
    Progress progress("convert " + o.in, o.in, o.quiet, report);
    formats::Options out;
    out.path = o.out;
    out.output = &output;
    out.source = o.in;
    out.charset = o.charset;
    // The sink is declared after source and progress, so it is destroyed first and these captured
    // references never outlive their objects.
    out.where = [&source](const features::Feature& f) { return source->Where(f); };
    out.stage = [&progress](const char* stage) { progress.Note(stage); };
    std::unique_ptr<features::Sink> sink = format.sink(out);
    return Run(*source, *sink, report, progress);
}

int RunConvert(const ConvertOptions& o) {
    // The name comes from --format or else from OUT's extension, lowercased, so "x.GeoJSON" and
    // "--format GEOJSON" both find "geojson".
    std::string named = features::Lower(o.format.empty() ? features::ExtensionOf(o.out) : o.format);
    const formats::Format* format = formats::Named(named);
    // A known format that has no sink can only be read, so it is treated like an unknown name.
    if (format == nullptr || format->sink == nullptr)
        return UsageError(o.format.empty()
                              ? "convert: cannot tell the format from " + o.out +
                                    "; name it with --format (" + formats::Names() + ")"
                              : "convert: unknown --format '" + o.format + "' (" +
                                    formats::Names() + ")");
    // A format that writes more than one file is the MIF/MID pair, which only GeoJSON input can
    // reach; every other format takes a MIF pair as input.
    if (format->outputs(o.out).size() > 1) return ToMif(o, *format);
    // A format recognised from IN's content means IN is GeoJSON, and GeoJSON can reach only the
    // pair target handled above.
    if (formats::Sniffed(o.in).sniff != nullptr)
        return UsageError("convert: " + o.in + " holds GeoJSON, which converts to .mif only");
    if (!o.charset.empty()) return UsageError("convert: --charset applies to GeoJSON input only");

    features::StderrReport report;
    mif::SourceOptions in;
    in.mif = o.in;
    mif::Source source(in);
    // Resolve finds the pair's paths before Open, so both the MIF and the MID can be compared with
    // OUT first.
    if (!source.Resolve(report)) return kFailure;
    // An empty path, such as a MID that was not found, is skipped.
    for (const std::string& input : {source.MifPath(), source.MidPath()})
        if (!input.empty() && features::SameFile(input, o.out))
            return UsageError("convert: the output would overwrite the input " + input);
    // Only a settings file named on the command line must exist; the default one is left to
    // mif::Settings.
    if (!o.settings.empty() && !features::CheckInputFile(o.settings, false, report))
        return kFailure;
    if (!source.Open(report)) return kFailure;
    // The warning is given only when the header declares columns; with none, the missing MID loses
    // nothing.
    if (source.MidMissing() && !source.GetSchema()->columns.empty())
        report.Warning(source.MifPath() + ": no .MID file " + source.ExpectedMid() +
                       "; the features are written without attributes");

    // The pattern names and arc step of the settings file (or vurevi.ini here).
    mif::Settings settings(o.settings);
    OutputFiles output(format->outputs(o.out));
    formats::Options out;
    out.path = o.out;
    out.output = &output;
    out.source = o.in;
    // The arc step sets how densely arcs and ellipses are turned into points.
    out.arcStep = settings.ArcStep();
    out.names = settings.Names();
    std::unique_ptr<features::Sink> sink = format->sink(out);
    Progress progress("convert " + o.in, o.in, o.quiet, report);
    int status = Run(source, *sink, report, progress);
    // The "not written" message is added only when the source failed; other failures get no extra
    // message here.
    if (status != kSuccess && source.Failed())
        report.Error(o.out + ": not written: the input did not convert completely");
    return status;
}

} // namespace

// Registers the options and returns a runner that is called after parsing. The options and
// operands are held by shared_ptr so the lambda keeps them alive; command is captured by reference
// and must outlive the runner.
Runner DefineConvert(CLI::App& command) {
    command.description("Convert the pair IN.mif/IN.mid to GeoJSON or CSV, or GeoJSON to MIF/MID.");
    auto options = std::make_shared<ConvertOptions>();
    auto operands = std::make_shared<std::vector<std::string>>();
    AddOperands(command, *operands);
    command.add_option("--format", options->format, "geojson, geojsonl, geojsons, csv or mif")
        ->type_name("NAME");
    command
        .add_option("--charset", options->charset,
                    "GeoJSON to MIF: the Charset written (default WindowsLatin1 when every "
                    "text fits, else UTF-8)")
        ->type_name("NAME");
    AddSettings(command, options->settings,
                "pattern names and arc step (default: vurevi.ini here, if any)");
    AddQuiet(command, options->quiet);
    return [options, operands, &command] {
        // Exactly two operands: at least two and at most two.
        if (int rc = CheckOperands("convert", *operands, 2, 2, "needs IN and OUT")) return rc;
        if (int rc = CheckSettings(command, options->settings)) return rc;
        // A count above zero with an empty value means the option was given an empty string.
        if (command.count("--format") > 0 && options->format.empty())
            return UsageError("convert: --format needs a value");
        if (command.count("--charset") > 0 && options->charset.empty())
            return UsageError("convert: --charset needs a value");
        // Operands are copied into the options only after every check has passed.
        options->in = (*operands)[0];
        options->out = (*operands)[1];
        return RunConvert(*options);
    };
}

} // namespace mifkit

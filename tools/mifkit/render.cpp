// mifkit render: a picture of a MIF file, as SVG or PNG: the MIF source (the
// objects alone) into the picture sink.
#include "render.h"

#include "mif_source.h"
#include "mifkit.h"
#include "output_files.h"
#include "picture_sink.h"

#include "files.h"
#include "text_format.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

namespace mifkit {

// Help text for the render command. It names the exit statuses that RunRender returns: kFailure
// also covers a data section that stopped early.
std::string RenderHelp() {
    return std::string(
        "Draws every object of a MIF file with its own style, in file order, as SVG or\n"
        "PNG (chosen by the output's extension). The picture fits the data with a small\n"
        "margin, Y growing upward; --bbox draws that map window instead.\n"
        "\n"
        "Texts too small to read are left out; vertices closer than half a pixel are\n"
        "merged. When the data section stops at an error, the objects before it are\n"
        "drawn and the picture is written.\n"
        "Exit status: 0 success, 1 the file cannot be read or drawn, or its data\n"
        "section stopped at an error (the picture is still written), 2 usage error.\n");
}

namespace {

// from_chars accepts neither leading spaces nor '+', and the whole text must be used, so "12px"
// and " 12" fail. A value beyond int fails with result_out_of_range.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

} // namespace

// Each of the four numbers must be followed by a comma, except the last, which must end the text.
// "1,2,3,4" passes; "1,2,3" and "1,2,3,4," fail, and so do spaces. from_chars reads "inf" and
// "nan", so isfinite rejects them.
bool ParseBbox(const std::string& text, double bbox[4]) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 4; ++i) {
        auto r = std::from_chars(p, end, bbox[i]);
        if (r.ec != std::errc() || !std::isfinite(bbox[i])) return false;
        p = r.ptr;
        if (i < 3) {
            if (p == end || *p != ',') return false;
            ++p;
        }
    }
    return p == end;
}

namespace {

// The option texts as given; checked here so that the messages name the rule.
struct RenderWords {
    std::vector<std::string> operands;
    std::string width, height, bbox, background;
};

// Checks run in this order: width, height, bbox, background, operands. The first failure returns
// its usage status. An option that was not given keeps its RenderOptions default.
int CheckRenderWords(const RenderWords& w, RenderOptions& options) {
    auto pixels = [](const char* name, const std::string& text, int& value) {
        // Empty text means the option was not given, so the value stays 0 and RunRender derives
        // it.
        if (text.empty()) return int(kSuccess);
        if (!ParseInt(text, value) || value < 1 || value > 32767)
            return UsageError(std::string("option '") + name +
                              "' needs a number of pixels from 1 to 32767, not '" + text + "'");
        return int(kSuccess);
    };
    if (int rc = pixels("--width", w.width, options.width)) return rc;
    if (int rc = pixels("--height", w.height, options.height)) return rc;
    if (!w.bbox.empty()) {
        if (!ParseBbox(w.bbox, options.bbox))
            return UsageError("option '--bbox' needs XMIN,YMIN,XMAX,YMAX (four numbers), not '" +
                              w.bbox + "'");
        options.hasBbox = true;
    }
    if (!w.background.empty()) {
        if (w.background != "white" && w.background != "transparent")
            return UsageError("option '--background' is white or transparent, not '" +
                              w.background + "'");
        // Only the two words are accepted; "white" leaves transparent false.
        options.transparent = w.background == "transparent";
    }
    // Exactly two operands are required: the input, then the output.
    if (int rc = CheckOperands("render", w.operands, 2, 2, "needs FILE.mif and OUT.svg or OUT.png"))
        return rc;
    options.input = w.operands[0];
    options.output = w.operands[1];
    return kSuccess;
}

} // namespace

// The option texts live in a shared RenderWords. CLI11 writes into them during parsing, after this
// function returns, and the returned runner keeps them alive until it runs.
Runner DefineRender(CLI::App& command) {
    command.description("Draw the objects of a MIF file as a picture.");
    auto words = std::make_shared<RenderWords>();
    AddOperands(command, words->operands);
    command.add_option("--width", words->width, "picture width in pixels (default 1024)")
        ->type_name("N");
    command
        .add_option("--height", words->height,
                    "picture height in pixels (default: from the aspect ratio)")
        ->type_name("N");
    command.add_option("--bbox", words->bbox, "draw this map window instead of the extents")
        ->type_name("XMIN,YMIN,XMAX,YMAX");
    command.add_option("--background", words->background, "white (default) or transparent (PNG)")
        ->type_name("COLOUR");
    auto quiet = std::make_shared<bool>(false);
    AddQuiet(command, *quiet);
    return [words, quiet] {
        RenderOptions options;
        options.quiet = *quiet;
        if (int rc = CheckRenderWords(*words, options)) return rc;
        return RunRender(options);
    };
}

// Takes a RenderOptions directly, so it checks the values again. Here 0 is allowed for width and
// height, meaning derive it.
int RunRender(const RenderOptions& o) {
    // The extension is lowercased first, so OUT.PNG and out.Svg are accepted.
    std::string ext = features::Lower(features::ExtensionOf(o.output));
    if (ext != "svg" && ext != "png")
        return UsageError("render: the output must end in .svg or .png: " + o.output);
    if (o.width < 0 || o.height < 0 || o.width > 32767 || o.height > 32767)
        return UsageError("render: the picture size must be from 1 to 32767 pixels");
    if (o.hasBbox) {
        for (double v : o.bbox)
            if (!std::isfinite(v) || std::fabs(v) > 1e15)
                return UsageError("render: --bbox needs finite numbers within 1e15");
        // Written with negated < so that equal bounds are refused as an empty window.
        if (!(o.bbox[0] < o.bbox[2]) || !(o.bbox[1] < o.bbox[3]))
            return UsageError("render: --bbox is empty or inverted: XMIN must be below XMAX and "
                              "YMIN below YMAX");
    }
    features::StderrReport report;
    // The objects alone, their style numbers as the file writes them; a data
    // section that stops at an error still gives the picture of what came before.
    mif::SourceOptions in;
    in.mif = o.input;
    in.readRows = false;
    in.tolerant = true;
    mif::Source source(in);
    // The source is resolved before the same-file check. This way the check compares against what
    // Resolve accepted, and nothing has been opened yet when the check refuses.
    if (!source.Resolve(report)) return kFailure;
    // Drawing onto the input is a usage error (exit 2), not a failure.
    if (features::SameFile(o.input, o.output))
        return UsageError("render: the output would overwrite the input " + o.input);
    if (!source.Open(report)) return kFailure;

    render::PictureOptions picture;
    picture.png = ext == "png";
    picture.width = o.width;
    picture.height = o.height;
    picture.transparent = o.transparent;
    picture.source = o.input;
    // The lambda holds source by reference, so picture must not be used after source is gone.
    picture.where = [&source](const features::Feature& f) { return source.Where(f); };
    if (o.hasBbox) {
        std::string why;
        // margin is false: a window from --bbox is drawn as given, without the 3 % margin MakeView
        // adds around data extents.
        if (!render::MakeView(o.bbox[0], o.bbox[1], o.bbox[2], o.bbox[3], false, o.width, o.height,
                              picture.view, why))
            return UsageError("render: --bbox: " + why);
        picture.hasView = true;
    }
    OutputFiles output({o.output}, true);
    render::PictureSink sink(output, picture);
    // The Progress is destroyed on every return below, and that erases its line before the shell
    // prompt.
    Progress progress("render " + o.input, o.input, o.quiet, report);
    std::vector<std::unique_ptr<features::Stage>> stages;
    // Reading and drawing each take about as long: the source reads ahead on
    // a thread of its own.
    if (features::Run(source, stages, sink, report, nullptr, progress.Callback(), true) ==
        features::Outcome::Failed)
        return kFailure;
    const mif::Source::Walk& walk = source.GetWalk();
    // Because the source reads tolerantly, a stopped data section is not a Failed outcome. It is
    // reported here as a warning with exit status 1, after the picture of the objects before it
    // has been produced.
    if (walk.errKind != 0) {
        report.Warning(o.input + ":" + std::to_string(walk.errLine) +
                       ": warning: the data section stopped at byte " +
                       std::to_string(walk.errOffset) + " (" + mif::ParseErrorName(walk.errKind) +
                       "); the picture shows the " + std::to_string(walk.built) +
                       (walk.built == 1 ? " object" : " objects") + " before it");
        return kFailure;
    }
    return kSuccess;
}

} // namespace mifkit

// mifkit render: reads a file through the reader interface, fits it into the
// picture and hands every object to the scene builder, which feeds the SVG or
// the PNG back end. The picture is written under a temporary name and renamed
// into place only when it is complete.
#include "render.h"

#include "legacy.h"
#include "render_backends.h"
#include "render_scene.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace mifkit {
using namespace legacy;

const char kRenderHelp[] =
    "Draws every object of a MIF file with its own style, in file order, as SVG or\n"
    "PNG (chosen by the output's extension). The picture fits the data with a small\n"
    "margin, Y growing upward; --bbox draws that map window instead.\n"
    "\n"
    "Texts too small to read are left out; vertices closer than half a pixel are\n"
    "merged. When the data section stops at an error, the objects before it are\n"
    "drawn and the picture is written.\n"
    "Exit status: 0 success, 1 the file cannot be read or drawn, or its data\n"
    "section stopped at an error (the picture is still written), 2 usage error.\n";

namespace {

bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

// The lower-case extension of a path, without the dot.
std::string Extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A new empty file beside path, with the permissions a new file gets; its
// name, or empty with why.
std::string TempBeside(const std::string& path, std::string& why) {
    std::string name = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return std::string();
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    return name;
}

} // namespace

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

int CheckRenderWords(const RenderWords& w, RenderOptions& options) {
    auto pixels = [](const char* name, const std::string& text, int& value) {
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
        options.transparent = w.background == "transparent";
    }
    if (int rc = CheckOperands("render", w.operands, 2, 2, "needs FILE.mif and OUT.svg or OUT.png"))
        return rc;
    options.input = w.operands[0];
    options.output = w.operands[1];
    return kSuccess;
}

} // namespace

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

int RunRender(const RenderOptions& o) {
    using namespace render;
    std::string ext = Extension(o.output);
    if (ext != "svg" && ext != "png")
        return UsageError("render: the output must end in .svg or .png: " + o.output);
    if (o.width < 0 || o.height < 0 || o.width > 32767 || o.height > 32767)
        return UsageError("render: the picture size must be from 1 to 32767 pixels");
    if (o.hasBbox) {
        for (double v : o.bbox)
            if (!std::isfinite(v) || std::fabs(v) > 1e15)
                return UsageError("render: --bbox needs finite numbers within 1e15");
        if (!(o.bbox[0] < o.bbox[2]) || !(o.bbox[1] < o.bbox[3]))
            return UsageError("render: --bbox is empty or inverted: XMIN must be below XMAX and "
                              "YMIN below YMAX");
    }
    if (!CheckInputFile(o.input, true)) return kFailure;
    if (SameFile(o.input, o.output))
        return UsageError("render: the output would overwrite the input " + o.input);

    // An empty settings file keeps the style numbers as the file writes them.
    MIFReader reader(o.input.c_str(), nullptr, "/dev/null");
    Pair pair;
    pair.mif = o.input;
    if (!LoadPair(reader, pair)) return kFailure;

    // Without --bbox the view is known only once every object has been read:
    // the items are recorded (their vertices already merged as far as any
    // view of the data seen so far allows) and replayed into the picture.
    View view;
    std::string why;
    Recorder recorder;
    Walk walk;
    long bad = 0;
    std::unique_ptr<Output> out;
    std::string temp;
    auto open = [&]() {
        temp = TempBeside(o.output, why);
        if (temp.empty()) return false;
        out = ext == "svg" ? OpenSvg(temp, view, !o.transparent, why)
                           : OpenPng(temp, view, !o.transparent, why);
        if (out != nullptr) return true;
        std::remove(temp.c_str());
        return false;
    };
    auto cannotCreate = [&]() {
        FileError(o.output, "cannot be created: " + why);
        reader.UnloadData();
        return kFailure;
    };
    features::StderrReport progressReport;
    Progress progress("render " + o.input, o.input, o.quiet, progressReport);
    if (o.hasBbox) {
        if (!MakeView(o.bbox[0], o.bbox[1], o.bbox[2], o.bbox[3], false, o.width, o.height, view,
                      why)) {
            reader.UnloadData();
            return UsageError("render: --bbox: " + why);
        }
        if (!open()) return cannotCreate();
        Fitter fitter(view, 1, 0, 0, *out);
        SceneBuilder builder(Frame{view.minX, view.maxY, view.scale}, fitter, reader.GetCharset());
        builder.SetMerge(0.5);
        walk = WalkObjects(
            reader,
            [&](const CFgnEntity& entity, long index) {
                if (builder.Add(entity)) return true;
                bad = index;
                return false;
            },
            &progress);
    } else {
        Extents extents;
        SceneBuilder builder(Frame{0, 0, 1}, recorder, reader.GetCharset());
        walk = WalkObjects(
            reader,
            [&](const CFgnEntity& entity, long index) {
                if (!AddExtents(entity, extents)) {
                    bad = index;
                    return false;
                }
                if (extents.any) {
                    double bound = ScaleBound(extents.maxX - extents.minX,
                                              extents.maxY - extents.minY, o.width, o.height);
                    // A quarter pixel: the picture merges again at half a pixel.
                    builder.SetMerge(0.25 / bound);
                }
                if (builder.Add(entity)) return true;
                bad = index;
                return false;
            },
            &progress);
        if (bad == 0 && !extents.any) {
            FileError(o.input, "no object has coordinates, so there is nothing to fit the picture "
                               "to; give --bbox to draw a window");
            reader.UnloadData();
            return kFailure;
        }
        if (bad == 0 && !MakeView(extents.minX, extents.minY, extents.maxX, extents.maxY, true,
                                  o.width, o.height, view, why)) {
            FileError(o.input, why);
            reader.UnloadData();
            return kFailure;
        }
    }
    progress.Done();
    reader.UnloadData();
    if (bad != 0) {
        if (out != nullptr) {
            out.reset();
            std::remove(temp.c_str());
        }
        FileError(o.input, "object " + std::to_string(bad) +
                               " has a coordinate that is not a number or lies beyond 1e15; "
                               "nothing was written");
        return kFailure;
    }
    if (out == nullptr) {
        if (!open()) return cannotCreate();
        Fitter fitter(view, view.scale, -view.minX * view.scale, view.maxY * view.scale, *out);
        recorder.Replay(fitter);
    }
    bool finished = out->Finish(why);
    out.reset();
    if (!finished || std::rename(temp.c_str(), o.output.c_str()) != 0) {
        if (finished) why = std::strerror(errno);
        std::remove(temp.c_str());
        FileError(o.output, "cannot be written: " + why);
        return kFailure;
    }
    if (walk.errKind != 0) {
        FileError(o.input + ":" + std::to_string(walk.errLine),
                  std::string("warning: the data section stopped at byte ") +
                      std::to_string(walk.errOffset) + " (" + ParseErrorName(walk.errKind) +
                      "); the picture shows the " + std::to_string(walk.built) +
                      (walk.built == 1 ? " object" : " objects") + " before it");
        return kFailure;
    }
    return kSuccess;
}

} // namespace mifkit

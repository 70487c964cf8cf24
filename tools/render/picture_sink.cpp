// The picture sink: the view, the items, and the output they go to.
#include "picture_sink.h"

#include "backends.h"

namespace render {

// Holds the options, the back end, and either the fitter, for a given window, or the recorder and
// extents, for one fitted later.
struct PictureSink::Impl {
    features::Output& output;
    PictureOptions o;
    std::string charset;
    std::unique_ptr<Output> out;
    std::unique_ptr<Fitter> fitter;
    std::unique_ptr<SceneBuilder> builder;
    Recorder recorder;
    Extents extents;

    Impl(features::Output& files, PictureOptions options) : output(files), o(std::move(options)) {}

    // The output is opened first so that WritePath(0) names its temporary file. A back-end failure
    // is reported under the output's own name.
    bool Open(features::Report& report) {
        if (!output.Open(report)) return false;
        std::string why;
        out = o.png ? OpenPng(output.WritePath(0), o.view, !o.transparent, why)
                    : OpenSvg(output.WritePath(0), o.view, !o.transparent, why);
        if (out != nullptr) return true;
        report.Error(output.Names()[0] + ": cannot be created: " + why);
        return false;
    }
    // Always returns false, so callers can return its result directly.
    bool Bad(const mifdriver::Feature& f, features::Report& report) {
        report.Error(o.source + ": " +
                     (o.where ? o.where(f) : "object " + std::to_string(f.index())) +
                     " has a coordinate that is not a number or lies beyond 1e15; nothing was "
                     "written");
        return false;
    }
};

PictureSink::PictureSink(features::Output& output, PictureOptions options)
    : m(std::make_unique<Impl>(output, std::move(options))) {}

PictureSink::~PictureSink() = default;

bool PictureSink::Begin(const std::shared_ptr<const features::Schema>& schema,
                        features::Report& report) {
    Impl& s = *m;
    s.charset = schema->charset;
    // Without a window, the builder's frame is the identity and the items are recorded in data
    // units.
    if (!s.o.hasView) {
        s.builder = std::make_unique<SceneBuilder>(Frame{0, 0, 1}, s.recorder, s.charset);
        return true;
    }
    if (!s.Open(report)) return false;
    const View& view = s.o.view;
    // Drawn as they come: simplified once, at half a pixel.
    s.fitter = std::make_unique<Fitter>(view, 1, 0, 0, 0, *s.out);
    s.builder = std::make_unique<SceneBuilder>(Frame{view.minX, view.maxY, view.scale}, *s.fitter,
                                               s.charset);
    s.builder->SetTolerance(0.5);
    return true;
}

bool PictureSink::Write(const mifdriver::Feature& f, features::Report& report) {
    Impl& s = *m;
    if (!s.o.hasView) {
        // The extents grow with each feature, and the tolerance is recomputed from them in data
        // units.
        if (!AddExtents(f, s.extents)) return s.Bad(f, report);
        if (s.extents.any) {
            double bound = ScaleBound(s.extents.maxX - s.extents.minX,
                                      s.extents.maxY - s.extents.minY, s.o.width, s.o.height);
            // Half a pixel at the most (the picture's scale only shrinks as
            // more of the data comes): replayed, the lines are not simplified again.
            s.builder->SetTolerance(0.5 / bound);
        }
    }
    return s.builder->Add(f) || s.Bad(f, report);
}

bool PictureSink::Finish(features::Report& report) {
    Impl& s = *m;
    if (!s.o.hasView) {
        if (!s.extents.any) {
            report.Error(s.o.source + ": no object has coordinates, so there is nothing to fit "
                                      "the picture to; give --bbox to draw a window");
            return false;
        }
        std::string why;
        if (!MakeView(s.extents.minX, s.extents.minY, s.extents.maxX, s.extents.maxY, true,
                      s.o.width, s.o.height, s.o.view, why)) {
            report.Error(s.o.source + ": " + why);
            return false;
        }
        if (!s.Open(report)) return false;
        const View& view = s.o.view;
        // The tolerance of 0 drops only repeated vertices; the recorded lines are not simplified a
        // second time.
        Fitter fitter(view, view.scale, -view.minX * view.scale, view.maxY * view.scale, 0, *s.out);
        s.recorder.Replay(fitter);
    }
    std::string why;
    bool finished = s.out->Finish(why);
    // The back end is released before Commit, so nothing still holds the file when it is moved
    // into place.
    s.out.reset();
    if (!finished) {
        report.Error(s.output.Names()[0] + ": cannot be written: " + why);
        return false;
    }
    return s.output.Commit(report);
}

// The back end goes first; Drop then discards the temporary output.
void PictureSink::Abort() {
    m->out.reset();
    m->output.Drop();
}

} // namespace render

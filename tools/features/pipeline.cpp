// The runner: one pass (two when the sink asks for a first one) of the
// source's features through the stages into the sink.
#include "pipeline.h"

namespace features {
namespace {

// Hands features to one stage, which passes them on to next.
class StageLink : public Downstream {
  public:
    StageLink(Stage& stage, Downstream& next, Report& report)
        : m_Stage(stage), m_Next(next), m_Report(report), m_Filter(stage.RowFilter()) {}
    bool Push(Feature& feature) override {
        if (m_Filter && !m_Filter(feature.values())) return true;
        return m_Stage.Push(feature, m_Next, m_Report);
    }
    bool Finish() { return m_Stage.Finish(m_Next, m_Report); }

  private:
    Stage& m_Stage;
    Downstream& m_Next;
    Report& m_Report;
    std::function<bool(const std::vector<mifdriver::Value>&)> m_Filter;
};

// The end of the chain: the sink's first pass or its writing.
class SinkLink : public Downstream {
  public:
    SinkLink(Sink& sink, Report& report, bool prepass, Counts& counts)
        : m_Sink(sink), m_Report(report), m_bPrepass(prepass), m_Counts(counts) {}
    bool Push(Feature& feature) override {
        if (m_bPrepass) return m_Sink.Prepass(feature, m_Report);
        if (!m_Sink.Write(feature, m_Report)) return false;
        ++m_Counts.written;
        return true;
    }

  private:
    Sink& m_Sink;
    Report& m_Report;
    bool m_bPrepass;
    Counts& m_Counts;
};

// One pass over the source. Done, Stopped (a stage stopped it on purpose)
// or Failed (reported). The writing pass begins the sink with the schema the
// stages hand on.
Outcome Pass(Source& source, std::vector<std::unique_ptr<Stage>>& stages, Sink& sink,
             Report& report, bool prepass, Counts& counts,
             const std::function<void(const Source&, const Counts&)>& progress) {
    std::shared_ptr<const Schema> schema = source.GetSchema();
    for (std::unique_ptr<Stage>& stage : stages)
        if (!stage->Start(schema, report)) return Outcome::Failed;
    if (!prepass && !sink.Begin(schema, report)) return Outcome::Failed;
    SinkLink end(sink, report, prepass, counts);
    // Each stage hands on to the one after it, the last to the sink.
    std::vector<std::unique_ptr<StageLink>> links(stages.size());
    Downstream* next = &end;
    for (size_t i = stages.size(); i-- > 0;) {
        links[i] = std::make_unique<StageLink>(*stages[i], *next, report);
        next = links[i].get();
    }
    Downstream& head = *next;

    Feature feature;
    Outcome outcome = Outcome::Done;
    while (source.Next(feature, report)) {
        ++counts.read;
        bool more = head.Push(feature);
        if (progress) progress(source, counts);
        if (!more) {
            outcome = Outcome::Failed;
            for (const std::unique_ptr<Stage>& stage : stages)
                if (stage->StoppedEarly()) outcome = Outcome::Stopped;
            break;
        }
    }
    counts.skipped = source.Skipped();
    if (outcome == Outcome::Failed || source.Failed()) return Outcome::Failed;
    for (std::unique_ptr<StageLink>& link : links)
        if (!link->Finish()) return Outcome::Failed;
    return outcome;
}

} // namespace

Outcome Run(Source& source, std::vector<std::unique_ptr<Stage>>& stages, Sink& sink, Report& report,
            Counts* counts, const std::function<void(const Source&, const Counts&)>& progress) {
    Counts local;
    Counts& c = counts != nullptr ? *counts : local;
    c = Counts();
    if (sink.WantsPrepass()) {
        Counts first;
        if (Pass(source, stages, sink, report, true, first, progress) == Outcome::Failed ||
            !source.Rewind(report)) {
            sink.Abort();
            return Outcome::Failed;
        }
    }
    Outcome outcome = Pass(source, stages, sink, report, false, c, progress);
    if (outcome == Outcome::Failed || !sink.Finish(report)) {
        sink.Abort();
        return Outcome::Failed;
    }
    source.Notes(report);
    sink.Notes(report);
    return outcome;
}

} // namespace features

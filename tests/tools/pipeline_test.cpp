// The feature pipeline's runner, with a source, stages and a sink that log
// what they are asked: each row runs one pipeline and compares the log.
#include "host_view.h"
#include "pipeline.h"
#include "stages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using features::Feature;
using features::Outcome;
using features::Report;
using features::Schema;

using Log = std::vector<std::string>;

class NullReport : public Report {
  public:
    void Warning(const std::string&) override {}
    void Error(const std::string&) override {}
};

// Features 1..count; fails (once) at failAt, 0 never.
class FakeSource : public features::Source {
  public:
    FakeSource(Log& log, int count, int failAt) : m_Log(log), m_nCount(count), m_nFailAt(failAt) {
        auto schema = std::make_shared<Schema>();
        schema->name = "source";
        m_Schema = schema;
    }
    bool Open(Report&) override { return true; }
    std::shared_ptr<const Schema> GetSchema() const override { return m_Schema; }
    bool Next(Feature& out, Report&) override {
        if (m_nNext == m_nFailAt) {
            m_bFailed = true;
            m_Log.push_back("source fails");
            return false;
        }
        if (m_nNext > m_nCount) return false;
        out.set_index(m_nNext++);
        out.set_schema(m_Schema);
        return true;
    }
    bool Failed() const override { return m_bFailed; }
    bool Rewind(Report&) override {
        m_Log.push_back("rewind");
        m_nNext = 1;
        return true;
    }
    void Notes(Report&) override { m_Log.push_back("source notes"); }

  private:
    Log& m_Log;
    int m_nCount, m_nFailAt, m_nNext = 1;
    bool m_bFailed = false;
    std::shared_ptr<const Schema> m_Schema;
};

// Passes every feature on and renames the schema.
class RenameStage : public features::Stage {
  public:
    bool Start(std::shared_ptr<const Schema>& schema, Report&) override {
        auto renamed = std::make_shared<Schema>(*schema);
        renamed->name = "staged";
        schema = renamed;
        return true;
    }
    bool Push(Feature& f, features::Downstream& next, Report&) override { return next.Push(f); }
};

class FakeSink : public features::Sink {
  public:
    FakeSink(Log& log, bool prepass, int failAt)
        : m_Log(log), m_bPrepass(prepass), m_nFailAt(failAt) {}
    bool WantsPrepass() const override { return m_bPrepass; }
    bool Prepass(const Feature& f, Report&) override {
        m_Log.push_back("prepass " + std::to_string(f.index()));
        return true;
    }
    bool Begin(const std::shared_ptr<const Schema>& schema, Report&) override {
        m_Log.push_back("begin " + schema->name);
        return true;
    }
    bool Write(const Feature& f, Report&) override {
        if (f.index() == m_nFailAt) {
            m_Log.push_back("write fails");
            return false;
        }
        m_Log.push_back("write " + std::to_string(f.index()));
        return true;
    }
    bool Finish(Report&) override {
        m_Log.push_back("finish");
        return true;
    }
    void Abort() override { m_Log.push_back("abort"); }
    void Notes(Report&) override { m_Log.push_back("sink notes"); }

  private:
    Log& m_Log;
    bool m_bPrepass;
    int m_nFailAt;
};

TEST(Pipeline, RunsSourceStagesAndSinkInOrder) {
    struct Case {
        const char* name;
        int features, sourceFailsAt, stageLimit, sinkFailsAt;
        bool stage, prepass;
        Outcome outcome;
        Log log;
    } cases[] = {
        {"plain",
         2,
         0,
         0,
         0,
         false,
         false,
         Outcome::Done,
         {"begin source", "write 1", "write 2", "finish", "source notes", "sink notes"}},
        {"a stage changes the schema",
         1,
         0,
         0,
         0,
         true,
         false,
         Outcome::Done,
         {"begin staged", "write 1", "finish", "source notes", "sink notes"}},
        {"first pass, then the source again",
         2,
         0,
         0,
         0,
         true,
         true,
         Outcome::Done,
         {"prepass 1", "prepass 2", "rewind", "begin staged", "write 1", "write 2", "finish",
          "source notes", "sink notes"}},
        {"a source that fails aborts the sink",
         3,
         2,
         0,
         0,
         false,
         false,
         Outcome::Failed,
         {"begin source", "write 1", "source fails", "abort"}},
        {"a sink that fails is aborted",
         3,
         0,
         0,
         2,
         false,
         false,
         Outcome::Failed,
         {"begin source", "write 1", "write fails", "abort"}},
        {"a limit stops the run without failing it",
         5,
         0,
         2,
         0,
         true,
         false,
         Outcome::Stopped,
         {"begin staged", "write 1", "write 2", "finish", "source notes", "sink notes"}},
        {"a limit starts again for the second pass",
         3,
         0,
         1,
         0,
         true,
         true,
         Outcome::Stopped,
         {"prepass 1", "rewind", "begin staged", "write 1", "finish", "source notes",
          "sink notes"}},
        {"a failed first pass writes nothing",
         3,
         2,
         0,
         0,
         false,
         true,
         Outcome::Failed,
         {"prepass 1", "source fails", "abort"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        FakeSource source(log, c.features, c.sourceFailsAt);
        std::vector<std::unique_ptr<features::Stage>> stages;
        if (c.stage) stages.push_back(std::make_unique<RenameStage>());
        if (c.stageLimit > 0) stages.push_back(features::MakeLimit(c.stageLimit));
        FakeSink sink(log, c.prepass, c.sinkFailsAt);
        NullReport report;
        features::Counts counts;
        EXPECT_EQ(features::Run(source, stages, sink, report, &counts), c.outcome);
        EXPECT_EQ(log, c.log);
    }
}

// The interface's view of the model: the entity kind each geometry is handed out as.
TEST(HostView, KindsAsTheInterfaceHandsThemOut) {
    using mifdriver::Geometry;
    struct Case {
        Geometry g;
        const char* kind;
    } cases[] = {
        {Geometry(), "Unknown"},
        {Geometry::point(1, 2), "Pnt"},
        {Geometry::line({0, 0}, {1, 1}), "Line"},
        {Geometry::polyline({{0, 0}, {1, 1}}), "Pline"},
        {Geometry::polyline(std::vector<mifdriver::Part>{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}}),
         "CPline"},
        {Geometry::polyline(std::vector<mifdriver::Part>{}), "CPline"},
        {Geometry::polygon({{{0, 0}, {0, 1}, {1, 1}}}), "Ply"},
        {Geometry::polygon({{{0, 0}, {0, 1}, {1, 1}}, {{5, 5}, {5, 6}, {6, 6}}}), "CPly"},
        {Geometry::rounded_rectangle({0, 0}, {4, 2}, 1), "Ply"},
        {Geometry::arc({0, 0}, {2, 2}, 0, 90), "Arc"},
        {Geometry::anchored_text("one", {0, 0}, 2), "Text"},
        {Geometry::text("a\nb", {0, 0}, {5, 5}), "MText"},
        {Geometry::multipoint({{1, 1}}), "MPnt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_STREQ(features::HostKindName(features::HostKind(Feature(c.g, {}))), c.kind);
    }
    Geometry rounded = Geometry::rounded_rectangle({0, 0}, {4, 2}, 3);
    EXPECT_EQ(features::HostRadius(rounded), 1.5);
    EXPECT_EQ(features::CornerRing(rounded),
              (mifdriver::Part{{0, 0}, {0, 2}, {4, 2}, {4, 0}})); // as the reader makes it
    EXPECT_EQ(features::LabelPoint(rounded), (mifdriver::Point{2, 1}));
}

} // namespace

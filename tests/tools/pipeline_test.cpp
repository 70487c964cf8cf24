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

// Discards every message, for rows where only the log of calls is compared.
class NullReport : public Report {
  public:
    void Warning(const std::string&) override {}
    void Error(const std::string&) override {}
};

// Features 1..count; fails (once) at failAt, 0 never.
class FakeSource : public features::Source {
  public:
    // The schema is made once, named "source", and shared by every feature this source hands out;
    // that name shows as "begin source" when no stage renames it.
    FakeSource(Log& log, int count, int failAt) : m_Log(log), m_nCount(count), m_nFailAt(failAt) {
        auto schema = std::make_shared<Schema>();
        schema->name = "source";
        m_Schema = schema;
    }
    bool Open(Report&) override { return true; }
    std::shared_ptr<const Schema> GetSchema() const override { return m_Schema; }
    // Failure is checked before the end, so a failAt within 1..count stops the read at that index
    // with m_bFailed set, while running past count returns false without setting it, which Failed
    // lets Run tell apart. E.g. count 3, failAt 2: yields 1, then logs "source fails".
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
    // Logs "rewind" and resets to feature 1; the prepass rows expect it between the sink's prepass
    // and the written pass.
    bool Rewind(Report&) override {
        m_Log.push_back("rewind");
        m_nNext = 1;
        return true;
    }
    // The expected logs have it only after "finish", never after "abort".
    void Notes(Report&) override { m_Log.push_back("source notes"); }

  private:
    Log& m_Log;
    // m_nNext is the index the next call hands out, starting at 1.
    int m_nCount, m_nFailAt, m_nNext = 1;
    bool m_bFailed = false;
    std::shared_ptr<const Schema> m_Schema;
};

// Passes every feature on and renames the schema.
class RenameStage : public features::Stage {
  public:
    // Copies the incoming schema rather than altering it, names the copy "staged" and replaces the
    // caller's pointer, so the sink's Begin logs "begin staged".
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
    // When true, the expected logs show every feature going to Prepass first, then a rewind, then
    // Begin and the writes.
    bool WantsPrepass() const override { return m_bPrepass; }
    bool Prepass(const Feature& f, Report&) override {
        m_Log.push_back("prepass " + std::to_string(f.index()));
        return true;
    }
    bool Begin(const std::shared_ptr<const Schema>& schema, Report&) override {
        m_Log.push_back("begin " + schema->name);
        return true;
    }
    // The feature whose index equals failAt logs "write fails" instead of being written; failAt 0
    // never matches since indexes start at 1.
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
    // Each row gives the features the source yields, where source and sink fail (0 never), the
    // limit on features (0 none), whether a RenameStage is added, whether the sink asks for a
    // prepass, and the expected outcome and log.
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
        // When both are present the rename stage comes before the limit.
        if (c.stage) stages.push_back(std::make_unique<RenameStage>());
        // With 5 features and a limit of 2 the sink writes 1 and 2 and finishes with
        // Outcome::Stopped; with a prepass a limit of 1 applies to each pass afresh, giving
        // "prepass 1" and then "write 1".
        if (c.stageLimit > 0) stages.push_back(features::MakeLimit(c.stageLimit));
        FakeSink sink(log, c.prepass, c.sinkFailsAt);
        NullReport report;
        features::Counts counts;
        // The expected logs also show that a failed prepass never reaches Begin, and that neither
        // source nor sink notes follow an abort.
        EXPECT_EQ(features::Run(source, stages, sink, report, &counts), c.outcome);
        EXPECT_EQ(log, c.log);
    }
}

// Tells a log what it is told (on the caller's thread only).
class LogReport : public Report {
  public:
    // Writes into the same log as the sink, so the order of messages among the sink's calls is
    // compared too.
    explicit LogReport(Log& log) : m_Log(log) {}
    void Warning(const std::string& m) override { m_Log.push_back("warning " + m); }
    void Error(const std::string& m) override { m_Log.push_back("error " + m); }
    // Fields are joined by spaces, e.g. "parse error in 1500 7 fails" when TellingSource fails at
    // feature 1500.
    void ParseError(const std::string& path, long long offset, long line,
                    const std::string& m) override {
        m_Log.push_back("parse error " + path + " " + std::to_string(offset) + " " +
                        std::to_string(line) + " " + m);
    }

  private:
    Log& m_Log;
};

// Features 1..count, telling the report (never the log) before every
// warnEvery-th one and at the end; fails at failAt (0 never).
class TellingSource : public features::Source {
  public:
    TellingSource(int count, int warnEvery, int failAt)
        : m_nCount(count), m_nWarnEvery(warnEvery), m_nFailAt(failAt) {
        m_Schema = std::make_shared<Schema>();
    }
    bool Open(Report&) override { return true; }
    std::shared_ptr<const Schema> GetSchema() const override { return m_Schema; }
    // "end" is reported only on the first call past the last feature, since m_nNext moves beyond
    // count + 1 after it; later calls return false silently. warnEvery is a divisor and must be
    // nonzero; with 97, "before 97" comes just before feature 97.
    bool Next(Feature& out, Report& report) override {
        if (m_nNext == m_nFailAt) {
            m_bFailed = true;
            report.ParseError("in", m_nNext, 7, "fails");
            return false;
        }
        if (m_nNext > m_nCount) {
            if (m_nNext++ == m_nCount + 1) report.Warning("end");
            return false;
        }
        if (m_nNext % m_nWarnEvery == 0) report.Warning("before " + std::to_string(m_nNext));
        // Reset so nothing from the previous feature carries over; no schema is set on it.
        out = Feature();
        out.set_index(m_nNext++);
        return true;
    }
    bool Failed() const override { return m_bFailed; }
    // Logs nothing, unlike FakeSource, so the log holds only the sink's and the report's entries.
    bool Rewind(Report&) override {
        m_nNext = 1;
        return true;
    }

  private:
    int m_nCount, m_nWarnEvery, m_nFailAt, m_nNext = 1;
    bool m_bFailed = false;
    std::shared_ptr<Schema> m_Schema;
};

// Read ahead on a thread of its own, a source's features and messages come
// in the order they come without.
TEST(Pipeline, ReadAheadKeepsTheOrder) {
    // Fields as in the first test, plus warnEvery for TellingSource; no rename stage is used here.
    struct Case {
        const char* name;
        int features, warnEvery, sourceFailsAt, stageLimit, sinkFailsAt;
        bool prepass;
    } cases[] = {
        {"plain", 2000, 97, 0, 0, 0, false},
        {"none", 0, 1, 0, 0, 0, false},
        {"a source that fails", 2000, 300, 1500, 0, 0, false},
        {"a sink that fails", 2000, 50, 0, 0, 700, false},
        {"a limit, with a source that would fail beyond it", 2000, 100, 1900, 600, 0, false},
        {"first pass", 1000, 99, 0, 0, 0, true},
    };
    // In the limit row only 600 features pass, so the source's failure at 1900 must not show in
    // either run, because the two logs must match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log logs[2];
        Outcome outcomes[2];
        features::Counts counts[2];
        // ahead 0 runs without read-ahead, ahead 1 with it; the two runs must agree on outcome,
        // log and both counts.
        for (int ahead = 0; ahead < 2; ++ahead) {
            TellingSource source(c.features, c.warnEvery, c.sourceFailsAt);
            std::vector<std::unique_ptr<features::Stage>> stages;
            if (c.stageLimit > 0) stages.push_back(features::MakeLimit(c.stageLimit));
            FakeSink sink(logs[ahead], c.prepass, c.sinkFailsAt);
            LogReport report(logs[ahead]);
            long long progressed = 0;
            // The callback keeps only the last object count given; it must equal counts.read, so
            // in the empty row any call must report 0.
            outcomes[ahead] = features::Run(
                source, stages, sink, report, &counts[ahead],
                [&](long long objects, long long) { progressed = objects; }, ahead == 1);
            EXPECT_EQ(progressed, counts[ahead].read);
        }
        EXPECT_EQ(outcomes[1], outcomes[0]);
        EXPECT_EQ(logs[1], logs[0]);
        EXPECT_EQ(counts[1].read, counts[0].read);
        EXPECT_EQ(counts[1].written, counts[0].written);
    }
}

// The interface's view of the model: the entity kind each geometry is handed out as.
TEST(HostView, KindsAsTheInterfaceHandsThemOut) {
    using mifdriver::Geometry;
    // Each geometry paired with the kind name HostKindName is expected to give for it.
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
    // A polyline built from a list of parts is "CPline" even with zero parts, a one-ring polygon
    // is "Ply", and a rounded rectangle counts as a plain "Ply".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_STREQ(features::HostKindName(features::HostKind(Feature(c.g, {}))), c.kind);
    }
    // Radius 3 on a 4 by 2 box is expected back as 1.5; the corner ring is the box's four
    // unrounded corners starting at (0, 0), and the label point is its middle, ((0+4)/2, (0+2)/2)
    // = (2, 1).
    Geometry rounded = Geometry::rounded_rectangle({0, 0}, {4, 2}, 3);
    EXPECT_EQ(features::HostRadius(rounded), 1.5);
    EXPECT_EQ(features::CornerRing(rounded),
              (mifdriver::Part{{0, 0}, {0, 2}, {4, 2}, {4, 0}})); // as the reader makes it
    EXPECT_EQ(features::LabelPoint(rounded), (mifdriver::Point{2, 1}));
}

} // namespace

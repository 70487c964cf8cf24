// The runner: one pass (two when the sink asks for a first one) of the
// source's features through the stages into the sink.
//
// With read-ahead, a thread of its own reads the source in batches of
// features, a few batches ahead of the stages and the sink, which run on the
// caller's thread: the two then work at once on two cores. Only the reading
// thread touches the source during a pass, and only the caller's thread
// tells the report anything. The batches hand the features over whole
// (moved, not copied) and come back to be filled again.
#include "pipeline.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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

// Features read ahead: batches from the reading thread to the caller's.
// What the source reports on its thread is kept with the batch, and told on
// the caller's just before the feature it came before: the messages come in
// the order of a run without read-ahead.
class ReadAhead {
  public:
    struct Message {
        size_t before = 0; // the feature of the batch it came before
        bool parse = false, error = false;
        std::string path, text;
        long long offset = 0;
        long line = 0;
        void Tell(Report& report) const {
            if (parse)
                report.ParseError(path, offset, line, text);
            else if (error)
                report.Error(text);
            else
                report.Warning(text);
        }
    };
    struct Batch {
        std::vector<Feature> features;
        std::vector<Message> messages;
        long long bytes = 0, skipped = 0; // the source's, after the batch
    };

    explicit ReadAhead(Source& source) : m_Source(source), m_Report(*this) {
        m_Thread = std::thread([this] { Read(); });
    }
    ~ReadAhead() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }
    // The next batch into out; false once the source has no more. The
    // features out held go back to the reading thread, which fills them
    // again: their storage is freed (and reused) where it was allocated.
    bool Next(Batch& out) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!out.features.empty()) m_Spent.push_back(std::move(out.features));
        out.features.clear();
        m_Changed.wait(lock, [this] { return !m_Ready.empty() || m_bEnded; });
        if (m_Ready.empty()) return false;
        out = std::move(m_Ready.front());
        m_Ready.pop_front();
        m_Changed.notify_all();
        return true;
    }

  private:
    static constexpr size_t kBatch = 256; // features a batch
    static constexpr size_t kAhead = 4;   // batches waiting at the most

    // The source's report on the reading thread: into the batch being filled.
    class Keeper : public Report {
      public:
        explicit Keeper(ReadAhead& ahead) : m_Ahead(ahead) {}
        void Warning(const std::string& message) override { Keep(false, false, message); }
        void Error(const std::string& message) override { Keep(false, true, message); }
        void ParseError(const std::string& path, long long offset, long line,
                        const std::string& message) override {
            Message& m = Keep(true, true, message);
            m.path = path;
            m.offset = offset;
            m.line = line;
        }

      private:
        Message& Keep(bool parse, bool error, const std::string& text) {
            Batch& b = *m_Ahead.m_pFilling;
            Message m;
            m.before = m_Ahead.m_nFilled;
            m.parse = parse;
            m.error = error;
            m.text = text;
            b.messages.push_back(std::move(m));
            return b.messages.back();
        }
        ReadAhead& m_Ahead;
    };

    void Read() {
        bool more = true;
        while (more) {
            Batch batch;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (!m_Spent.empty()) {
                    batch.features = std::move(m_Spent.back());
                    m_Spent.pop_back();
                }
            }
            batch.features.resize(kBatch);
            m_pFilling = &batch;
            m_nFilled = 0;
            while (m_nFilled < kBatch &&
                   (more = m_Source.Next(batch.features[m_nFilled], m_Report)))
                ++m_nFilled;
            batch.features.resize(m_nFilled);
            batch.bytes = m_Source.BytesRead();
            batch.skipped = m_Source.Skipped();
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_Ready.size() < kAhead || m_bStop; });
            if (m_bStop) break;
            if (m_nFilled > 0 || !batch.messages.empty()) m_Ready.push_back(std::move(batch));
            m_Changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bEnded = true;
        m_Changed.notify_all();
    }

    Source& m_Source;
    Keeper m_Report;
    Batch* m_pFilling = nullptr; // the batch being filled, and its features so far
    size_t m_nFilled = 0;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<Batch> m_Ready;
    std::vector<std::vector<Feature>> m_Spent; // read, to be filled again
    bool m_bStop = false;                      // the caller wants no more
    bool m_bEnded = false;                     // the reading thread is done
};

// One pass over the source. Done, Stopped (a stage stopped it on purpose)
// or Failed (reported). The writing pass begins the sink with the schema the
// stages hand on.
Outcome Pass(Source& source, std::vector<std::unique_ptr<Stage>>& stages, Sink& sink,
             Report& report, bool prepass, Counts& counts, const Progress& progress,
             bool readAhead) {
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

    // Pushes one feature on; false when the run stops.
    Outcome outcome = Outcome::Done;
    auto push = [&](Feature& feature, long long bytes, long long skipped) {
        ++counts.read;
        bool more = head.Push(feature);
        if (progress) progress(counts.read + skipped, bytes);
        if (more) return true;
        outcome = Outcome::Failed;
        for (const std::unique_ptr<Stage>& stage : stages)
            if (stage->StoppedEarly()) outcome = Outcome::Stopped;
        return false;
    };
    counts.skipped = 0;
    if (readAhead) {
        ReadAhead ahead(source);
        ReadAhead::Batch batch;
        bool more = true;
        while (more && ahead.Next(batch)) {
            counts.skipped = batch.skipped;
            size_t told = 0;
            for (size_t i = 0; more && i < batch.features.size(); ++i) {
                for (; told < batch.messages.size() && batch.messages[told].before <= i; ++told)
                    batch.messages[told].Tell(report);
                more = push(batch.features[i], batch.bytes, batch.skipped);
            }
            for (; more && told < batch.messages.size(); ++told) batch.messages[told].Tell(report);
        }
    } else {
        Feature feature;
        while (source.Next(feature, report))
            if (!push(feature, source.BytesRead(), source.Skipped())) break;
        counts.skipped = source.Skipped();
    }
    // (Read ahead, the source may have gone on beyond a stop.)
    if (outcome == Outcome::Failed || (outcome == Outcome::Done && source.Failed()))
        return Outcome::Failed;
    for (std::unique_ptr<StageLink>& link : links)
        if (!link->Finish()) return Outcome::Failed;
    return outcome;
}

} // namespace

Outcome Run(Source& source, std::vector<std::unique_ptr<Stage>>& stages, Sink& sink, Report& report,
            Counts* counts, const Progress& progress, bool readAhead) {
    Counts local;
    Counts& c = counts != nullptr ? *counts : local;
    c = Counts();
    Report& shared = report;
    if (sink.WantsPrepass()) {
        Counts first;
        if (Pass(source, stages, sink, shared, true, first, progress, readAhead) ==
                Outcome::Failed ||
            !source.Rewind(shared)) {
            sink.Abort();
            return Outcome::Failed;
        }
    }
    Outcome outcome = Pass(source, stages, sink, shared, false, c, progress, readAhead);
    if (outcome == Outcome::Failed || !sink.Finish(shared)) {
        sink.Abort();
        return Outcome::Failed;
    }
    source.Notes(shared);
    sink.Notes(shared);
    return outcome;
}

} // namespace features

// The feature pipeline of mifkit: source -> stages -> sink.
//
// A source reads one layer of some format into mifdriver::Feature values, one
// at a time; stages filter and change them; a sink writes them out in some
// format. No format knows another: each knows only the feature model.
// Commands build a pipeline from their options and run it.
//
// Streaming is the rule: a source holds one feature at a time, and so does
// every stage and sink unless its format forces more (it then says so).
// A sink that must know something of all features before it writes the first
// (the MIF header's Bounds) asks for a first pass: the runner then reads the
// source twice, each time through the same stages.
#ifndef MIFKIT_FEATURES_PIPELINE_H
#define MIFKIT_FEATURES_PIPELINE_H

#include <mifdriver/feature.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace features {

using mifdriver::Feature;
using mifdriver::Schema;

// Where a pipeline says what it met. Messages are in the user's words and
// name the file (and line, object or row) they are about; the command prints
// them ("mifkit: " + message on stderr) or collects them (info --json).
class Report {
  public:
    virtual ~Report() = default;
    // Something was accepted or changed on the way; the run goes on.
    virtual void Warning(const std::string& message) = 0;
    // The run cannot go on (or this file of a batch failed).
    virtual void Error(const std::string& message) = 0;
    // A parse error at a byte offset of path (on its 1-based line), shown
    // with the line and a caret under the column.
    virtual void ParseError(const std::string& path, long long offset, long line,
                            const std::string& message) {
        (void)offset;
        Error(path + ":" + std::to_string(line) + ": " + message);
    }
};

// How a run ended.
enum class Outcome {
    Done,    // every feature went through
    Stopped, // a stage asked to stop early (a limit): not an error
    Failed,  // an error was reported
};

// The start of a pipeline: one layer of one input.
class Source {
  public:
    virtual ~Source() = default;
    // Opens the input and reads its header; false after reporting why.
    virtual bool Open(Report& report) = 0;
    // The layer's schema, valid after Open. Features carry it too.
    virtual std::shared_ptr<const Schema> GetSchema() const = 0;
    // The next feature into out; false at the end or after an error (which
    // was reported: Failed() then says so).
    virtual bool Next(Feature& out, Report& report) = 0;
    virtual bool Failed() const = 0;
    // Starts again from the first feature, for a second pass; false after
    // reporting when the input cannot be read again.
    virtual bool Rewind(Report& report) = 0;
    // Bytes read so far and in all (0 when unknown), for progress.
    virtual long long BytesRead() const { return 0; }
    virtual long long BytesTotal() const { return 0; }
    // Objects the source met but could not hand out (broken ones skipped by
    // a tolerant read); each was reported as a warning.
    virtual long long Skipped() const { return 0; }
    // How messages name a feature of this source ("object 12", "feature 3").
    virtual std::string Where(const Feature& feature) const {
        return "object " + std::to_string(feature.index());
    }
    // After a run that succeeded: what the user should still learn about it
    // (features split into parts), reported before the sink's notes.
    virtual void Notes(Report& report) { (void)report; }
};

// Where a stage hands its features on.
class Downstream {
  public:
    virtual ~Downstream() = default;
    // False: stop the run (the sink failed, or a limit was reached).
    virtual bool Push(Feature& feature) = 0;
};

// A step between source and sink.
class Stage {
  public:
    virtual ~Stage() = default;
    // Sees the schema before the first feature and may change it for the
    // stages after it (select keeps some columns); false after reporting.
    virtual bool Start(std::shared_ptr<const Schema>& schema, Report& report) = 0;
    // Takes one feature and passes none, one or several on. False stops the run.
    virtual bool Push(Feature& feature, Downstream& next, Report& report) = 0;
    // After the last feature of a pass; false after reporting.
    virtual bool Finish(Downstream& next, Report& report) {
        (void)next;
        (void)report;
        return true;
    }
    // True when the stage stopped the run on purpose (a limit), not for an error.
    virtual bool StoppedEarly() const { return false; }
    // A cheaper test on the row alone, run before the source builds the
    // geometry; features it refuses never reach Push. Null: none.
    virtual std::function<bool(const std::vector<mifdriver::Value>&)> RowFilter() const {
        return nullptr;
    }
};

// The end of a pipeline: one output.
class Sink {
  public:
    virtual ~Sink() = default;
    // True when the sink needs a first pass over every feature before it can
    // write (see Prepass).
    virtual bool WantsPrepass() const { return false; }
    // First pass, before Begin: sees each feature (its schema() is the one
    // Begin gets); writes nothing.
    virtual bool Prepass(const Feature& feature, Report& report) {
        (void)feature;
        (void)report;
        return true;
    }
    // Opens the output for the layer; false after reporting.
    virtual bool Begin(const std::shared_ptr<const Schema>& schema, Report& report) = 0;
    virtual bool Write(const Feature& feature, Report& report) = 0;
    // Completes the output (moves it into place); false after reporting.
    virtual bool Finish(Report& report) = 0;
    // Drops whatever was written; nothing is left behind. Safe to call twice.
    virtual void Abort() = 0;
    // After a run that succeeded, once the output is in place: what the user
    // should still learn about it (texts cut to fit).
    virtual void Notes(Report& report) { (void)report; }
};

// What a run counts.
struct Counts {
    long long read = 0;    // features the source handed out
    long long written = 0; // features the sink took
    long long skipped = 0; // objects the source skipped
};

// Told now and then how far a run got: the objects met and the bytes of the
// input read so far.
using Progress = std::function<void(long long objects, long long bytes)>;

// Runs source -> stages -> sink (with the first pass when the sink wants
// one) over an opened source. A source that fails (Failed() after its last
// feature; a run a stage stopped never gets there) fails the run. On failure
// the sink is aborted; on success the source's and then the sink's notes
// follow. progress, when given, is called after each feature. With readAhead
// the source is read on a thread of its own, a few hundred features ahead of
// the stages and the sink (see pipeline.cpp), for runs whose reading and
// whose drawing or writing each take long; what the source reports is told
// on the caller's thread in the order it would be without, and nothing of
// the source may be touched elsewhere during the run.
Outcome Run(Source& source, std::vector<std::unique_ptr<Stage>>& stages, Sink& sink, Report& report,
            Counts* counts = nullptr, const Progress& progress = nullptr, bool readAhead = false);

} // namespace features

#endif

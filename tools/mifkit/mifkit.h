// Internal header of mifkit: what its commands share. Each command parses
// its options, builds source -> stages -> sink from the formats and runs it.
//
// mifkit uses the library only as a host would: through the public headers
// and the shared library. Nothing here reaches into the library's internals.
#ifndef MIFKIT_MIFKIT_H
#define MIFKIT_MIFKIT_H

#include "report.h"

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace mifkit {

// Exit statuses of every command.
enum Status {
    kSuccess = 0,
    kFailure = 1, // a file is malformed, missing or cannot be read or written
    kUsage = 2,   // the command line is wrong
};

// A usage error ("mifkit: " + message) with the hint to --help; returns kUsage.
int UsageError(const std::string& message);

// --- command line -------------------------------------------------------

// The run of a command, made when its options are declared, called after the
// command line parsed: it checks the operands and returns the exit status.
using Runner = std::function<int()>;

// Declares one command's options and operands on its subcommand and returns
// its run. A command is one entry in the table of main.cpp plus one of these.
using CommandDefinition = Runner (*)(CLI::App& command);

Runner DefineInfo(CLI::App& command);
Runner DefineDump(CLI::App& command);
Runner DefineCopy(CLI::App& command);
Runner DefineRender(CLI::App& command);
Runner DefineConvert(CLI::App& command);

// Shared declarations: the operands (listed in the usage line, not as an
// option), --settings FILE, and -q/--quiet.
void AddOperands(CLI::App& command, std::vector<std::string>& operands);
void AddSettings(CLI::App& command, std::string& settings, const std::string& help);
void AddQuiet(CLI::App& command, bool& quiet);
// The usage errors of a command's operands and options; kSuccess when there are none.
int CheckOperands(const char* command, const std::vector<std::string>& operands, size_t min,
                  size_t max, const char* missing);
int CheckSettings(const CLI::App& command, const std::string& settings);

// The text below the options in each command's --help.
std::string InfoHelp();
std::string DumpHelp();
std::string CopyHelp();
std::string RenderHelp();
std::string ConvertHelp();

// --- progress ----------------------------------------------------------------

// A progress line on stderr for a long run: the percent of the input read,
// the objects so far, the rate and the time left. Shown only when stderr is a
// terminal, the input is larger than a few megabytes and not quiet; redrawn a
// few times a second and erased by Done (and before any message of report).
class Progress {
  public:
    Progress(const std::string& what, const std::string& input, bool quiet,
             features::StderrReport& report);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // objects read so far, bytes of the input the parse has reached.
    void Update(long objects, long long bytes);
    // A line naming a later stage ("saving"); null: the stage ended (as Done).
    void Note(const char* stage);
    void Done();
    // Update from a run of the pipeline.
    features::Progress Callback();

  private:
    features::StderrReport& m_Report;
    std::string m_What;
    long long m_llTotal = 0;
    bool m_bShow = false;
    bool m_bDrawn = false;
    double m_dStart = 0;
    double m_dLast = 0;
};

} // namespace mifkit

#endif

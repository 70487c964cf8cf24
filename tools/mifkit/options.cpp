// The command-line pieces every command shares.
#include "mifkit.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace mifkit {

// Each error goes through a fresh StderrReport, then the hint follows on its own line on stderr;
// callers return the result directly as their exit status.
int UsageError(const std::string& message) {
    features::StderrReport report;
    report.Error(message);
    std::fprintf(stderr, "Try 'mifkit --help' for more information.\n");
    return kUsage;
}

void AddOperands(CLI::App& command, std::vector<std::string>& operands) {
    // No group: the usage line names the operands.
    command.add_option("operands", operands)->group("");
}

void AddSettings(CLI::App& command, std::string& settings, const std::string& help) {
    command.add_option("--settings", settings, help)->type_name("FILE");
}

void AddQuiet(CLI::App& command, bool& quiet) {
    command.add_flag("-q,--quiet", quiet, "no progress line on a terminal");
}

int CheckOperands(const char* command, const std::vector<std::string>& operands, size_t min,
                  size_t max, const char* missing) {
    // The minimum is tested before the maximum; with min 1 and max 2, no operands gives the
    // caller's missing text, and three operands give "too many operands".
    if (operands.size() < min) return UsageError(std::string(command) + ": " + missing);
    if (operands.size() > max) return UsageError(std::string(command) + ": too many operands");
    return kSuccess;
}

int CheckSettings(const CLI::App& command, const std::string& settings) {
    // The count is above zero whenever --settings appeared, so an empty file name is a usage
    // error, while leaving the option out is not.
    if (command.count("--settings") > 0 && settings.empty())
        return UsageError("option '--settings' needs a file name");
    return kSuccess;
}

} // namespace mifkit

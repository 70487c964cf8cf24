// The report of mifkit's runs: every message on stderr as "mifkit: ...".
#ifndef MIFKIT_FEATURES_REPORT_H
#define MIFKIT_FEATURES_REPORT_H

#include "pipeline.h"

#include <functional>
#include <string>

namespace features {

// Prints each message as "mifkit: " + message on stderr (stdout is flushed
// first, so that the two streams interleave as they were written). A parse
// error shows the line of the file with a caret under the column.
class StderrReport : public Report {
  public:
    void Warning(const std::string& message) override;
    void Error(const std::string& message) override;
    void ParseError(const std::string& path, long long offset, long line,
                    const std::string& message) override;
    // Called before each message (a progress line erases itself); may be null.
    void BeforeMessage(std::function<void()> hook) { m_Before = std::move(hook); }
    // Errors reported so far.
    long Errors() const { return m_nErrors; }

  private:
    void Print(const std::string& message);
    std::function<void()> m_Before;
    long m_nErrors = 0;
};

// "path: message", the form of every message about a file.
inline std::string About(const std::string& path, const std::string& message) {
    return path + ": " + message;
}

// The line text shown for a parse error at column (1-based) in a terminal
// of width columns: the text (cut around the column, "..." marking cuts,
// control characters as '?') and below it the caret line, each ending in '\n'.
std::string SourceExcerpt(const std::string& text, size_t column, size_t width);

} // namespace features

#endif

// Test support: running the mifkit program as a user does, in scratch folders
// of its own. The test target defines MIFKIT_PATH and compiles tool_run.cpp.
#ifndef MIFDRIVER_TESTS_TOOL_RUN_H
#define MIFDRIVER_TESTS_TOOL_RUN_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tool_run {

struct Result {
    int status = -1; // exit status; 128 + signal when a signal ended it
    std::string out;
    std::string err;
};

std::string ShellQuote(const std::string& s);
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);

// A directory of its own for one test, removed with everything in it.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }
    const std::filesystem::path& path() const { return m_Path; }
    size_t Count() const;
    std::vector<std::string> Files() const;

  private:
    std::filesystem::path m_Path;
};

// Runs mifkit with the arguments in dir (the current directory when empty).
Result Mifkit(const std::vector<std::string>& args, const std::filesystem::path& dir = {});

// The result in a form fit for a failure message.
std::string Trace(const Result& r);

bool Contains(const std::string& text, const std::string& part);

} // namespace tool_run

#endif

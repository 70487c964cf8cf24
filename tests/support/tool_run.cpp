/*
 * Runs the mifkit program through the shell and collects its exit status, output and errors.
 * Mifkit builds one command line, adding a cd into dir when one is given, and quotes every part
 * with ShellQuote. It redirects stderr into a file in a Scratch directory and stdin from
 * /dev/null, then reads stdout through popen. Scratch makes a unique temporary directory and
 * removes it with its contents when it is destroyed.
 */
#include "tool_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <system_error>

namespace fs = std::filesystem;

namespace tool_run {

std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    // Each quote closes the quoting, adds an escaped quote, and reopens it, so it's becomes
    // 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    // The temporary stream flushes and closes at the end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

Scratch::Scratch() {
    std::string templ = (fs::temp_directory_path() / "mifkit-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of templ.
    m_Path = mkdtemp(templ.data());
}

Scratch::~Scratch() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    fs::remove_all(m_Path, ec);
}

size_t Scratch::Count() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(m_Path), {}));
}

std::vector<std::string> Scratch::Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_Path)) names.push_back(e.path().filename());
    return names;
}

Result Mifkit(const std::vector<std::string>& args, const fs::path& dir) {
    Scratch scratch;
    // stderr goes to a file so it stays apart from the stdout pipe. The scratch directory is
    // removed when Mifkit returns, after the file has been read.
    fs::path errFile = scratch / "stderr";
    std::string command;
    if (!dir.empty()) command = "cd " + ShellQuote(dir.string()) + " && ";
    command += ShellQuote(MIFKIT_PATH);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    command += " 2>" + ShellQuote(errFile.string()) + " </dev/null";
    Result result;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.out.append(buf, n);
        int status = pclose(pipe);
        // A signal ends with 128 plus its number, so signal 9 gives 137. If popen fails, status
        // stays -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.err = ReadFile(errFile);
    return result;
}

std::string Trace(const Result& r) {
    // stdout is cut to 4000 characters to keep failure messages readable.
    return "status " + std::to_string(r.status) + "\n--- stdout\n" + r.out.substr(0, 4000) +
           "\n--- stderr\n" + r.err;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace tool_run

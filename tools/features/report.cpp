// Messages on stderr, and the excerpt of the line a parse error is on.
#include "report.h"

#include <cstdio>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace features {
namespace {

// The line of path that holds byte offset: its text and where it starts;
// false when the file cannot be read there. Long lines are read in full
// only up to a bound; the caret then still falls inside what was read.
bool LineAround(const std::string& path, long offset, std::string& text, long& start) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    constexpr long kBlock = 4096;
    constexpr size_t kLongest = 1 << 20;
    start = 0;
    // Back from the offset, block by block, to the line end before it.
    for (long end = offset; end > 0 && start == 0;) {
        long from = end > kBlock ? end - kBlock : 0;
        char buf[kBlock];
        if (std::fseek(f, from, SEEK_SET) != 0) break;
        size_t n = std::fread(buf, 1, static_cast<size_t>(end - from), f);
        for (size_t i = n; i > 0; --i) {
            if (buf[i - 1] == '\n') {
                start = from + static_cast<long>(i);
                break;
            }
        }
        if (start != 0 || from == 0 || offset - from > static_cast<long>(kLongest)) {
            if (start == 0 && from != 0) start = from;
            break;
        }
        end = from;
    }
    text.clear();
    bool ok = std::fseek(f, start, SEEK_SET) == 0;
    for (int c; ok && (c = std::getc(f)) != EOF && c != '\n' && text.size() < 2 * kLongest;)
        text += static_cast<char>(c);
    std::fclose(f);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return ok;
}

// Columns of the terminal on stderr; COLUMNS or 80 when it is none.
size_t TerminalWidth() {
    struct winsize size;
    if (::isatty(STDERR_FILENO) == 1 && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        long n = std::strtol(columns, nullptr, 10);
        if (n > 0) return static_cast<size_t>(n);
    }
    return 80;
}

} // namespace

std::string SourceExcerpt(const std::string& text, size_t column, size_t width) {
    // "   12 | text" then "      |   ^": the gutter takes the first 8 columns.
    constexpr size_t kGutter = 8;
    size_t room = width > kGutter + 20 ? width - kGutter - 1 : 20;
    size_t caret = column > 0 ? column - 1 : 0;
    size_t from = 0;
    std::string shown = text;
    bool cutLeft = false, cutRight = false;
    if (shown.size() + 1 > room) {
        // A window around the column, marked "..." where text was cut.
        from = caret > room / 2 ? caret - room / 2 : 0;
        if (from + room > shown.size() + 1)
            from = shown.size() + 1 > room ? shown.size() + 1 - room : 0;
        cutLeft = from > 0;
        cutRight = from + room < shown.size();
        shown = shown.substr(from, room);
        if (cutLeft) shown.replace(0, 3, "...");
        if (cutRight && shown.size() >= 3) shown.replace(shown.size() - 3, 3, "...");
    }
    for (char& c : shown)
        if (c == '\t')
            c = ' ';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return shown + "\n" + std::string(caret - from, ' ') + "^\n";
}

void StderrReport::Print(const std::string& message) {
    if (m_Before) m_Before();
    std::fflush(stdout);
    std::fprintf(stderr, "mifkit: %s\n", message.c_str());
}

void StderrReport::Warning(const std::string& message) {
    Print(message);
}

void StderrReport::Error(const std::string& message) {
    ++m_nErrors;
    Print(message);
}

void StderrReport::ParseError(const std::string& path, long long offset, long line,
                              const std::string& message) {
    std::string text;
    long start = 0;
    bool shown = offset >= 0 && LineAround(path, static_cast<long>(offset), text, start);
    size_t column = shown ? static_cast<size_t>(offset - start) + 1 : 0;
    std::string where = path + ":" + std::to_string(line);
    if (shown) where += ":" + std::to_string(column);
    Error(About(where, message));
    if (!shown) return;
    char gutter[32];
    std::snprintf(gutter, sizeof gutter, "%6ld | ", line);
    std::string excerpt = SourceExcerpt(text, column, TerminalWidth());
    size_t nl = excerpt.find('\n');
    std::fprintf(stderr, "%s%s\n%s%s", gutter, excerpt.substr(0, nl).c_str(), "       | ",
                 excerpt.substr(nl + 1).c_str());
}

} // namespace features

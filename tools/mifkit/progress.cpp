// The progress line of a long run.
#include "mifkit.h"

#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace mifkit {
namespace {

// Compared with the input's size, which the constructor reads with stat: only an input of at least
// 4,194,304 bytes can get a progress line.
constexpr long long kLargeInput = 4LL * 1024 * 1024; // smaller inputs finish before anyone waits
constexpr double kRedraw = 0.25;                     // seconds between two drawings

// Seconds on the steady clock, which wall-clock changes cannot move backwards; only differences
// between two readings are used.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Rounds to whole seconds and adds an hours field only from one hour up: 3725.4 s becomes 3725,
// shown as "1:02:05", and 65 s becomes "1:05".
std::string Clock(double seconds) {
    long s = static_cast<long>(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

} // namespace

Progress::Progress(const std::string& what, const std::string& input, bool quiet,
                   features::StderrReport& report)
    : m_Report(report), m_What(what), m_dStart(Now()) {
    struct stat info;
    // When quiet, or when stat fails, the total is not taken from the file, so the line stays
    // hidden unless m_llTotal already starts at 4 MiB or more.
    if (!quiet && ::stat(input.c_str(), &info) == 0) m_llTotal = info.st_size;
    // Drawing needs a terminal on standard error, so a redirected log never receives the carriage
    // returns and escape sequences.
    m_bShow = m_llTotal >= kLargeInput && ::isatty(STDERR_FILENO) == 1;
    // Any message the report prints first erases a half-drawn line. The callback captures this, so
    // the destructor unregisters it.
    if (m_bShow) m_Report.BeforeMessage([this] { Done(); });
}

Progress::~Progress() {
    Done();
    if (m_bShow) m_Report.BeforeMessage(nullptr);
}

void Progress::Update(long objects, long long bytes) {
    // Only every 256th object count (0, 256, 512, …) reads the clock; the others return at once.
    if (!m_bShow || (objects & 255) != 0) return;
    double now = Now();
    // At most one redraw every kRedraw seconds, however often the counts pass the mask.
    if (now - m_dLast < kRedraw) return;
    m_dLast = now;
    double elapsed = now - m_dStart;
    // Example: with a 100 MB total, 25 MB read in 10 s gives a share of 25 % and a rate of 2.5
    // MB/s. The remaining 75 MB then shows as "0:30 left".
    double share = m_llTotal > 0 ? static_cast<double>(bytes) / static_cast<double>(m_llTotal) : 0;
    double rate = elapsed > 0 ? static_cast<double>(bytes) / elapsed : 0; // bytes a second
    std::string left =
        rate > 0 && bytes > 0 ? Clock(static_cast<double>(m_llTotal - bytes) / rate) + " left" : "";
    // The leading \r returns to the start of the line and the trailing \033[K erases what is left
    // of it, so a shorter line leaves no tail of the previous one.
    std::fprintf(stderr, "\rmifkit: %s: %3.0f%%, %ld objects, %.1f MB/s, %s\033[K", m_What.c_str(),
                 share * 100, objects, rate / 1e6, left.c_str());
    std::fflush(stderr);
    m_bDrawn = true;
}

void Progress::Note(const char* stage) {
    // A null stage means the stage has ended, so the line is erased.
    if (stage == nullptr) return Done();
    if (!m_bShow) return;
    std::fprintf(stderr, "\rmifkit: %s: %s\033[K", m_What.c_str(), stage);
    std::fflush(stderr);
    m_bDrawn = true;
}

void Progress::Done() {
    if (m_bDrawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        m_bDrawn = false;
    }
}

// The callback captures this, so this Progress must outlive the run that calls it. The object
// count is narrowed to long for Update.
features::Progress Progress::Callback() {
    return
        [this](long long objects, long long bytes) { Update(static_cast<long>(objects), bytes); };
}

} // namespace mifkit

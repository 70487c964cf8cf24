// The output-path layer: what a path is, the temporary files, the signal
// clean-up, and the batch helpers. See output_path.h.
#include "output_path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mifkit {
namespace {

// ---- the clean-up registry ----------------------------------------------------
//
// One record per temporary file, in a fixed table so that the signal handler
// reads it without allocating or locking. A record goes Free -> Filling (its
// owner writes the path) -> Armed; the owner takes it back (Armed -> Free)
// after renaming or removing the file, and the handler claims it (Armed ->
// Claimed) before removing the file, so a path is never read while rewritten.

constexpr int kSlots = 512;
enum SlotState : int { kFree, kFilling, kArmed, kClaimed };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot g_Slots[kSlots];
// The first terminating signal seen; 0 while none.
std::atomic<int> g_nSignal{0};
// Threads inside the renames of a commit; the handler leaves the clean-up to
// the last of them.
std::atomic<int> g_nCommitting{0};

void (*g_pRenameHook)() = nullptr;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

// A record for path, or -1 when the table is full or the path too long.
int Register(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_Slots[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(g_Slots[i].path, path.c_str(), path.size() + 1);
            g_Slots[i].state.store(kArmed);
            return i;
        }
    }
    return -1;
}

void Release(int slot) {
    if (slot < 0) return;
    int expected = kArmed;
    // A record the handler claimed stays claimed: the process is ending.
    g_Slots[slot].state.compare_exchange_strong(expected, kFree);
}

// Async-signal-safe: atomics and unlink only.
void RemoveAll() {
    for (Slot& slot : g_Slots) {
        int expected = kArmed;
        if (slot.state.compare_exchange_strong(expected, kClaimed)) ::unlink(slot.path);
    }
}

[[noreturn]] void Die(int sig) {
    RemoveAll();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // In the handler the signal is blocked and ends the process on return;
    // elsewhere it does so at once.
    ::raise(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::_exit(128 + sig);
}

extern "C" void OnTerminatingSignal(int sig) {
    int expected = 0;
    g_nSignal.compare_exchange_strong(expected, sig);
    // A commit under way finishes its renames and then ends the process.
    if (g_nCommitting.load() == 0) Die(g_nSignal.load());
}

// Enters the renames of a commit; false when a signal already asked to stop.
bool EnterCommit() {
    g_nCommitting.fetch_add(1);
    if (g_nSignal.load() == 0) return true;
    g_nCommitting.fetch_sub(1);
    return false;
}

void LeaveCommit() {
    if (g_nCommitting.fetch_sub(1) == 1) {
        int sig = g_nSignal.load();
        if (sig != 0) Die(sig);
    }
}

// Creates a new file at a fresh name starting with prefix, registered for
// the clean-up; the descriptor, or -1 with errno set.
int CreateRegistered(const std::string& prefix, mode_t mode, std::string& path, int& slot) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long seed = static_cast<unsigned long long>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                  (static_cast<unsigned long long>(::getpid()) << 32) ^
                                  (counter.fetch_add(1) * 0x9e37U);
        char tag[8];
        static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int i = 0; i < 6; ++i) {
            tag[i] = kAlphabet[seed % 36];
            seed /= 36;
        }
        tag[6] = '\0';
        path = prefix + tag;
        slot = Register(path);
        if (slot < 0) {
            errno = path.size() >= PATH_MAX ? ENAMETOOLONG : EMFILE;
            return -1;
        }
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            int err = errno;
            Release(slot);
            slot = -1;
            if (err == EEXIST) continue;
            errno = err;
            return -1;
        }
        // A signal that came while the file was made may have missed it.
        if (g_nSignal.load() != 0) {
            ::close(fd);
            ::unlink(path.c_str());
            Release(slot);
            slot = -1;
            errno = EINTR;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// ---- paths -----------------------------------------------------------------

std::string DirOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool AllDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string RealDir(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(DirOf(path).c_str(), buf) == nullptr) return std::string();
    return buf;
}

// For a name in a /proc/PID/fd folder (reached as /dev/fd, /proc/self/fd,
// /proc/thread-self/fd, ...): the descriptor number, and whether PID is this
// process. -1 for other paths.
int ProcFd(const std::string& path, bool& own) {
    std::string base = BaseOf(path);
    if (!AllDigits(base) || base.size() > 9) return -1;
    std::string dir = RealDir(path);
    if (dir.compare(0, 6, "/proc/") != 0 || dir.size() < 9 ||
        dir.compare(dir.size() - 3, 3, "/fd") != 0)
        return -1;
    std::string middle = dir.substr(6, dir.size() - 9); // "PID" or "PID/task/TID"
    std::string pid = middle.substr(0, middle.find('/'));
    if (!AllDigits(pid)) return -1;
    if (pid.size() != middle.size()) {
        std::string rest = middle.substr(pid.size());
        if (rest.compare(0, 6, "/task/") != 0 || !AllDigits(rest.substr(6))) return -1;
    }
    own = pid == std::to_string(::getpid());
    return std::stoi(base);
}

const char* TypeName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    return "not a file mifkit can write to";
}

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;
};

// What a path turned out to be.
struct Resolved {
    OutputFile::Kind kind = OutputFile::Kind::NewFile;
    std::string target;
    int ownFd = -1;           // a stream on one of our descriptors
    bool linked = false;      // reached through a symbolic link
    bool makeFolders = false; // the target's folder is to be made
    bool haveStat = false;
    struct stat st {};
};

// What path is; false with why.
bool Resolve(const std::string& path, bool makeFolders, Resolved& r, std::string& why) {
    if (path == "-") {
        r.kind = OutputFile::Kind::Stream;
        r.target = "standard output";
        r.ownFd = STDOUT_FILENO;
    } else {
        std::string cur = path;
        for (int hop = 0;; ++hop) {
            if (hop > 40) {
                why = std::strerror(ELOOP);
                return false;
            }
            bool own = false;
            int fd = ProcFd(cur, own);
            if (fd >= 0) {
                // A descriptor's magic link names a pipe or socket no path
                // reaches: write to the descriptor itself, or reopen another
                // process's by its name.
                r.kind = OutputFile::Kind::Stream;
                r.target = cur;
                r.ownFd = own ? fd : -1;
                if (!own && ::stat(cur.c_str(), &r.st) == 0) r.haveStat = true;
                break;
            }
            if (::lstat(cur.c_str(), &r.st) != 0) {
                if (errno != ENOENT) {
                    why = std::strerror(errno);
                    return false;
                }
                std::string dir = DirOf(cur);
                struct stat ds;
                if (::stat(dir.c_str(), &ds) != 0) {
                    // Folders to make: the nearest one there must be a folder.
                    std::string up = dir;
                    while (makeFolders && up != "." && up != "/" && ::stat(up.c_str(), &ds) != 0)
                        up = DirOf(up);
                    if (!makeFolders || ::stat(up.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) {
                        why = r.linked ? "is a link to " + cur + ", whose folder does not exist"
                                       : "the folder " + dir + " does not exist";
                        return false;
                    }
                    r.makeFolders = true;
                } else if (!S_ISDIR(ds.st_mode)) {
                    why = dir + " is not a folder";
                    return false;
                }
                r.kind = OutputFile::Kind::NewFile;
                r.target = cur;
                break;
            }
            if (S_ISLNK(r.st.st_mode)) {
                std::vector<char> buf(static_cast<size_t>(r.st.st_size) + PATH_MAX);
                ssize_t n = ::readlink(cur.c_str(), buf.data(), buf.size());
                if (n < 0) {
                    why = std::strerror(errno);
                    return false;
                }
                std::string link(buf.data(), static_cast<size_t>(n));
                cur = !link.empty() && link[0] == '/' ? link : DirOf(cur) + "/" + link;
                r.linked = true;
                continue;
            }
            r.haveStat = true;
            r.target = cur;
            if (S_ISREG(r.st.st_mode)) {
                r.kind = OutputFile::Kind::ReplaceFile;
            } else if (S_ISFIFO(r.st.st_mode) || S_ISCHR(r.st.st_mode)) {
                r.kind = OutputFile::Kind::Stream;
            } else {
                why = std::string("is ") + TypeName(r.st.st_mode) +
                      (r.linked ? " (reached through a link)" : "");
                return false;
            }
            break;
        }
    }
    if (r.ownFd >= 0) {
        if (::fstat(r.ownFd, &r.st) != 0) {
            why = "descriptor " + std::to_string(r.ownFd) + " is not open";
            return false;
        }
        r.haveStat = true;
    }
    return true;
}

// The folder and name a new or replaced file is renamed to, made absolute,
// to see two names of one place.
std::string PlaceOf(const std::string& target) {
    std::string dir = RealDir(target);
    return dir.empty() ? target : dir + "/" + BaseOf(target);
}

std::string Why(int err) {
    return std::strerror(err);
}

// ---- stdio over an output ---------------------------------------------------

struct Cookie {
    OutputFile* file;
    bool discard; // set by Drop: what stdio still holds goes nowhere
};

} // namespace

// ---- signals -------------------------------------------------------------

void InstallOutputSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            struct sigaction sa {};
            sa.sa_handler = OnTerminatingSignal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            ::sigaction(sig, &sa, nullptr);
        }
        for (int sig : {SIGPIPE, SIGXFSZ}) {
            struct sigaction sa {};
            sa.sa_handler = SIG_IGN;
            sigemptyset(&sa.sa_mask);
            ::sigaction(sig, &sa, nullptr);
        }
    });
}

void SetRenameHookForTests(void (*hook)()) {
    g_pRenameHook = hook;
}

int PendingTemporaryFiles() {
    int n = 0;
    for (const Slot& slot : g_Slots)
        if (slot.state.load() == kArmed) ++n;
    return n;
}

// ---- OutputFile -----------------------------------------------------------

namespace {
ssize_t CookieWrite(void* cookie, const char* data, size_t size) {
    auto* c = static_cast<Cookie*>(cookie);
    if (c->discard) return static_cast<ssize_t>(size);
    return c->file->Write(data, size) ? static_cast<ssize_t>(size) : -1;
}
int CookieClose(void* cookie) {
    delete static_cast<Cookie*>(cookie);
    return 0;
}
} // namespace

OutputFile::~OutputFile() {
    Drop();
}

std::FILE* OutputFile::Stdio() {
    if (m_pStdio != nullptr || m_nFd < 0) return m_pStdio;
    cookie_io_functions_t io{};
    io.write = CookieWrite;
    io.close = CookieClose;
    auto* cookie = new Cookie{this, false};
    m_pStdio = ::fopencookie(cookie, "w", io);
    if (m_pStdio == nullptr) {
        delete cookie;
        return nullptr;
    }
    m_pCookie = cookie;
    std::setvbuf(m_pStdio, nullptr, _IOFBF, 1 << 16);
    return m_pStdio;
}

void OutputFile::Fail(int err) {
    if (m_nErrno == 0) m_nErrno = err != 0 ? err : EIO;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (m_nErrno != 0) return false;
    if (m_nFd < 0) {
        Fail(EBADF);
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(m_nFd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A descriptor left non-blocking by whoever gave it to us.
                struct pollfd pfd {
                    m_nFd, POLLOUT, 0
                };
                ::poll(&pfd, 1, -1);
                continue;
            }
            Fail(errno);
            return false;
        }
        if (n == 0) {
            Fail(EIO);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        m_llBytes += n;
    }
    return true;
}

std::string OutputFile::Failure(long long features) const {
    if (m_nErrno == 0) return std::string();
    std::string text = m_Name + ": write failed after ";
    if (features >= 0) text += std::to_string(features) + " features (";
    text += std::to_string(m_llBytes) + " bytes";
    if (features >= 0) text += ")";
    text += ": " + Why(m_nErrno);
    if (m_Kind == Kind::NewFile) text += "; nothing was kept";
    if (m_Kind == Kind::ReplaceFile) text += "; the file is unchanged";
    return text;
}

bool OutputFile::Open(std::string& error) {
    if (m_Kind == Kind::Stream) {
        if (m_nStreamFd >= 0) {
            m_nFd = ::fcntl(m_nStreamFd, F_DUPFD_CLOEXEC, 3);
        } else {
            do m_nFd = ::open(m_Target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            while (m_nFd < 0 && errno == EINTR);
        }
        if (m_nFd < 0) {
            error = m_Name + ": cannot be opened: " + Why(errno);
            return false;
        }
        return true;
    }
    if (m_bMakeFolders) {
        std::error_code ec;
        std::filesystem::create_directories(DirOf(m_Target), ec);
        if (ec) {
            error = m_Name + ": cannot make the folder " + DirOf(m_Target) + ": " + ec.message();
            return false;
        }
    }
    // Beside the target, hidden, named after it (cut to fit a name's length).
    std::string base = BaseOf(m_Target);
    if (base.size() > NAME_MAX - 20) base.resize(NAME_MAX - 20);
    std::string prefix = DirOf(m_Target) + "/." + base + ".mifkit-";
    m_nFd = CreateRegistered(prefix, 0666, m_Temp, m_nSlot);
    if (m_nFd < 0) {
        error = m_Name + ": cannot be written: " +
                (errno == EINTR ? std::string("interrupted")
                                : "no temporary file in " + DirOf(m_Target) + ": " + Why(errno));
        m_Temp.clear();
        return false;
    }
    if (m_Kind == Kind::ReplaceFile) {
        // The owner first: changing it clears the set-id bits. Giving a file
        // away is not permitted unless root: the new file then stays ours.
        int rc = ::fchown(m_nFd, m_uUid, m_uGid);
        (void)rc;
        ::fchmod(m_nFd, m_uMode);
    }
    return true;
}

bool OutputFile::Finish(std::string& error) {
    if (m_pStdio != nullptr) {
        std::FILE* f = m_pStdio;
        m_pStdio = nullptr;
        m_pCookie = nullptr;
        if (std::fclose(f) != 0) Fail(errno);
    }
    if (m_nFd >= 0) {
        int fd = m_nFd;
        m_nFd = -1;
        if (::close(fd) != 0 && errno != EINTR) Fail(errno);
    }
    if (m_nErrno != 0) {
        error = Failure();
        return false;
    }
    if (m_Kind == Kind::ReplaceFile && !m_Temp.empty()) {
        // Again by name: a writer that opened the path may have made a new file.
        int rc = ::chown(m_Temp.c_str(), m_uUid, m_uGid);
        (void)rc;
        ::chmod(m_Temp.c_str(), m_uMode);
    }
    return true;
}

void OutputFile::Close() {
    if (m_pStdio != nullptr) {
        // What stdio still holds is not written: the output is being dropped.
        static_cast<Cookie*>(m_pCookie)->discard = true;
        std::FILE* f = m_pStdio;
        m_pStdio = nullptr;
        m_pCookie = nullptr;
        std::fclose(f);
    }
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
}

void OutputFile::Drop() {
    Close();
    if (!m_Temp.empty()) {
        ::unlink(m_Temp.c_str());
        m_Temp.clear();
    }
    Release(m_nSlot);
    m_nSlot = -1;
}

// ---- OutputSet -----------------------------------------------------------

OutputSet::OutputSet() = default;
OutputSet::~OutputSet() {
    Drop();
}

bool OutputSet::Plan(const std::vector<std::string>& paths, const OutputRules& rules,
                     std::string& error) {
    Drop();
    m_Files.clear();
    std::vector<Identity> inputs;
    for (const std::string& in : rules.inputs) {
        struct stat st;
        if (in != "-" && ::stat(in.c_str(), &st) == 0) inputs.push_back({st.st_dev, st.st_ino, in});
    }
    std::string what = rules.what.empty() ? "this output" : rules.what;
    std::vector<std::string> places;
    for (const std::string& path : paths) {
        std::string name = path == "-" ? "standard output" : path;
        Resolved r;
        std::string why;
        if (path.empty()) {
            error = "an output path is empty";
            return false;
        }
        if (path.back() == '/' && !IsFolder(path)) {
            error = name + ": ends in '/'; name a file";
            return false;
        }
        if (!Resolve(path, rules.makeFolders, r, why)) {
            error = name + ": " + why;
            return false;
        }
        if (r.kind == OutputFile::Kind::Stream) {
            if (paths.size() > 1) {
                error = name + ": " + what + " is " + std::to_string(paths.size()) +
                        " files and cannot go to one stream; name a file";
                return false;
            }
            if (!rules.streamable) {
                error = name + ": " + what + " cannot go to a stream; name a file";
                return false;
            }
        }
        // The input is never the output, whatever name reaches it.
        if (r.haveStat && (S_ISREG(r.st.st_mode) || S_ISFIFO(r.st.st_mode))) {
            for (const Identity& in : inputs)
                if (in.dev == r.st.st_dev && in.ino == r.st.st_ino) {
                    error = name + ": is the input " + in.name +
                            (name == in.name ? "" : " (the same file)") +
                            "; the output must be another file";
                    return false;
                }
        }
        if (r.kind != OutputFile::Kind::Stream) {
            std::string place = PlaceOf(r.target);
            for (size_t i = 0; i < places.size(); ++i)
                if (places[i] == place) {
                    error = name + ": names the same file as " + paths[i];
                    return false;
                }
            places.push_back(place);
        } else {
            places.push_back(std::string());
        }
        if (r.kind == OutputFile::Kind::ReplaceFile && !rules.overwrite) {
            error = name + ": " +
                    (r.linked ? "links to " + r.target + ", which exists" : std::string("exists")) +
                    "; give --overwrite to replace it";
            return false;
        }
        std::unique_ptr<OutputFile> file(new OutputFile);
        file->m_Name = name;
        file->m_Kind = r.kind;
        file->m_Target = r.target;
        file->m_nStreamFd = r.ownFd;
        file->m_bMakeFolders = r.makeFolders;
        if (r.kind == OutputFile::Kind::ReplaceFile) {
            file->m_uMode = r.st.st_mode & 07777;
            file->m_uUid = r.st.st_uid;
            file->m_uGid = r.st.st_gid;
        }
        m_Files.push_back(std::move(file));
    }
    return true;
}

bool OutputSet::Open(std::string& error) {
    InstallOutputSignals();
    for (auto& file : m_Files)
        if (!file->Open(error)) {
            Drop();
            return false;
        }
    m_bOpen = true;
    return true;
}

bool OutputSet::Failed() const {
    return std::any_of(m_Files.begin(), m_Files.end(),
                       [](const std::unique_ptr<OutputFile>& f) { return f->Failed(); });
}

bool OutputSet::Commit(std::string& error) {
    if (!m_bOpen) {
        error = "the output was not opened";
        return false;
    }
    // Flushing may wait for a slow reader: done before the renames that signals wait for.
    for (auto& file : m_Files)
        if (!file->Finish(error)) {
            Drop();
            return false;
        }
    if (!EnterCommit()) {
        error = m_Files.empty() ? "interrupted" : m_Files[0]->Name() + ": interrupted";
        Drop();
        return false;
    }
    bool ok = true;
    for (auto& file : m_Files) {
        if (file->m_Temp.empty()) continue;
        if (ok && ::rename(file->m_Temp.c_str(), file->m_Target.c_str()) != 0) {
            error = file->Name() + ": cannot be put in place: " + Why(errno);
            ok = false;
        }
        if (g_pRenameHook != nullptr) g_pRenameHook();
        if (!ok) ::unlink(file->m_Temp.c_str());
        file->m_Temp.clear();
        Release(file->m_nSlot);
        file->m_nSlot = -1;
    }
    m_bOpen = false;
    LeaveCommit();
    return ok;
}

void OutputSet::Drop() {
    for (auto& file : m_Files) file->Drop();
    m_bOpen = false;
}

// ---- ScratchFile -------------------------------------------------------------

ScratchFile::~ScratchFile() {
    if (m_nFd >= 0) ::close(m_nFd);
    if (!m_Path.empty()) ::unlink(m_Path.c_str());
    Release(m_nSlot);
}

bool ScratchFile::Create(const std::string& stem, std::string& error) {
    InstallOutputSignals();
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    m_nFd = CreateRegistered(dir + "/" + stem + ".mifkit-", 0600, m_Path, m_nSlot);
    if (m_nFd < 0) {
        error = dir + ": no temporary file: " + Why(errno);
        m_Path.clear();
        return false;
    }
    return true;
}

// ---- batches ----------------------------------------------------------------

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasExtension(const std::string& path, std::string_view ext) {
    std::string base = BaseOf(path);
    if (base.size() <= ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        char a = base[base.size() - ext.size() + i];
        char b = ext[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

bool FindFiles(const std::string& folder, std::string_view ext, std::vector<std::string>& files,
               std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec), end;
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    std::vector<std::string> found;
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = it->path().string() + ": " + ec.message();
            return false;
        }
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && HasExtension(it->path().string(), ext))
            found.push_back(it->path().string());
    }
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

std::string PathUnder(const std::string& input, const std::string& inFolder,
                      const std::string& outFolder, std::string_view newExt) {
    namespace fs = std::filesystem;
    fs::path rel = fs::path(input).lexically_normal().lexically_relative(
        fs::path(inFolder).lexically_normal());
    if (rel.empty() || rel == "." || *rel.begin() == "..") return std::string();
    if (!newExt.empty()) rel.replace_extension(std::string(newExt));
    return (fs::path(outFolder) / rel).lexically_normal().string();
}

} // namespace mifkit

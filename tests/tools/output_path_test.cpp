// The output-path layer: one table of output paths, each row showing what
// becomes of the path and of the data, then the signal clean-up of several
// outputs at once, threads, and the batch path helpers.
#include "mifkit/output_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using mifkit::OutputFile;
using mifkit::OutputRules;
using mifkit::OutputSet;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, so a
// missing output simply compares unequal.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates or truncates the file and writes the text in binary mode, so no newline translation
// alters the bytes that later comparisons expect.
void Spill(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A folder of the row's own.
class Folder {
  public:
    // mkdtemp replaces the XXXXXX in place, which is why the template is a writable std::string,
    // and it creates the directory with a unique name so parallel rows never share a folder.
    Folder() {
        std::string templ = (fs::temp_directory_path() / "output-path-XXXXXX").string();
        m_Path = ::mkdtemp(templ.data());
    }
    // The error_code overload of remove_all keeps the destructor from throwing even if a row left
    // something behind that cannot be removed.
    ~Folder() {
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    fs::path operator/(const std::string& name) const { return m_Path / name; }
    const fs::path& path() const { return m_Path; }
    // Temporary files of the layer anywhere below.
    std::vector<std::string> Leftovers() const {
        // The walk is recursive, so temporaries left in subfolders such as sub/ or tree/sub/ are
        // found too; any name containing ".mifkit-" counts.
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(m_Path))
            if (e.path().filename().string().find(".mifkit-") != std::string::npos)
                found.push_back(e.path().string());
        return found;
    }

  private:
    fs::path m_Path;
};

// Reads a descriptor to its end on a thread of its own.
class Reader {
  public:
    // The open callback runs on the new thread, so an open that blocks, such as a FIFO opened for
    // reading before any writer exists, never blocks the test; a negative descriptor skips the
    // read loop, and m_bDone is set only after the descriptor is closed.
    explicit Reader(std::function<int()> open) {
        m_Thread = std::thread([this, open] {
            int fd = open();
            char buf[4096];
            ssize_t n;
            while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0)
                m_Data.append(buf, static_cast<size_t>(n));
            if (fd >= 0) ::close(fd);
            m_bDone = true;
        });
    }
    // Joining here keeps the thread from outliving m_Data and the object it captured by this.
    ~Reader() {
        if (m_Thread.joinable()) m_Thread.join();
    }
    // After the join m_Data is complete; a second call finds the thread no longer joinable and
    // just returns the same data.
    std::string Join() {
        if (m_Thread.joinable()) m_Thread.join();
        return m_Data;
    }
    // Lets the test ask whether the reader already reached end of data without blocking on a join.
    bool Done() const { return m_bDone; }

  private:
    std::thread m_Thread;
    std::string m_Data;
    // Atomic because the reader thread sets it while the test thread polls it through Done().
    std::atomic<bool> m_bDone{false};
};

// Standard output pointed elsewhere for the length of a row.
class StdoutSwap {
  public:
    // stdout is flushed first so bytes buffered before the swap go to the old destination; fd 1
    // then holds its own reference to fd, so callers may close fd right after construction.
    explicit StdoutSwap(int fd) {
        std::fflush(stdout);
        m_nSaved = ::dup(STDOUT_FILENO);
        ::dup2(fd, STDOUT_FILENO);
    }
    ~StdoutSwap() { Restore(); }
    // Restoring twice is harmless because m_nSaved is reset to -1; the test calls it before
    // reading a stream so that fd 1 no longer keeps a pipe's write end open and the reader can see
    // end of data.
    void Restore() {
        if (m_nSaved < 0) return;
        ::dup2(m_nSaved, STDOUT_FILENO);
        ::close(m_nSaved);
        m_nSaved = -1;
    }

  private:
    int m_nSaved = -1;
};

// Creates the folder, reads its inode flags, adds one flag and writes them back; returns false
// when the open or either ioctl fails, which the case-folding row turns into a skipped test.
bool CaseFoldingFolder(const fs::path& dir) {
    fs::create_directory(dir);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags |= 0x40000000; // case-folding lookups
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// ---- the table ---------------------------------------------------------------

// What a row's setup made, checked again after the row.
struct Made {
    std::map<std::string, std::string> links; // name -> link text, kept as it was
    std::map<std::string, std::string> files; // name -> content, unless the data went there
    std::vector<std::string> fifos;           // still FIFOs
    std::vector<std::string> outs;            // the output paths (set by setup when computed)
    // Absolute paths under the row's folder, handed to OutputRules::inputs so the layer can refuse
    // an output that is the same file as an input.
    std::vector<std::string> inputs;
    std::function<std::string()> stream; // what a stream's reader received
    // Owning the reader here means its thread is joined at the latest when Made is destroyed at
    // the end of the row.
    std::unique_ptr<Reader> reader;
    // Holds the standard-output redirect; the test restores it after the output set is destroyed
    // and before the stream is read.
    std::unique_ptr<StdoutSwap> swap;
    int pipeWrite = -1; // to close after the row
    // Set by a setup that finds the filesystem cannot host the row; the test then skips instead of
    // failing.
    bool skip = false;
};

// Refused: Plan must fail with the row's message. Files: the data must land in the regular files
// named by landsIn. Stream: exactly one output of kind Stream carries the data to a reader.
// Nowhere: Plan and Open succeed but the data is not checked anywhere; with a message, the write
// must fail.
enum class Where { Refused, Files, Stream, Nowhere };

// Rows are initialised by position, so trailing fields keep their defaults; for example the
// batch-folder row sets mode 0644, uid -1, no size limit, streamable true and makeFolders true.
struct Row {
    const char* name;
    std::function<void(const Folder&, Made&)> setup;
    bool overwrite;
    Where data;                    // where the data ends
    const char* message = nullptr; // a refusal's or a failure's words; null: none
    // Files: the data lands in these (relative to the folder), one per output.
    std::vector<std::string> landsIn = {};
    int mode = -1;          // permission bits of the first file the data is in
    int uid = -1;           // owner of that file
    long fileSizeLimit = 0; // RLIMIT_FSIZE while writing, 0 none
    // Copied into rules.streamable; false makes a standard-output path unacceptable for the row's
    // format.
    bool streamable = true;
    bool makeFolders = false; // a batch's output tree
};

// Writes "old <name>\n", then sets the exact mode (chmod ignores the umask) and the owner;
// changing the owner to another uid needs the privilege to change file owners, so the EXPECT
// requires a suitably privileged run. The content is recorded so the end of the row can prove the
// file is untouched unless the data replaced it.
void Old(const Folder& f, Made& m, const std::string& name, mode_t mode = 0640, uid_t uid = 1234) {
    Spill(f / name, "old " + name + "\n");
    ::chmod((f / name).c_str(), mode);
    EXPECT_EQ(::chown((f / name).c_str(), uid, uid), 0);
    m.files[name] = "old " + name + "\n";
}

// create_symlink stores text verbatim as the link target, so a relative target resolves against
// the link's own folder; the text is recorded to check the link still reads the same afterwards.
void Link(const Folder& f, Made& m, const std::string& name, const std::string& text) {
    fs::create_symlink(text, f / name);
    m.links[name] = text;
}

// "-" and absolute paths stay as given and all other names are joined under the folder; for
// example "nowhere/new.csv" becomes "<folder>/nowhere/new.csv", while "-.mid" is neither and so
// becomes "<folder>/-.mid".
void Out(const Folder& f, Made& m, std::initializer_list<std::string> names) {
    for (const std::string& n : names)
        m.outs.push_back(n == "-" || n[0] == '/' ? n : (f / n).string());
}

// Stores the input's full path so rules.inputs can be compared with the outputs.
void In(const Folder& f, Made& m, const std::string& name) {
    m.inputs.push_back((f / name).string());
}

// Standard output into a pipe read on a thread.
void StdoutToReader(Made& m) {
    // After the swap fd 1 holds the pipe's write end, so closing p[1] leaves fd 1 as the only
    // writer; restoring fd 1 later drops that last writer and the reader thread sees end of data.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    m.swap = std::make_unique<StdoutSwap>(p[1]);
    ::close(p[1]);
    int rd = p[0];
    m.reader = std::make_unique<Reader>([rd] { return rd; });
    Reader* r = m.reader.get();
    m.stream = [r] { return r->Join(); };
}

// Written to every output through OutputFile::Write, prefixed with the output's index.
const std::string kData = "first line\n";
// Written through the output's stdio stream, and only when Stdio() gives one.
const std::string kMore = "second line, through stdio\n";

// The expected content of output i, for example DataFor(1) is "1: first line\nsecond line, through
// stdio\n"; it assumes every checked output offered a stdio stream.
std::string DataFor(size_t i) {
    return std::to_string(i) + ": " + kData + kMore;
}

// A function-local static builds the table once and before first use, which matters because
// INSTANTIATE_TEST_SUITE_P and RowName both size and index it.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"new path",
         [](const Folder& f, Made& m) { Out(f, m, {"new.geojson"}); },
         false,
         Where::Files,
         nullptr,
         {"new.geojson"},
         0644,
         0},
        {"existing file, no --overwrite",
         [](const Folder& f, Made& m) {
             // Exists and overwrite is false, so Plan must refuse and the old content must
             // survive.
             Old(f, m, "old.csv");
             Out(f, m, {"old.csv"});
         },
         false, Where::Refused, "old.csv: exists; give --overwrite to replace it"},
        {"existing file, --overwrite keeps mode and owner",
         [](const Folder& f, Made& m) {
             // Mode 0640 and owner 1234 differ from what a new file would get under umask 022
             // (0644, the caller's uid), so the checks prove overwriting keeps them.
             Old(f, m, "old.csv", 0640, 1234);
             Out(f, m, {"old.csv"});
         },
         true,
         Where::Files,
         nullptr,
         {"old.csv"},
         0640,
         1234},
        {"relative link: the link stays, its target is replaced",
         [](const Folder& f, Made& m) {
             fs::create_directory(f / "sub");
             // The data must replace sub/target.svg while rel.svg stays a link with the same text;
             // the target keeps its 0600 mode and owner 0.
             Old(f, m, "sub/target.svg", 0600, 0);
             Link(f, m, "rel.svg", "sub/target.svg");
             Out(f, m, {"rel.svg"});
         },
         true,
         Where::Files,
         nullptr,
         {"sub/target.svg"},
         0600,
         0},
        {"absolute link through a chain",
         [](const Folder& f, Made& m) {
             // chain.svg points to abs.svg, which holds an absolute path to sub/target.svg, so
             // resolving the output takes two hops.
             fs::create_directory(f / "sub");
             Old(f, m, "sub/target.svg", 0604, 0);
             Link(f, m, "abs.svg", (f / "sub/target.svg").string());
             Link(f, m, "chain.svg", "abs.svg");
             Out(f, m, {"chain.svg"});
         },
         true,
         Where::Files,
         nullptr,
         {"sub/target.svg"},
         0604,
         0},
        {"link to an existing file, no --overwrite",
         [](const Folder& f, Made& m) {
             // The link itself is new, but its target exists, so without overwrite the refusal
             // names the target.
             Old(f, m, "target.svg");
             Link(f, m, "rel.svg", "target.svg");
             Out(f, m, {"rel.svg"});
         },
         false, Where::Refused, "which exists; give --overwrite"},
        {"dangling link: the target is created through it",
         [](const Folder& f, Made& m) {
             // sub exists but sub/made.png does not, so the file is created at the link's target
             // with mode 0644 and the link stays as it was.
             fs::create_directory(f / "sub");
             Link(f, m, "dangling.png", "sub/made.png");
             Out(f, m, {"dangling.png"});
         },
         false,
         Where::Files,
         nullptr,
         {"sub/made.png"},
         0644},
        {"dangling link into a missing folder",
         [](const Folder& f, Made& m) {
             // The target's folder "nowhere" is absent and makeFolders is false, so nothing may be
             // created.
             Link(f, m, "dangling.png", "nowhere/made.png");
             Out(f, m, {"dangling.png"});
         },
         false, Where::Refused, "whose folder does not exist"},
        {"new path in a missing folder",
         [](const Folder& f, Made& m) { Out(f, m, {"nowhere/new.csv"}); }, false, Where::Refused,
         "nowhere does not exist"},
        {"new path in missing folders that a batch makes",
         [](const Folder& f, Made& m) { Out(f, m, {"tree/sub/new.csv"}); },
         false,
         Where::Files,
         nullptr,
         {"tree/sub/new.csv"},
         0644,
         -1,
         0,
         true,
         true},
        {"missing folders under a file",
         [](const Folder& f, Made& m) {
             // file.txt is a regular file, so the folders below it cannot be made even with
             // makeFolders; the expected words are the system's text for that error.
             Old(f, m, "file.txt");
             Out(f, m, {"file.txt/sub/new.csv"});
         },
         false,
         Where::Refused,
         "Not a directory",
         {},
         -1,
         -1,
         0,
         true,
         true},
        {"a folder name for a file", [](const Folder& f, Made& m) { Out(f, m, {"new/"}); }, false,
         Where::Refused, "new/: ends in '/'"},
        {"a folder",
         [](const Folder& f, Made& m) {
             // A folder is refused even with overwrite.
             fs::create_directory(f / "sub");
             Out(f, m, {"sub"});
         },
         true, Where::Refused, "sub: is a folder"},
        {"FIFO with a reader",
         [](const Folder& f, Made& m) {
             // The reader opens the FIFO for reading on its thread and blocks there until the
             // layer opens it for writing.
             std::string fifo = (f / "fifo").string();
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             m.fifos.push_back("fifo");
             m.reader = std::make_unique<Reader>([fifo] { return ::open(fifo.c_str(), O_RDONLY); });
             Reader* r = m.reader.get();
             m.stream = [r] { return r->Join(); };
             Out(f, m, {"fifo"});
         },
         false, Where::Stream, nullptr},
        {"/dev/stdout, a pipe",
         [](const Folder& f, Made& m) {
             // Standard output becomes a pipe drained on a thread, and the path names it through
             // /dev/stdout.
             StdoutToReader(m);
             Out(f, m, {"/dev/stdout"});
         },
         false, Where::Stream, nullptr},
        {"-, a pipe",
         [](const Folder& f, Made& m) {
             StdoutToReader(m);
             Out(f, m, {"-"});
         },
         false, Where::Stream, nullptr},
        {"-, redirected to an existing file: streamed, not refused",
         [](const Folder& f, Made& m) {
             // Standard output is redirected to a fresh regular file, yet "-" must stream into it,
             // even without overwrite; the stream result is read back from that file.
             int fd = ::open((f / "captured").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             m.swap = std::make_unique<StdoutSwap>(fd);
             ::close(fd);
             fs::path path = f / "captured";
             m.stream = [path] { return Slurp(path); };
             Out(f, m, {"-"});
         },
         false, Where::Stream, nullptr},
        {"/proc/self/fd/N of a pipe",
         [](const Folder& f, Made& m) {
             // The path names the pipe's write end through /proc; the test closes pipeWrite after
             // the set is gone so the reader sees end of data.
             int p[2];
             ASSERT_EQ(::pipe(p), 0);
             int rd = p[0];
             m.reader = std::make_unique<Reader>([rd] { return rd; });
             Reader* r = m.reader.get();
             m.stream = [r] { return r->Join(); };
             m.pipeWrite = p[1];
             (void)f;
             m.outs.push_back("/proc/self/fd/" + std::to_string(p[1]));
         },
         false, Where::Stream, nullptr},
        {"/dev/null, a character device",
         [](const Folder& f, Made& m) { Out(f, m, {"/dev/null"}); }, false, Where::Nowhere,
         nullptr},
        {"input as output, same name",
         [](const Folder& f, Made& m) {
             // The output names the input itself, refused even with overwrite.
             Old(f, m, "in.mif");
             In(f, m, "in.mif");
             Out(f, m, {"in.mif"});
         },
         true, Where::Refused, "in.mif: is the input"},
        {"input as output, through a link",
         [](const Folder& f, Made& m) {
             // out.mif is a link whose target is the input, so resolving it must find the same
             // file.
             Old(f, m, "in.mif");
             Link(f, m, "out.mif", "in.mif");
             In(f, m, "in.mif");
             Out(f, m, {"out.mif"});
         },
         true, Where::Refused, "in.mif (the same file)"},
        {"input as output, through a hard link",
         [](const Folder& f, Made& m) {
             // A hard link is the same file under another name; its expected content is recorded
             // so the check proves it was not written.
             Old(f, m, "in.mif");
             fs::create_hard_link(f / "in.mif", f / "hard.mif");
             m.files["hard.mif"] = m.files["in.mif"];
             In(f, m, "in.mif");
             Out(f, m, {"hard.mif"});
         },
         true, Where::Refused, "in.mif (the same file)"},
        {"input as output, its .mid in a pair",
         [](const Folder& f, Made& m) {
             // out.mif is new but out.mid resolves to the input .mid, so the whole pair is refused
             // and out.mif must not be created.
             Old(f, m, "in.mif");
             Old(f, m, "in.mid");
             In(f, m, "in.mif");
             In(f, m, "in.mid");
             Link(f, m, "out.mid", "in.mid");
             Out(f, m, {"out.mif", "out.mid"});
         },
         true, Where::Refused, "out.mid: is the input"},
        {"input as output, a case variant in a case-folding folder",
         [](const Folder& f, Made& m) {
             // Without a case-folding folder the row cannot be staged and is skipped.
             if (!CaseFoldingFolder(f / "cf")) {
                 m.skip = true;
                 return;
             }
             Old(f, m, "cf/in.mif");
             In(f, m, "cf/in.mif");
             Out(f, m, {"cf/IN.MIF"});
         },
         true, Where::Refused, "is the input"},
        {"a case variant in a case-sensitive folder is another file",
         [](const Folder& f, Made& m) {
             // In a case-sensitive folder IN.MIF is a different file, so the data lands there
             // while in.mif stays as it was.
             Old(f, m, "in.mif");
             In(f, m, "in.mif");
             Out(f, m, {"IN.MIF"});
         },
         false,
         Where::Files,
         nullptr,
         {"IN.MIF"},
         0644},
        {"standard output redirected into the input",
         [](const Folder& f, Made& m) {
             // fd 1 is opened onto the input in append mode, so writing to "-" would write into
             // the input.
             Old(f, m, "in.geojson");
             int fd = ::open((f / "in.geojson").c_str(), O_WRONLY | O_APPEND);
             m.swap = std::make_unique<StdoutSwap>(fd);
             ::close(fd);
             In(f, m, "in.geojson");
             Out(f, m, {"-"});
         },
         false, Where::Refused, "standard output: is the input"},
        {"MIF pair, both new",
         [](const Folder& f, Made& m) {
             // Both files are new, so output 0 is the .mif and output 1 the .mid.
             Out(f, m, {"pair.mif", "pair.mid"});
         },
         false,
         Where::Files,
         nullptr,
         {"pair.mif", "pair.mid"},
         0644},
        {"MIF pair whose .mid exists",
         [](const Folder& f, Made& m) {
             // One existing member refuses the whole pair, and pair.mif must not be left behind.
             Old(f, m, "pair.mid");
             Out(f, m, {"pair.mif", "pair.mid"});
         },
         false, Where::Refused, "pair.mid: exists; give --overwrite"},
        {"MIF pair to standard output",
         [](const Folder& f, Made& m) {
             // The expected message contains the same words as rules.what, which the test sets to
             // "a MIF pair".
             Out(f, m, {"-", "-.mid"});
         },
         true, Where::Refused,
         "standard output: a MIF pair is 2 files and cannot go to one stream"},
        {"a file-only format to standard output",
         [](const Folder& f, Made& m) { Out(f, m, {"-"}); },
         false,
         Where::Refused,
         "cannot go to a stream",
         {},
         -1,
         -1,
         0,
         false},
        {"one file named twice in a set",
         [](const Folder& f, Made& m) {
             // The two names differ as text but name one file, so the set is refused.
             Out(f, m, {"a_point.shp", "./a_point.shp"});
         },
         false, Where::Refused, "names the same file as"},
        {"failed write: /dev/full", [](const Folder& f, Made& m) { Out(f, m, {"/dev/full"}); },
         false, Where::Nowhere, "/dev/full: write failed after 0 bytes: No space left on device"},
        {"failed write: closed pipe on standard output",
         [](const Folder& f, Made& m) {
             // The read end is closed first, so every write to standard output has no reader.
             int p[2];
             ASSERT_EQ(::pipe(p), 0);
             ::close(p[0]);
             m.swap = std::make_unique<StdoutSwap>(p[1]);
             ::close(p[1]);
             Out(f, m, {"-"});
         },
         false, Where::Nowhere, "standard output: write failed after 0 bytes: Broken pipe"},
        {"failed write: file size limit, new file",
         [](const Folder& f, Made& m) { Out(f, m, {"big.geojson"}); },
         false,
         Where::Nowhere,
         "write failed after 8 bytes: File too large; nothing was kept",
         {},
         -1,
         -1,
         8},
        {"failed write: file size limit, replaced file",
         [](const Folder& f, Made& m) {
             // With an 8-byte limit the first write, "0: first line\n" (14 bytes), fails after 8
             // bytes, and the old file must stay as it was.
             Old(f, m, "big.geojson");
             Out(f, m, {"big.geojson"});
         },
         true,
         Where::Nowhere,
         "write failed after 8 bytes: File too large; the file is unchanged",
         {},
         -1,
         -1,
         8},
        {"failed write: file size limit on redirected standard output",
         [](const Folder& f, Made& m) {
             // Standard output goes to a regular file, so the file size limit applies to the
             // stream too.
             int fd = ::open((f / "captured").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             m.swap = std::make_unique<StdoutSwap>(fd);
             ::close(fd);
             Out(f, m, {"-"});
         },
         false,
         Where::Nowhere,
         "standard output: write failed after 8 bytes: File too large",
         {},
         -1,
         -1,
         8},
    };
    return rows;
}

class OutputPathTable : public ::testing::TestWithParam<size_t> {};

TEST_P(OutputPathTable, PathAndData) {
    // SCOPED_TRACE adds the row's name to every failure below.
    const Row& row = Rows()[GetParam()];
    SCOPED_TRACE(row.name);
    ::umask(022);
    // The umask is set first so files created by the row get 0644, which the rows expect.
    Folder folder;
    Made made;
    row.setup(folder, made);
    if (made.skip) GTEST_SKIP() << "no case-folding folders on this filesystem";
    // symlink_status counts a dangling link as present, so such an output is not expected to
    // vanish.
    std::vector<std::string> before; // outputs that were there already
    for (const std::string& out : made.outs)
        if (fs::exists(fs::symlink_status(out))) before.push_back(out);

    OutputRules rules;
    rules.overwrite = row.overwrite;
    rules.inputs = made.inputs;
    rules.streamable = row.streamable;
    rules.makeFolders = row.makeFolders;
    // The description used when a set of several files meets a single stream.
    rules.what = "a MIF pair";
    std::string planError, openError, commitError, failure;
    bool planned = false, opened = false, committed = false;
    std::vector<OutputFile::Kind> kinds;
    {
        OutputSet set;
        planned = set.Plan(made.outs, rules, planError);
        // Open runs only after a successful Plan, and writing only after a successful Open.
        if (planned) opened = set.Open(openError);
        if (opened) {
            // SIGXFSZ is ignored so going past the limit makes the write fail instead of ending
            // the process; the small limit covers writing and commit only and is restored right
            // after.
            struct rlimit old {};
            if (row.fileSizeLimit > 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                ::getrlimit(RLIMIT_FSIZE, &old);
                struct rlimit small = old;
                small.rlim_cur = static_cast<rlim_t>(row.fileSizeLimit);
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            for (size_t i = 0; i < set.size(); ++i) {
                // Kinds are kept so the checks can tell streamed outputs from file outputs.
                kinds.push_back(set[i].GetKind());
                std::string head = std::to_string(i) + ": " + kData;
                set[i].Write(head);
                if (std::FILE* out = set[i].Stdio()) std::fputs(kMore.c_str(), out);
            }
            // Commit is where the row's data either becomes visible or is reported as failed.
            committed = set.Commit(commitError);
            if (row.fileSizeLimit > 0) ::setrlimit(RLIMIT_FSIZE, &old);
            // A failure is taken from the last output that recorded one.
            for (size_t i = 0; i < set.size(); ++i)
                if (set[i].Failed()) failure = set[i].Failure();
        }
    }
    // Closing the last write end lets the /proc row's reader finish.
    if (made.pipeWrite >= 0) ::close(made.pipeWrite);
    if (made.swap) made.swap->Restore();
    // A FIFO nobody opened for writing leaves its reader blocked in open; a non-blocking write
    // open succeeds because a reader is waiting, and closing it at once gives that reader end of
    // data.
    if (made.reader && !made.reader->Done() && !made.fifos.empty()) {
        // A FIFO never opened for writing: let its reader go.
        int fd = ::open((folder / made.fifos[0]).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    // Calling stream joins the reader thread or reads the captured file.
    std::string streamed = made.stream ? made.stream() : std::string();

    switch (row.data) {
    case Where::Refused:
        // A refused row must not plan and must report the row's words.
        EXPECT_FALSE(planned) << "planned " << made.outs[0];
        EXPECT_NE(planError.find(row.message), std::string::npos) << planError;
        break;
    case Where::Files:
        ASSERT_TRUE(planned) << planError;
        ASSERT_TRUE(opened) << openError;
        EXPECT_TRUE(committed) << commitError;
        // landsIn names one file per output, in output order.
        ASSERT_EQ(row.landsIn.size(), made.outs.size());
        for (size_t i = 0; i < row.landsIn.size(); ++i) {
            fs::path at = folder / row.landsIn[i];
            EXPECT_EQ(Slurp(at), DataFor(i)) << at;
            // The data must sit in a regular file, not in a link that took its place.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at))) << at;
            // Replaced files leave the check that untouched files keep their old content.
            made.files.erase(row.landsIn[i]);
        }
        // Only the first landed file is checked for mode and owner.
        if (row.mode >= 0 || row.uid >= 0) {
            struct stat st {};
            ASSERT_EQ(::stat((folder / row.landsIn[0]).c_str(), &st), 0);
            if (row.mode >= 0) {
                EXPECT_EQ(st.st_mode & 07777, static_cast<unsigned>(row.mode));
            }
            if (row.uid >= 0) {
                EXPECT_EQ(st.st_uid, static_cast<uid_t>(row.uid));
            }
        }
        // No file row may have been treated as a stream.
        for (OutputFile::Kind kind : kinds) EXPECT_NE(kind, OutputFile::Kind::Stream);
        break;
    case Where::Stream:
        ASSERT_TRUE(planned) << planError;
        ASSERT_TRUE(opened) << openError;
        EXPECT_TRUE(committed) << commitError;
        // A stream row has one output, so the stream holds DataFor(0).
        EXPECT_EQ(streamed, DataFor(0));
        ASSERT_EQ(kinds.size(), 1u);
        EXPECT_EQ(kinds[0], OutputFile::Kind::Stream);
        break;
    case Where::Nowhere:
        ASSERT_TRUE(planned) << planError;
        ASSERT_TRUE(opened) << openError;
        // With a message, the failure must make Commit fail and appear both in the output's
        // failure and in the commit error; /dev/null has no message and must commit.
        if (row.message != nullptr) {
            EXPECT_FALSE(committed);
            EXPECT_NE(failure.find(row.message), std::string::npos) << failure;
            EXPECT_NE(commitError.find(row.message), std::string::npos) << commitError;
        } else {
            EXPECT_TRUE(committed) << commitError;
        }
        break;
    }
    // Whatever setup made and the data did not replace is as it was.
    for (const auto& [name, content] : made.files)
        EXPECT_EQ(Slurp(folder / name), content) << name << " changed";
    // Links must still be links with unchanged text.
    for (const auto& [name, text] : made.links) {
        ASSERT_TRUE(fs::is_symlink(folder / name)) << name << " is no longer a link";
        EXPECT_EQ(fs::read_symlink(folder / name).string(), text);
    }
    for (const std::string& name : made.fifos)
        EXPECT_TRUE(fs::is_fifo(folder / name)) << name << " is no longer a FIFO";
    // No temporary may remain on disk, and the layer's own count of pending temporaries must be
    // back to zero.
    EXPECT_TRUE(folder.Leftovers().empty()) << folder.Leftovers()[0];
    EXPECT_EQ(mifkit::PendingTemporaryFiles(), 0);
    // An output that was not there and took no data is not there now.
    if (row.data != Where::Files)
        for (const std::string& out : made.outs)
            if (std::find(before.begin(), before.end(), out) == before.end()) {
                // This holds only for outputs absent before the row, as collected in before.
                EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << out << " was left behind";
            }
}

// Characters other than letters and digits become '_' to make a valid test name, and the index
// prefix keeps names unique; for example row 0, "new path", becomes "0_new_path".
std::string RowName(const ::testing::TestParamInfo<size_t>& info) {
    std::string name;
    for (char c : std::string(Rows()[info.param].name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return std::to_string(info.param) + "_" + name.substr(0, 40);
}

// One test instance per row, from 0 to the table's size.
INSTANTIATE_TEST_SUITE_P(Paths, OutputPathTable, ::testing::Range<size_t>(0, Rows().size()),
                         RowName);

// ---- signals and threads ---------------------------------------------------------

// A signal on one thread while other threads hold open outputs: every
// temporary file goes, the committed output stays, and the signal ends the
// process as it would without the clean-up.
TEST(OutputPathSignals, InterruptRemovesEveryOpenOutput) {
    // The folder is created before the fork so parent and child share its path.
    Folder folder;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The scenario runs in a child because the signal is meant to end the process; the parent only
    // observes.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit with distinct codes, so gtest state and exit handlers are not
    // run in the forked copy.
    if (child == 0) {
        ::close(report[0]);
        OutputRules rules;
        std::string error;
        {
            // kept.csv is committed before the signal, so it must survive the clean-up.
            OutputSet kept;
            if (!kept.Plan({(folder / "kept.csv").string()}, rules, error) || !kept.Open(error))
                ::_exit(3);
            kept[0].Write("kept\n");
            if (!kept.Commit(error)) ::_exit(4);
        }
        // Four threads each open a .mif/.mid pair, giving 8 temporary files.
        constexpr int kThreads = 4;
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t] {
                // Each thread keeps its set open forever by pausing, so its temporaries are still
                // open when the signal comes.
                OutputSet set;
                std::string why;
                std::string stem = (folder / ("half" + std::to_string(t))).string();
                if (!set.Plan({stem + ".mif", stem + ".mid"}, rules, why) || !set.Open(why))
                    ::_exit(5);
                set[0].Write("half a file");
                set[1].Write("and its half");
                ready.fetch_add(1);
                for (;;) ::pause();
            });
        while (ready.load() < kThreads) std::this_thread::yield();
        // Tell the parent how many files are there before the signal.
        int present = static_cast<int>(
            std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
        // The layer's count of temporaries should match the 8 open files.
        int pending = mifkit::PendingTemporaryFiles();
        int facts[2] = {present, pending};
        // The facts go through a pipe because the child never returns to gtest.
        if (::write(report[1], facts, sizeof facts) != sizeof facts) ::_exit(6);
        ::raise(SIGINT);
        ::_exit(7);
    }
    ::close(report[1]);
    // Reading blocks until the child has written its facts.
    int facts[2] = {0, 0};
    ASSERT_EQ(::read(report[0], facts, sizeof facts), static_cast<ssize_t>(sizeof facts));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The folder held kept.csv plus the eight temporaries.
    EXPECT_EQ(facts[0], 9) << "8 temporary files and the kept output before the signal";
    EXPECT_EQ(facts[1], 8);
    // The child must die from SIGINT itself, not exit, which shows the clean-up lets the signal
    // end the process.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder.path()))
        left.push_back(e.path().filename().string());
    // Only the committed output remains.
    EXPECT_EQ(left, std::vector<std::string>{"kept.csv"});
    EXPECT_EQ(Slurp(folder / "kept.csv"), "kept\n");
}

// Ctrl-C while a set's files are renamed into place: the renames end first,
// so the pair is whole (all new), and then the signal ends the process.
TEST(OutputPathSignals, InterruptDuringCommitWaitsForTheSet) {
    // Both files exist with old content, so a torn commit would leave one old and one new.
    Folder folder;
    Spill(folder / "pair.mif", "old mif");
    Spill(folder / "pair.mid", "old mid");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputRules rules;
        rules.overwrite = true;
        std::string error;
        OutputSet set;
        // The .mid is planned first, so set[0] is the .mid and set[1] the .mif.
        if (!set.Plan({(folder / "pair.mid").string(), (folder / "pair.mif").string()}, rules,
                      error) ||
            !set.Open(error))
            ::_exit(3);
        set[0].Write("new mid");
        set[1].Write("new mif");
        // The signal comes right after the first rename.
        mifkit::SetRenameHookForTests([] {
            // The hook clears itself before raising, so it fires once.
            mifkit::SetRenameHookForTests(nullptr);
            ::raise(SIGINT);
        });
        set.Commit(error);
        ::_exit(4); // not reached: the deferred signal ends the process
    }
    // Whole-pair content after the signal shows both renames finished before it took effect.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(Slurp(folder / "pair.mid"), "new mid");
    EXPECT_EQ(Slurp(folder / "pair.mif"), "new mif");
    EXPECT_TRUE(folder.Leftovers().empty());
}

// Threads planning, writing, committing and dropping sets at once: each
// committed output holds its own data, nothing else is left.
TEST(OutputPathThreads, ManySetsAtOnce) {
    // 6 threads each run 40 sets of a .mif/.mid pair.
    Folder folder;
    constexpr int kThreads = 6, kEach = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string stem =
                    (folder / ("f" + std::to_string(t) + "_" + std::to_string(i))).string();
                OutputSet set;
                std::string error;
                if (!set.Plan({stem + ".mif", stem + ".mid"}, OutputRules{}, error) ||
                    !set.Open(error)) {
                    failures.fetch_add(1);
                    continue;
                }
                // The .mif gets the stem through Write and the .mid gets the stem plus ".mid"
                // through stdio.
                set[0].Write(stem);
                std::fprintf(set[1].Stdio(), "%s.mid", stem.c_str());
                // For i = 2, 5, ..., 38 the set is destroyed uncommitted: 13 of 40 per thread.
                if (i % 3 == 2) continue; // dropped when the set goes
                if (!set.Commit(error)) failures.fetch_add(1);
            }
        });
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mifkit::PendingTemporaryFiles(), 0);
    EXPECT_TRUE(folder.Leftovers().empty());
    int files = 0;
    // Only committed files remain, and each must hold its own stem.
    for (const auto& e : fs::directory_iterator(folder.path())) {
        ++files;
        std::string path = e.path().string();
        // ".mif" and ".mid" are both 4 characters, so removing 4 gives the stem.
        std::string stem = path.substr(0, path.size() - 4);
        EXPECT_EQ(Slurp(path), path.substr(path.size() - 4) == ".mif" ? stem : stem + ".mid");
    }
    // 6 threads × (40 − 13) sets × 2 files = 324 files.
    EXPECT_EQ(files, kThreads * (kEach - kEach / 3) * 2);
}

TEST(OutputPathScratch, RemovedWhenItGoes) {
    std::string path;
    {
        // A scratch file is counted among the pending temporaries while it exists.
        mifkit::ScratchFile scratch;
        std::string error;
        ASSERT_TRUE(scratch.Create("stdin", error)) << error;
        path = scratch.Path();
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(::write(scratch.Fd(), "x", 1), 1);
        EXPECT_EQ(mifkit::PendingTemporaryFiles(), 1);
    }
    // Destroying the scratch file removes it and drops the count back to zero.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(mifkit::PendingTemporaryFiles(), 0);
}

// ---- batches -------------------------------------------------------------------

TEST(OutputPathBatch, FindsEveryMifInAnyCase) {
    Folder folder;
    // The tree mixes cases, a .mid, a text file and a file named only ".mif".
    fs::create_directories(folder / "in/sub/deeper");
    for (const char* name : {"in/a.mif", "in/a.mid", "in/B.MIF", "in/sub/c.Mif", "in/sub/notes.txt",
                             "in/sub/deeper/d.mIF", "in/.mif"})
        Spill(folder / name, "x");
    // A link back to the parent would repeat the tree if followed; the expected list shows it is
    // not.
    fs::create_directory_symlink("..", folder / "in/sub/loop"); // not followed
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(mifkit::FindFiles((folder / "in").string(), ".mif", files, error)) << error;
    std::vector<std::string> rel;
    for (const std::string& f : files)
        rel.push_back(fs::path(f).lexically_relative(folder / "in").string());
    // The match ignores case, ".mif" alone is not counted as an extension, and the order puts
    // "B.MIF" before "a.mif", as byte order does.
    EXPECT_EQ(rel, (std::vector<std::string>{"B.MIF", "a.mif", "sub/c.Mif", "sub/deeper/d.mIF"}));
    // A missing folder fails with an error naming it.
    EXPECT_FALSE(mifkit::FindFiles((folder / "none").string(), ".mif", files, error));
    EXPECT_NE(error.find("none"), std::string::npos);

    EXPECT_TRUE(mifkit::IsFolder((folder / "in").string()));
    // IsFolder follows links: the loop link points to a folder and counts as one.
    EXPECT_TRUE(mifkit::IsFolder((folder / "in/sub/loop").string()));
    EXPECT_FALSE(mifkit::IsFolder((folder / "in/a.mif").string()));
    EXPECT_FALSE(mifkit::IsFolder((folder / "none").string()));
}

TEST(OutputPathBatch, PathUnderTable) {
    // Each case maps an input under folder "in" to the same relative path under "out" with the
    // extension replaced; for example "./in/x/y.Mif" under "in" gives "x/y" and then
    // "/tmp/o/x/y.svg".
    struct Case {
        const char *input, *in, *out, *ext, *expected;
    } cases[] = {
        {"in/a/b.MIF", "in", "out", ".geojson", "out/a/b.geojson"},
        {"in/b.mif", "in/", "out/", ".csv", "out/b.csv"},
        {"./in/x/y.Mif", "in", "/tmp/o", ".svg", "/tmp/o/x/y.svg"},
        {"/data/in/q.mif", "/data/in", "o", "", "o/q.mif"},
        {"in/name.with.dots.mif", "in", "o", ".geojsonl", "o/name.with.dots.geojsonl"},
        {"in/noext", "in", "o", ".csv", "o/noext.csv"},
        {"elsewhere/a.mif", "in", "o", ".csv", ""},
        {"in", "in", "o", ".csv", ""},
    };
    // An empty extension keeps the input's name, only the last dot's part is replaced, a name
    // without an extension gets one added, and an input outside "in" or equal to it gives an empty
    // string.
    for (const Case& c : cases)
        EXPECT_EQ(mifkit::PathUnder(c.input, c.in, c.out, c.ext), c.expected) << c.input;
}

TEST(OutputPathBatch, HasExtensionIgnoresCase) {
    // Case is ignored on both sides.
    EXPECT_TRUE(mifkit::HasExtension("a/b.MiF", ".mif"));
    EXPECT_TRUE(mifkit::HasExtension("b.mif", ".MIF"));
    EXPECT_FALSE(mifkit::HasExtension("b.mid", ".mif"));
    // Only the last path component's extension counts.
    EXPECT_FALSE(mifkit::HasExtension("dir.mif/b", ".mif"));
    // A name made only of the extension has no extension.
    EXPECT_FALSE(mifkit::HasExtension(".mif", ".mif"));
}

} // namespace

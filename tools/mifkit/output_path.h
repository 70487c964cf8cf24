// The one way mifkit writes its outputs.
//
// A command names its outputs (one path, or a set written together: a MIF
// pair, a Shapefile set) and the files it reads. Plan() decides, before any
// reading starts, what each path is, and refuses what must be refused:
//   - a regular file or a new path is written to a temporary file in its own
//     folder and renamed into place by Commit(); a replaced file keeps its
//     permission bits and owner;
//   - a symbolic link (a chain of them, relative or absolute) stays: the file
//     it finally names is replaced the same way, in that file's folder. A
//     dangling link is written through: its target is created, as the shell's
//     `>` does, when the target's folder exists;
//   - "-", /dev/stdout, /dev/fd/N, /proc/self/fd/N, FIFOs and character
//     devices are streams: written straight in, never replaced. A set of
//     several files cannot go to a stream;
//   - an output that exists is refused unless overwrite is given;
//   - an output that is one of the inputs (by device and inode: another name,
//     a link, a hard link or a case variant on a case-folding folder) is refused.
// Open() then gives the writer a file descriptor, a stdio stream or a path,
// and Commit() or Drop() ends it. Nothing but the committed outputs is left
// behind: temporary files go when the set goes, when a write fails, and when
// SIGINT, SIGTERM or SIGHUP ends the program, on whichever thread.
//
// Sets are independent of each other: several threads may plan, open, write
// and commit their own sets at once. One set is used by one thread at a time.
#ifndef MIFKIT_OUTPUT_PATH_H
#define MIFKIT_OUTPUT_PATH_H

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mifkit {

// What a command tells the layer about its outputs.
struct OutputRules {
    // Existing outputs are replaced (--overwrite) instead of refused.
    bool overwrite = false;
    // The files the command reads; none of them may be an output. Paths that
    // do not exist (yet) or are "-" are ignored.
    std::vector<std::string> inputs;
    // False for a format that needs a real file (one it reopens or seeks in).
    bool streamable = true;
    // A new path whose folders are missing is accepted, and the folders are
    // made by Open (a batch's output tree); otherwise it is refused.
    bool makeFolders = false;
    // The output in the user's words, for the refusal of streams: "a MIF
    // pair", "a Shapefile set", "a GeoPackage". Empty: "this output".
    std::string what;
};

// One path of a set.
class OutputFile {
  public:
    enum class Kind {
        NewFile,     // nothing is there yet (or a dangling link's target is created)
        ReplaceFile, // an existing regular file, replaced on commit
        Stream,      // written straight in
    };

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // The path as the command named it ("standard output" for "-"), for messages.
    const std::string& Name() const { return m_Name; }
    Kind GetKind() const { return m_Kind; }
    bool IsStream() const { return m_Kind == Kind::Stream; }
    // Where the data lands: the file at the end of the links, or the stream.
    const std::string& Target() const { return m_Target; }

    // After Open(). A file's data goes to a temporary file beside Target():
    // its path, for writers that open files by name (they may truncate and
    // rewrite it; the permission bits are set again on commit). Streams: "".
    const std::string& WritePath() const { return m_Temp; }
    // The open descriptor (the temporary file, or the stream).
    int Fd() const { return m_nFd; }
    // A stdio stream over Fd() whose writes are counted as Write()'s are;
    // flushed and closed by Commit() and Drop(). Null when it cannot be made.
    std::FILE* Stdio();

    // Writes all of data, retrying short writes and EINTR. False once a write
    // fails: the error and the bytes written so far are kept for Failure().
    bool Write(const void* data, size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }

    long long Bytes() const { return m_llBytes; }
    bool Failed() const { return m_nErrno != 0; }
    int Errno() const { return m_nErrno; }
    // "NAME: write failed after [F features (]N bytes[)]: WHY", and for a
    // file "; nothing was kept" or "; the file is unchanged". features < 0
    // leaves them out. Empty when no write failed.
    std::string Failure(long long features = -1) const;

  private:
    friend class OutputSet;
    OutputFile() = default;
    bool Open(std::string& error);
    bool Finish(std::string& error); // flush and close, before the rename
    void Close();
    void Drop();
    void Fail(int err);

    std::string m_Name;   // for messages
    std::string m_Target; // final file or stream path
    Kind m_Kind = Kind::NewFile;
    int m_nStreamFd = -1; // a stream of our own process: the descriptor to duplicate
    bool m_bMakeFolders = false;
    unsigned m_uMode = 0; // ReplaceFile: the permission bits to keep
    unsigned m_uUid = 0, m_uGid = 0;
    unsigned long long m_ullDev = 0, m_ullIno = 0; // the stream's or replaced file's identity

    std::string m_Temp;
    int m_nSlot = -1; // the clean-up record of m_Temp
    int m_nFd = -1;
    std::FILE* m_pStdio = nullptr;
    void* m_pCookie = nullptr; // the stdio stream's link back to this output
    long long m_llBytes = 0;
    int m_nErrno = 0;
};

// The outputs of one command (or of one file of a batch), committed together.
class OutputSet {
  public:
    OutputSet();
    ~OutputSet(); // drops whatever was not committed
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Decides what each path is and checks the rules, touching nothing.
    // False with error set ("PATH: why", ready for "mifkit: ") on a refusal.
    bool Plan(const std::vector<std::string>& paths, const OutputRules& rules, std::string& error);
    // Opens every output: temporary files are created (and registered for
    // the signal clean-up), streams opened (a FIFO waits for its reader).
    // False with error set; then nothing is left behind.
    bool Open(std::string& error);

    size_t size() const { return m_Files.size(); }
    OutputFile& operator[](size_t i) { return *m_Files[i]; }
    const OutputFile& operator[](size_t i) const { return *m_Files[i]; }

    // True when any write has failed (see OutputFile::Failure).
    bool Failed() const;
    // Flushes and closes every output and renames the temporary files into
    // place, in the order the paths were given. A signal that arrives during
    // the renames waits for them to end, so a set is never half replaced by
    // Ctrl-C. False with error set (and the temporary files removed) when a
    // write failed or a rename did not happen.
    bool Commit(std::string& error);
    // Removes the temporary files and closes the streams. Safe to call twice.
    void Drop();

  private:
    std::vector<std::unique_ptr<OutputFile>> m_Files;
    bool m_bOpen = false;
};

// Installs, once per process, the clean-up on SIGINT, SIGTERM and SIGHUP
// (signals ignored at start stay ignored), and ignores SIGPIPE and SIGXFSZ so
// that a closed pipe or the file size limit is a write error (EPIPE, EFBIG)
// the command reports. OutputSet::Open calls it; main may call it earlier.
void InstallOutputSignals();

// For tests: the temporary files the signal clean-up would remove now, and a
// function called after each rename of a commit (null: none).
int PendingTemporaryFiles();
void SetRenameHookForTests(void (*hook)());

// --- scratch files ---------------------------------------------------------

// A temporary file of the command's own (a spooled standard input, a settings
// file), in TMPDIR or /tmp, removed when the object goes and by the signal
// clean-up.
class ScratchFile {
  public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    // Creates it (empty, open for reading and writing); false with error set.
    bool Create(const std::string& stem, std::string& error);
    const std::string& Path() const { return m_Path; }
    int Fd() const { return m_nFd; }

  private:
    std::string m_Path;
    int m_nFd = -1;
    int m_nSlot = -1;
};

// --- batches ---------------------------------------------------------------

// True when path names a folder (through links).
bool IsFolder(const std::string& path);

// True when the file name in path ends in ext (".mif") in any letter case.
bool HasExtension(const std::string& path, std::string_view ext);

// Every file under folder whose name ends in ext in any letter case, walked
// recursively, in name order. Links to files are listed; links to folders are
// not followed (no loops). False with error set when folder cannot be read.
bool FindFiles(const std::string& folder, std::string_view ext, std::vector<std::string>& files,
               std::string& error);

// The path of input (a file under inFolder) at the same relative place under
// outFolder, with its extension replaced by newExt (".geojson"; "" keeps the
// name): "in/a/b.MIF" under "in" to "out" gives "out/a/b.geojson".
// Empty when input is not under inFolder.
std::string PathUnder(const std::string& input, const std::string& inFolder,
                      const std::string& outFolder, std::string_view newExt);

} // namespace mifkit

#endif

// A text output written through a buffer that is flushed as it grows, so no
// document is ever held whole.
#ifndef MIFKIT_FEATURES_TEXT_FILE_H
#define MIFKIT_FEATURES_TEXT_FILE_H

#include "output.h"
#include "pipeline.h"

#include <cstdio>
#include <string>

namespace features {

class TextFile {
  public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // Creates path; false with why.
    bool Create(const std::string& path, std::string& why);
    // The pending text; append to it, then call Written.
    std::string& Text() { return m_Text; }
    // Writes the pending text once it is large; false with why once a write failed.
    bool Written(std::string& why);
    // Writes what is pending and closes the file; false with why.
    bool Close(std::string& why);
    // Closes without writing what is pending.
    void Discard();

  private:
    bool Flush();
    std::FILE* m_File = nullptr;
    std::string m_Text;
    int m_nErrno = 0;
};

// A sink that writes one text file through an output: the base of the
// sinks of text formats, which append to Text() and call Written.
class TextSink : public Sink {
  public:
    explicit TextSink(Output& output) : m_Output(output) {}
    // Writes what is pending, closes the file and puts it in place.
    bool Finish(Report& report) override;
    void Abort() override;

  protected:
    // Opens the output and creates the file; false after reporting.
    bool Create(Report& report);
    std::string& Text() { return m_File.Text(); }
    // After appending: false after reporting when a write failed.
    bool Written(Report& report);

  private:
    Output& m_Output;
    TextFile m_File;
};

} // namespace features

#endif

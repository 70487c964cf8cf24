// A buffered text output.
#include "text_file.h"

#include <cerrno>
#include <cstring>

namespace features {

// A file that was never closed loses its pending text.
TextFile::~TextFile() {
    Discard();
}

bool TextFile::Create(const std::string& path, std::string& why) {
    m_File = std::fopen(path.c_str(), "wb");
    if (m_File == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// The buffer is cleared even when the write fails, and only the first failure's errno is kept.
bool TextFile::Flush() {
    bool ok =
        m_Text.empty() || std::fwrite(m_Text.data(), 1, m_Text.size(), m_File) == m_Text.size();
    if (!ok && m_nErrno == 0) m_nErrno = errno;
    m_Text.clear();
    return ok;
}

bool TextFile::Written(std::string& why) {
    // Text below 65536 bytes stays buffered. A failure is reported here only when this call's
    // flush fails; an earlier one surfaces again in Close through m_nErrno.
    if (m_Text.size() < (1 << 16) || Flush()) return true;
    why = std::strerror(m_nErrno);
    return false;
}

bool TextFile::Close(std::string& why) {
    // An earlier failed flush makes Close fail even if this last flush succeeds.
    bool ok = Flush() && m_nErrno == 0;
    int saved = m_nErrno != 0 ? m_nErrno : errno;
    // A fclose error counts only when everything before it succeeded, so the first cause is the
    // one reported.
    if (std::fclose(m_File) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    m_File = nullptr;
    if (!ok) why = std::strerror(saved);
    return ok;
}

void TextFile::Discard() {
    if (m_File != nullptr) std::fclose(m_File);
    m_File = nullptr;
    m_Text.clear();
}

bool TextSink::Create(Report& report) {
    if (!m_Output.Open(report)) return false;
    std::string why;
    if (m_File.Create(m_Output.WritePath(0), why)) return true;
    report.Error(m_Output.Names()[0] + ": cannot be created: " + why);
    return false;
}

bool TextSink::Written(Report& report) {
    std::string why;
    if (m_File.Written(why)) return true;
    report.Error(m_Output.Names()[0] + ": cannot be written: " + why);
    return false;
}

// The output is committed only after the file closed without error.
bool TextSink::Finish(Report& report) {
    std::string why;
    if (!m_File.Close(why)) {
        report.Error(m_Output.Names()[0] + ": cannot be written: " + why);
        return false;
    }
    return m_Output.Commit(report);
}

// The file is closed first, then the output is dropped.
void TextSink::Abort() {
    m_File.Discard();
    m_Output.Drop();
}

} // namespace features

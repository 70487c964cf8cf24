// The outputs of a command, written beside their places and renamed into them.
#include "output_files.h"

#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mifkit {

bool OutputFiles::Open(features::Report& report) {
    if (m_bOpen) return true;
    std::string dir, why;
    if (!m_Temp.Create(m_Names.front(), dir, why)) {
        report.Error(m_bNameFile ? m_Names.front() + ": cannot be created: " + why
                                 : dir + ": cannot create a file here: " + why);
        return false;
    }
    m_Paths.clear();
    for (size_t i = 0; i < m_Names.size(); ++i)
        m_Paths.push_back(m_Temp.File(static_cast<int>(i) + 1, features::BaseName(m_Names[i])));
    m_bOpen = true;
    return true;
}

std::string OutputFiles::ScratchPath(const std::string& name) {
    return m_Temp.File(0, name);
}

bool OutputFiles::Commit(features::Report& report) {
    // The last first: a pair's .MIF appears once its .MID is in place.
    for (size_t i = m_Names.size(); i-- > 0;) {
        if (std::rename(m_Paths[i].c_str(), m_Names[i].c_str()) != 0) {
            std::string why = std::strerror(errno);
            report.Error(m_Names[i] + ": " + (m_Names.size() == 1 ? "cannot be written: " : "") +
                         why);
            return false;
        }
    }
    m_Temp.Remove();
    return true;
}

} // namespace mifkit

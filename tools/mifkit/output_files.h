// The one way mifkit's commands write their outputs: every sink writes
// through an OutputFiles. Today it is a thin seam over temp_output.cpp (a
// temporary directory beside the output, renames into place, clean-up on
// signals); the handling of links, streams and existing outputs replaces
// its inside without changing the sinks.
#ifndef MIFKIT_OUTPUT_FILES_H
#define MIFKIT_OUTPUT_FILES_H

#include "output.h"
#include "temp_output.h"

#include <string>
#include <vector>

namespace mifkit {

class OutputFiles : public features::Output {
  public:
    // One file, or a set written together (a MIF pair: .MIF, then .MID).
    // A folder that takes no file is reported as the folder's fault, or with
    // nameFile as the first file's ("OUT: cannot be created: why").
    explicit OutputFiles(std::vector<std::string> names, bool nameFile = false)
        : m_Names(std::move(names)), m_bNameFile(nameFile) {}
    const std::vector<std::string>& Names() const override { return m_Names; }
    bool Open(features::Report& report) override;
    std::string WritePath(size_t i) const override { return m_Paths[i]; }
    std::string ScratchPath(const std::string& name) override;
    bool Commit(features::Report& report) override;
    void Drop() override { m_Temp.Remove(); }

  private:
    std::vector<std::string> m_Names;
    std::vector<std::string> m_Paths;
    TempOutput m_Temp;
    bool m_bNameFile;
    bool m_bOpen = false;
};

} // namespace mifkit

#endif

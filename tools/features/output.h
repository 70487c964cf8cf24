// Where a sink writes its files: the one seam between the sinks and the
// handling of output paths (temporary files, renames, clean-up on signals),
// which mifkit implements (tools/mifkit/output.h).
#ifndef MIFKIT_FEATURES_OUTPUT_H
#define MIFKIT_FEATURES_OUTPUT_H

#include "pipeline.h"

#include <string>
#include <vector>

namespace features {

// The files of one output, written together: one file, or a set (a MIF pair,
// .MIF then .MID). Nothing but committed files is left behind.
class Output {
  public:
    virtual ~Output() = default;
    // The paths as the command named them, in order.
    virtual const std::vector<std::string>& Names() const = 0;
    // Makes the files ready to be written; false after reporting.
    virtual bool Open(Report& report) = 0;
    // Where file i is written until Commit (the writer creates it).
    virtual std::string WritePath(size_t i) const = 0;
    // A scratch file of the writer's own (a settings file), removed with the
    // output; after Open.
    virtual std::string ScratchPath(const std::string& name) = 0;
    // Puts every file in place, the last named first; false after reporting.
    virtual bool Commit(Report& report) = 0;
    // Removes whatever is not committed. Safe to call twice.
    virtual void Drop() = 0;
};

// Writes straight to the named paths (no temporary files): for programs that
// own the paths, such as the fuzz targets. Drop removes the files unless
// told to leave them (to see what a failed writer left behind).
class DirectOutput : public Output {
  public:
    DirectOutput(std::vector<std::string> names, std::string scratchDir, bool dropRemoves = true)
        : m_Names(std::move(names)), m_ScratchDir(std::move(scratchDir)),
          m_bDropRemoves(dropRemoves) {}
    const std::vector<std::string>& Names() const override { return m_Names; }
    bool Open(Report&) override { return true; }
    std::string WritePath(size_t i) const override { return m_Names[i]; }
    std::string ScratchPath(const std::string& name) override;
    bool Commit(Report&) override;
    void Drop() override;

  private:
    std::vector<std::string> m_Names;
    std::string m_ScratchDir;
    std::vector<std::string> m_Scratch;
    bool m_bDropRemoves;
    bool m_bCommitted = false;
};

} // namespace features

#endif

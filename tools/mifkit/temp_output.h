// The temporary home of an output: a directory beside it that holds the
// files until they are complete, removed with whatever it still holds when
// the object goes, and when SIGINT, SIGTERM or SIGHUP ends the program.
#ifndef MIFKIT_TEMP_OUTPUT_H
#define MIFKIT_TEMP_OUTPUT_H

#include <string>

namespace mifkit {

class TempOutput {
  public:
    // The most files one directory holds.
    static constexpr int kSlots = 3;

    TempOutput() = default;
    ~TempOutput();
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;
    // Creates the directory beside the file besides; false with the folder
    // that should have held it and why.
    bool Create(const std::string& besides, std::string& dir, std::string& why);
    // A path inside the directory, removed with it (slot 0 to kSlots - 1).
    std::string File(int slot, const std::string& name);
    // Removes the directory and what it still holds.
    void Remove();

  private:
    std::string m_Path;
};

} // namespace mifkit

#endif

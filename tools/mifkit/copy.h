// Internal header of mifkit copy: the jobs a copy is made of, one file each.
#ifndef MIFKIT_COPY_H
#define MIFKIT_COPY_H

#include "mifkit.h"

#include <string>
#include <vector>

namespace mifkit {

// --- temp_output.cpp: the temporary output and signal handling ---------------

// A directory beside the output that holds the settings file and the new pair
// until they are complete. It and whatever it still holds are removed when the
// object goes, and when SIGINT, SIGTERM or SIGHUP ends the program.
class TempOutput {
  public:
    TempOutput() = default;
    ~TempOutput();
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;
    // Creates the directory beside the file besides; false after reporting.
    bool Create(const std::string& besides);
    // A path inside the directory, removed with it (slot 0 to 2).
    std::string File(int slot, const std::string& name);
    // Moves the finished pair into place, the .MID first; false after reporting.
    static bool Publish(const std::string& tmpMif, const std::string& tmpMid,
                        const std::string& mif, const std::string& mid);

  private:
    std::string m_Path;
};

// The last part of a path.
std::string BaseName(const std::string& path);

// --- settings_file.cpp: the settings file a copy writes ---------------------

// A value a settings file holds unchanged: one line, no surrounding blanks,
// within the settings lookup's length.
bool Storable(const std::string& value);
// Writes the [Coordinate System] and [Character Set] sections (each only when
// given); false after reporting.
bool WriteSettings(const std::string& path, const std::string& clause, const char* charset);

// --- coordsys.cpp: the CoordSys clause text ---------------------------------

// The writer's clause when the header names none: longitude/latitude.
extern const char kDefaultClause[];
// The clause without its Bounds part (which the writer supplies), on one line.
std::string WithoutBounds(const std::string& clause);
// True when the clause names Bounds.
bool NamesBounds(const std::string& clause);
// True when two clauses name the same system, regardless of case,
// punctuation and number spelling.
bool SameSystem(const std::string& a, const std::string& b);

// --- handover.cpp: from the reader to the writer ----------------------------

// A name for a host interface error code ("read-only", "no style", ...).
const char* CodeName(TFgnFmtErr code);
// Hands one entity of the reader to the writer through its add operation.
TFgnFmtErr CopyEntity(CFgnWriter& writer, const CFgnEntity& entity);
// Declares on out a column of the same kind, shape, key and index flags.
TFgnFmtErr AddColumn(CFgnTbl* out, const CFgnTblClmn* column);
// Sets one field of the writer's open row from a value of the reader's row;
// a Float goes into its Decimal column as read when asRead is given.
TFgnFmtErr SetField(CFgnTbl* out, const Field& field, const double* asRead);
// ASCII lower case.
std::string Lower(std::string s);

} // namespace mifkit

#endif

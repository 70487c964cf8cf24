// The settings file of the library's reader and writer, as mifkit uses it:
// the names a file gives pattern numbers, the arc step, the CoordSys clause
// and Charset a writer takes, and the settings files mifkit writes.
#ifndef MIFKIT_FORMATS_MIF_SETTINGS_H
#define MIFKIT_FORMATS_MIF_SETTINGS_H

#include "patterns.h"

#include <mifdriver/mif_reader.h>

#include <map>
#include <string>
#include <utility>

namespace mif {

// Lookups in one settings file through the library's own settings lookup.
class Settings {
  public:
    // path: the file; "" for the library's default ("vurevi.ini" here).
    explicit Settings(const std::string& path);
    // The value of key in section, or defaultValue; false when memory runs out.
    bool Get(const char* section, const char* key, const char* defaultValue,
             std::string& value) const;
    // The name the file gives a number ("Import ..." sections), else its decimal text.
    std::string Import(features::Pattern kind, int number) const;
    // Import as a features::PatternNames.
    features::PatternNames Names() const;
    // The arc step in degrees ("Arc Discretization", "Angle"; the library's
    // kDefaultArcStep when not given).
    double ArcStep() const;

  private:
    MIFReader m_Reader; // for its settings lookup only: never loaded
    mutable std::map<std::pair<int, int>, std::string> m_Names;
};

// A value a settings file holds unchanged: one line, no surrounding blanks,
// within the settings lookup's length.
bool Storable(const std::string& value);
// Writes the [Coordinate System] and [Character Set] sections (each only
// when not empty); false with why.
bool WriteSettings(const std::string& path, const std::string& clause, const std::string& charset,
                   std::string& why);

// --- the CoordSys clause ------------------------------------------------------

// The clause without its Bounds part (which the writer supplies), on one line.
std::string WithoutBounds(const std::string& clause);
// True when the clause names Bounds.
bool NamesBounds(const std::string& clause);
// True when two clauses name the same system, regardless of blanks, letter
// case and the spelling of plain decimal numbers (commas count: see coordsys.cpp).
bool SameSystem(const std::string& a, const std::string& b);

} // namespace mif

#endif

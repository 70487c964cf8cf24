// Internal header of the GeoJSON reader: the first pass over the text.
#ifndef MIFKIT_GEOJSON_SCAN_H
#define MIFKIT_GEOJSON_SCAN_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace geojson {

using Span = std::pair<size_t, size_t>; // [begin, end) byte offsets

// Where the parts of the text lie.
struct Layout {
    std::vector<Span> values;   // the top-level values (several: a sequence)
    bool rootObject = false;    // the last top-level value is an object
    Span type{0, 0};            // the first value's "type" member, when an object
    Span coordsys{0, 0};        // its "mif:coordsys" member
    bool hasFeatures = false;   // it has a "features" member
    bool featuresArray = false; // which is an array
    std::vector<Span> features; // that array's elements
};

// Checks text as JSON: one value, or several separated by blanks or record
// separators (a sequence). A byte order mark is skipped. False with the byte
// offset of the fault and what it is.
bool Scan(const char* text, size_t size, Layout& out, size_t& at, std::string& why);

// The 1-based line and column (in bytes) of a byte offset.
void LineColumn(const char* text, size_t size, size_t at, long& line, long& column);

} // namespace geojson

#endif

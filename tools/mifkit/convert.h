// Internal header of mifkit convert: the features it builds from the reader's
// objects and the streaming writers that put them out.
#ifndef MIFKIT_CONVERT_H
#define MIFKIT_CONVERT_H

#include "json_text.h"
#include "legacy.h"

#include <string>
#include <vector>

namespace mifkit {
namespace convert {

struct Pt {
    double x, y;
};
using Ring = std::vector<Pt>;

// A geometry in GeoJSON's terms. coords holds, by type:
// Point and LineString: one part of one line; MultiPoint: one line of points;
// MultiLineString: one part of lines; Polygon: one part of rings;
// MultiPolygon: one part per polygon.
struct Geometry {
    enum Type {
        kNull,
        kPoint,
        kMultiPoint,
        kLineString,
        kMultiLineString,
        kPolygon,
        kMultiPolygon
    };
    Type type = kNull;
    std::vector<std::vector<Ring>> coords;
};

// The options of mifkit convert, as the command line gave them.
struct ConvertOptions {
    std::string in;
    std::string out;
    std::string format;
    std::string settings;
    std::string charset; // GeoJSON input: the Charset of the pair written, empty: chosen
    bool quiet = false;
};

// The property keys that carry an object's style and text, in the order of
// the CSV columns; they are never attribute columns.
extern const char* const kStyleKeys[];
extern const size_t kStyleKeyCount;

// --- convert_geojson.cpp ----------------------------------------------------------

// True when the file's first bytes look like GeoJSON (its content, whatever its name).
bool IsGeoJsonFile(const std::string& path);
// Converts GeoJSON input to the MIF/MID pair o.out; returns the exit status.
int GeoJsonToMif(const ConvertOptions& o);

// --- convert_geometry.cpp -----------------------------------------------------

// The points of an elliptical arc (angles in degrees), as the library's writer
// makes them: from start toward end by step, then the end point.
void ArcPoints(double cx, double cy, double start, double end, double rx, double ry, bool ccw,
               double step, Ring& out);

// Groups the rings of a region into polygons: a ring inside an odd number of
// others is a hole of the smallest ring around it; exterior rings run
// counterclockwise and holes clockwise. Rings are closed on the way.
void NestRings(std::vector<Ring> rings, Geometry& out);

// --- convert_writer.cpp -------------------------------------------------------

// The shortest text that reads back as the same double; JSON has no words for
// infinity and not-a-number, so those give "null".
void AppendNumber(std::string& out, double value);
void AppendInteger(std::string& out, long long value);
using geojson::AppendJsonString;
// A CSV field, quoted when it holds a delimiter, quote or line break.
void AppendCsvField(std::string& out, const std::string& text);
// The geometry as a GeoJSON object ("null" for none).
void AppendGeoJson(std::string& out, const Geometry& geometry);
// The geometry as WKT (empty for none).
void AppendWkt(std::string& out, const Geometry& geometry);

} // namespace convert
} // namespace mifkit

#endif

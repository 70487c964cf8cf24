// GeoPackage geometry blobs: the standard header (magic, version, flags,
// srs_id, envelope) followed by well-known binary, both ways.
//
// Writing: little-endian, with an envelope [minx, maxx, miny, maxy] for every
// geometry but a point; regions are nested into polygons (outer rings
// counter-clockwise); arcs, ellipses and rounded rectangles are drawn at the
// arc step given; a text is the point of its box's lower-left corner; a
// collection is a GeometryCollection of its members.
//
// Reading: either byte order, ISO WKB with Z and M (dropped, and said so),
// and the curve types (CircularString, CompoundCurve, CurvePolygon,
// MultiCurve, MultiSurface), drawn at the arc step.
#ifndef MIFKIT_FORMATS_GPKG_BLOB_H
#define MIFKIT_FORMATS_GPKG_BLOB_H

#include <mifdriver/feature.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct sqlite3;

namespace formats::gpkg {

// WKB geometry type codes (2D).
enum WkbType : std::uint32_t {
    kWkbGeometry = 0,
    kWkbPoint = 1,
    kWkbLineString = 2,
    kWkbPolygon = 3,
    kWkbMultiPoint = 4,
    kWkbMultiLineString = 5,
    kWkbMultiPolygon = 6,
    kWkbGeometryCollection = 7,
    kWkbCircularString = 8,
    kWkbCompoundCurve = 9,
    kWkbCurvePolygon = 10,
    kWkbMultiCurve = 11,
    kWkbMultiSurface = 12,
    kWkbTriangle = 17,
};

// The GeoPackage name of a WKB type ("POINT", "MULTIPOLYGON", "GEOMETRY"...).
const char* WkbTypeName(std::uint32_t type);
// The WKB type of a GeoPackage name (without regard to case); -1 when unknown.
int WkbTypeFromName(const std::string& name);

// Encodes geometry as a GeoPackage blob into out (replacing its content).
// False for an object without geometry (Kind::None), which is stored as NULL.
// type receives the WKB type written; envelope the box of the points written.
bool EncodeBlob(const mifdriver::Geometry& geometry, std::int32_t srsId, double arcStep,
                std::string& out, std::uint32_t& type, mifdriver::Box& envelope);

// What the header of a blob says.
struct BlobHeader {
    std::int32_t srsId = 0;
    bool empty = false;
    bool hasEnvelope = false;
    mifdriver::Box envelope;
    size_t wkbOffset = 0; // where the WKB starts
};

// What decoding met besides the geometry.
struct DecodeNotes {
    bool droppedZ = false;
    bool droppedM = false;
    bool drewCurves = false;
    std::uint32_t type = 0; // the top-level WKB type (2D code)
};

// Reads the header alone; false, with error set, when it is not a valid one.
bool DecodeHeader(const std::uint8_t* data, size_t size, BlobHeader& header, std::string& error);

// Decodes a whole blob. Points become a Point, MultiPoints a Multipoint, lines
// a Polyline of one section per line, polygons and multi-polygons one Region
// holding all their rings, a GeometryCollection a Collection of at most one
// Region, Polyline and Multipoint (in the order of their first member);
// empty geometries Kind::None. False, with error naming the byte at fault,
// for a cut-short or malformed blob.
bool DecodeBlob(const std::uint8_t* data, size_t size, double arcStep, mifdriver::Geometry& out,
                BlobHeader& header, DecodeNotes& notes, std::string& error);

// Registers on db the SQL functions that the R-tree index triggers call:
// ST_MinX, ST_MaxX, ST_MinY, ST_MaxY and ST_IsEmpty of a geometry blob.
// SQLITE_OK or an SQLite error code.
int RegisterFunctions(sqlite3* db);

} // namespace formats::gpkg

#endif

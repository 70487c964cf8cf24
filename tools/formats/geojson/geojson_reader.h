// The GeoJSON reader of mifkit convert: features one at a time from a
// FeatureCollection, a single Feature, or a sequence of Features (one per
// line, optionally each after a record separator).
//
// The input is held once, as read. Open checks the whole text as JSON in one
// pass, which gives invalid input its line and column, and notes where each
// feature lies; Read then parses the features one by one with simdjson's
// On-Demand API, so the parser's buffers grow with the largest feature, not
// with the file, and a second Read costs no more memory than the first.
// Nothing is allocated from a count the input states: every vector grows
// with the items actually there.
#ifndef MIFKIT_GEOJSON_READER_H
#define MIFKIT_GEOJSON_READER_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace geojson {

struct Pt {
    double x, y;
};
using Line = std::vector<Pt>;

// One object's worth of geometry.
struct Part {
    enum Type { kPoint, kLine, kMultiLine, kRegion };
    Type type = kPoint;
    // Point: one line of one point; Line: one line; MultiLine: the lines;
    // Region: the rings of every polygon, each exterior before its holes.
    std::vector<Line> lines;
};

// A property value. Arrays and objects come as their compact JSON text
// (kJson); an array of numbers also gives the numbers.
struct Value {
    enum Kind { kNull, kBool, kInt, kNum, kStr, kJson };
    Kind kind = kNull;
    bool b = false;
    long long i = 0;
    double d = 0;
    std::string s;            // kStr: the text (UTF-8); kJson: the JSON text
    std::vector<double> nums; // kJson: the numbers of an array of numbers only
    bool numbers = false;     // kJson: the value is an array of numbers
};

struct Prop {
    std::string key;
    Value value;
};

struct Feature {
    long index = 0;          // 0-based, in input order
    bool null = true;        // "geometry": null, or an empty collection
    std::string type;        // the geometry's type as written ("" when null)
    bool split = false;      // a MultiPoint or GeometryCollection of several parts
    std::vector<Part> parts; // in order; several only when split
    std::vector<Prop> props; // in input order
};

// What went wrong: invalid JSON has a line and column (1-based, the column
// in bytes); input that is JSON but not GeoJSON names the feature (-1: the
// document) and the member at fault.
struct Error {
    long line = 0, column = 0;
    size_t offset = 0; // invalid JSON: the byte offset of the fault
    long feature = -1;
    std::string member;
    std::string message;
    // "LINE:COL: message" or "feature N: \"member\": message".
    std::string Text() const;
};

// True when the text starts (after a byte order mark and blanks) as JSON
// that may be GeoJSON: with '{', '[' or a record separator.
bool LooksLikeGeoJson(const char* head, size_t size);

class Reader {
  public:
    // Takes the whole input.
    explicit Reader(std::string text);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Checks the text as JSON and finds the features; false with error.
    bool Open(Error& error);
    // Parses the features in order, calling each with one; stops early when
    // it answers false. The feature is valid during the call only. False
    // with error for input that is not GeoJSON.
    bool Read(const std::function<bool(const Feature&)>& each, Error& error);
    // Pulls the features one at a time: the next, or null at the end and on
    // a fault (failed set, with error). The feature is valid until the next call.
    const Feature* Next(Error& error, bool& failed);
    // Starts Next again from the first feature.
    void Rewind();
    // The byte offset of the input that Next has reached, for progress.
    size_t Offset() const;
    // The FeatureCollection's "mif:coordsys" member, when it has one (after Open).
    bool CoordSys(std::string& clause) const;
    // The number of features (after Open).
    size_t Count() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace geojson

#endif

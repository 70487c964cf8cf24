// GeoPackage geometry blobs: the header and WKB written for every kind, read
// back; the other byte order, Z and M, curves; and blobs cut short.
#include "gpkg_blob.h"

#include "formats_support.h"

#include <cmath>
#include <cstring>

using namespace formats_test;
using namespace formats::gpkg;

namespace {

// Copies the string's chars into unsigned bytes, because DecodeBlob takes a byte pointer and a
// length rather than a string.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// A hand-made WKB writer in either byte order, for blobs the sink never writes.
struct Wkb {
    // Picks the byte order for every number written after it. Head writes 1 for little-endian and
    // 0 for big-endian, which is the WKB order byte.
    bool little = true;
    std::string s;
    void Byte(std::uint8_t b) { s.push_back(static_cast<char>(b)); }
    // Writes the low byte first when little is set and the high byte first otherwise. For example,
    // 4326 written little-endian gives the bytes E6 10 00 00.
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>(little ? (v >> (8 * i)) : (v >> (8 * (3 - i)))));
    }
    // Copies the double's bit pattern into an integer so that it can be written byte by byte in
    // the same order U32 uses.
    void F64(double d) {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i)
            s.push_back(static_cast<char>(little ? (v >> (8 * i)) : (v >> (8 * (7 - i)))));
    }
    // Starts a WKB geometry with its order byte followed by its type, both in this writer's order.
    // A nested geometry needs its own Head.
    void Head(std::uint32_t type) {
        Byte(little ? 1 : 0);
        U32(type);
    }
};

// Builds a GeoPackage blob by hand. It holds "GP", version 0, a flags byte, the srs id 4326, then
// 0, 4, 6, 6 or 8 envelope doubles for indicator 0 to 4, and finally the given WKB as it is.
std::string Blob(const std::string& wkb, bool little = true, int envelope = 0) {
    std::string s = "GP";
    s.push_back(0);
    // Bit 0 of the flags holds the header's byte order and bits 1 to 3 hold the envelope
    // indicator. For example, big-endian with indicator 4 gives 8.
    s.push_back(static_cast<char>((little ? 1 : 0) | (envelope << 1)));
    Wkb h;
    h.little = little;
    // The srs id follows the header's byte order, so a separate writer with the same order writes
    // it.
    h.U32(4326);
    s += h.s;
    static const int sizes[] = {0, 4, 6, 6, 8};
    for (int i = 0; i < sizes[envelope]; ++i) {
        Wkb e;
        e.little = little;
        // The envelope doubles are just 0, 1, 2 and so on, and have no relation to the geometry.
        // The tests using Blob still expect decoding to succeed with them.
        e.F64(i);
        s += e.s;
    }
    return s + wkb;
}

// Decodes a blob at arc step 5 and discards the header.
bool Decode(const std::string& blob, Geometry& g, DecodeNotes& notes, std::string& error) {
    BlobHeader header;
    auto b = Bytes(blob);
    // The 5 is the arc step in degrees. The curve test depends on it: 180 degrees at 5 gives 36
    // segments, or 37 points.
    return DecodeBlob(b.data(), b.size(), 5, g, header, notes, error);
}

} // namespace

TEST(GpkgBlob, EveryKindIsWrittenAndReadBack) {
    // Three rings: an outer square, a hole inside it and an island outside it. The case below
    // expects these to be encoded as a MultiPolygon of two polygons, not as one polygon.
    Geometry region = Geometry::region({{{0, 0}, {0, 10}, {10, 10}, {10, 0}},
                                        {{2, 2}, {4, 2}, {4, 4}, {2, 4}},
                                        {{20, 20}, {21, 20}, {21, 21}}});
    // type is the WKB type EncodeBlob must report. back is the kind the decoder must return, which
    // is coarser than the kind written: arcs come back as polylines, ellipses as regions and texts
    // as points.
    struct Case {
        const char* name;
        Geometry g;
        std::uint32_t type;
        Kind back;
    } cases[] = {
        {"point", Geometry::point(1.5, -2.25), kWkbPoint, Kind::Point},
        {"line", Geometry::line({0, 0}, {3, 4}), kWkbLineString, Kind::Polyline},
        {"polyline", Geometry::polyline(Part{{0, 0}, {1, 1}, {2, 0}}), kWkbLineString,
         Kind::Polyline},
        {"polyline of sections",
         Geometry::polyline(std::vector<Part>{{{0, 0}, {1, 1}}, {{5, 5}, {6, 6}}}),
         kWkbMultiLineString, Kind::Polyline},
        {"region of two polygons", region, kWkbMultiPolygon, Kind::Region},
        {"region of one", Geometry::region({{{0, 0}, {1, 0}, {1, 1}}}), kWkbPolygon, Kind::Region},
        {"arc", Geometry::arc({0, 0}, {4, 2}, 0, 90), kWkbLineString, Kind::Polyline},
        {"ellipse", Geometry::ellipse({0, 0}, {4, 2}), kWkbPolygon, Kind::Region},
        {"rectangle", Geometry::rectangle({0, 0}, {4, 2}), kWkbPolygon, Kind::Region},
        {"rounded rectangle", Geometry::rounded_rectangle({0, 0}, {4, 2}, 1), kWkbPolygon,
         Kind::Region},
        {"text", Geometry::text("a", {3, 4}, {1, 2}), kWkbPoint, Kind::Point},
        {"multipoint", Geometry::multipoint({{0, 0}, {1, 2}, {3, 4}}), kWkbMultiPoint,
         Kind::Multipoint},
        {"collection",
         Geometry::collection(
             {region, Geometry::polyline(Part{{0, 0}, {1, 1}}), Geometry::multipoint({{7, 7}})}),
         kWkbGeometryCollection, Kind::Collection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string blob;
        std::uint32_t type = 0;
        Box envelope;
        // Encodes with srs id 4326 at arc step 5. The same step is used when the expected parts
        // are computed, so curves drawn on both sides match point for point.
        ASSERT_TRUE(EncodeBlob(c.g, 4326, 5, blob, type, envelope));
        EXPECT_EQ(type, c.type);
        // header: magic, version, flags, srs_id
        ASSERT_GE(blob.size(), 8u);
        EXPECT_EQ(blob.substr(0, 2), "GP");
        EXPECT_EQ(blob[2], 0);
        std::uint8_t flags = static_cast<std::uint8_t>(blob[3]);
        EXPECT_EQ(flags & 1, 1) << "little-endian";
        bool point = c.type == kWkbPoint;
        // Points carry no envelope (indicator 0). Every other type carries the four-double xy
        // envelope (indicator 1), so the header fields can be checked against the geometry's box.
        EXPECT_EQ((flags >> 1) & 7, point ? 0 : 1) << "envelope [minx, maxx, miny, maxy]";
        Geometry g;
        DecodeNotes notes;
        BlobHeader header;
        std::string error;
        auto b = Bytes(blob);
        ASSERT_TRUE(DecodeBlob(b.data(), b.size(), 5, g, header, notes, error)) << error;
        EXPECT_EQ(header.srsId, 4326);
        EXPECT_EQ(notes.type, c.type);
        EXPECT_EQ(g.kind(), c.back);
        // A text is expected back as a point at (1,2), the lower of its two given corners, not at
        // (3,4). Every other kind is compared through the bounding box of its parts drawn at step
        // 5.
        Box want = c.g.kind() == Kind::Text ? Geometry::point(1, 2).bbox()
                                            : Geometry::polyline(c.g.parts(5)).bbox();
        // Only xmin and ymax of the decoded box are compared. The full four sides are checked on
        // the header envelope below.
        EXPECT_EQ(g.bbox().xmin, want.xmin);
        EXPECT_EQ(g.bbox().ymax, want.ymax);
        if (!point) {
            EXPECT_EQ(header.envelope.xmin, want.xmin);
            EXPECT_EQ(header.envelope.xmax, want.xmax);
            EXPECT_EQ(header.envelope.ymin, want.ymin);
            EXPECT_EQ(header.envelope.ymax, want.ymax);
        }
        // Region rings are compared through CanonicalRings, not directly, while polylines and
        // multipoints must match exactly in order.
        if (c.back == Kind::Region) {
            EXPECT_EQ(CanonicalRings(g.parts()), CanonicalRings(c.g.parts(5)));
        }
        if (c.back == Kind::Polyline || c.back == Kind::Multipoint) {
            EXPECT_EQ(g.parts(), c.g.parts(5));
        }
        if (c.back == Kind::Collection) {
            ASSERT_EQ(g.members().size(), 3u);
            EXPECT_EQ(g.members()[0].kind(), Kind::Region);
            EXPECT_EQ(g.members()[1].kind(), Kind::Polyline);
            EXPECT_EQ(g.members()[2].kind(), Kind::Multipoint);
        }
    }
    std::string blob;
    std::uint32_t type;
    Box envelope;
    // An empty Geometry has no blob, and EncodeBlob returns false for it. That is how a caller
    // knows to store NULL.
    EXPECT_FALSE(EncodeBlob(Geometry(), 0, 5, blob, type, envelope)) << "no geometry: NULL";
}

TEST(GpkgBlob, BigEndianZMAndEnvelopesOfEverySize) {
    // Every byte order is combined with every envelope indicator from 0 to 4, so the decoder must
    // skip 0 to 8 envelope doubles in either order before it reaches the WKB.
    for (bool little : {true, false})
        for (int envelope : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(std::to_string(little) + " " + std::to_string(envelope));
            Wkb w;
            w.little = little;
            // The eight doubles make two points of x, y, z, m: (1,2,3,4) and (5,6,7,8). Once z and
            // m are dropped, the line must be (1,2) to (5,6).
            w.Head(3002); // LineString ZM
            w.U32(2);
            for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}) w.F64(v);
            Geometry g;
            DecodeNotes notes;
            std::string error;
            ASSERT_TRUE(Decode(Blob(w.s, little, envelope), g, notes, error)) << error;
            EXPECT_TRUE(notes.droppedZ);
            EXPECT_TRUE(notes.droppedM);
            ASSERT_EQ(g.kind(), Kind::Polyline);
            EXPECT_EQ(g.parts()[0], (Part{{1, 2}, {5, 6}}));
        }
}

TEST(GpkgBlob, CurvesAreDrawnAtTheArcStep) {
    // A half circle through (1,0), (0,1), (-1,0), counter-clockwise.
    Wkb w;
    // A CircularString of three points is read as an arc through the middle point, here (0,1).
    w.Head(kWkbCircularString);
    w.U32(3);
    for (double v : {1.0, 0.0, 0.0, 1.0, -1.0, 0.0}) w.F64(v);
    Geometry g;
    DecodeNotes notes;
    std::string error;
    ASSERT_TRUE(Decode(Blob(w.s), g, notes, error)) << error;
    EXPECT_TRUE(notes.drewCurves);
    ASSERT_EQ(g.kind(), Kind::Polyline);
    const Part& p = g.parts()[0];
    // The arc is 180 degrees, drawn at the 5-degree step passed by Decode. That gives 36 segments
    // and so 37 points, each within 1e-12 of the unit circle.
    EXPECT_EQ(p.size(), 37u); // 180 degrees at 5
    for (const Point& q : p) {
        EXPECT_NEAR(std::hypot(q.x, q.y), 1.0, 1e-12);
        EXPECT_GE(q.y, -1e-12) << "the upper half";
    }
    // A curve polygon of a compound curve: half circle and a straight edge back.
    Wkb c;
    // The polygon's single ring is a CompoundCurve of two members. The arc's 37 points plus the
    // line's end point back at (1,0) make the 38 points expected below.
    c.Head(kWkbCurvePolygon);
    c.U32(1);
    c.Head(kWkbCompoundCurve);
    c.U32(2);
    c.Head(kWkbCircularString);
    c.U32(3);
    for (double v : {1.0, 0.0, 0.0, 1.0, -1.0, 0.0}) c.F64(v);
    c.Head(kWkbLineString);
    c.U32(2);
    for (double v : {-1.0, 0.0, 1.0, 0.0}) c.F64(v);
    // g, notes and error are reused from the first decode, so this also shows that decoding into a
    // used Geometry replaces its contents.
    ASSERT_TRUE(Decode(Blob(c.s), g, notes, error)) << error;
    ASSERT_EQ(g.kind(), Kind::Region);
    EXPECT_EQ(g.parts()[0].size(), 38u);
    // The ring closes because the straight edge ends at (1,0), where the arc began.
    EXPECT_EQ(g.parts()[0].front(), g.parts()[0].back());
}

TEST(GpkgBlob, BrokenBlobsAreRefusedWithTheByteAtFault) {
    std::string good;
    std::uint32_t type;
    Box envelope;
    // Encodes a three-point polyline with srs id 0. Each prefix of the blob, from zero bytes up to
    // one byte short, is then fed to the decoder.
    ASSERT_TRUE(
        EncodeBlob(Geometry::polyline(Part{{0, 0}, {1, 1}, {2, 2}}), 0, 5, good, type, envelope));
    // Every cut of a good blob is refused, never read past its end.
    for (size_t n = 0; n < good.size(); ++n) {
        Geometry g;
        DecodeNotes notes;
        std::string error;
        // Every prefix must fail with "cut short", whether the cut falls in the header, the
        // envelope or the WKB.
        EXPECT_FALSE(Decode(good.substr(0, n), g, notes, error)) << n;
        EXPECT_NE(error.find("cut short"), std::string::npos) << n << ": " << error;
    }
    // says is a piece the error must contain. The first four cases damage the header bytes of the
    // good blob. The last three wrap hand-written WKB in Blob's header. Flags 0x0F sets indicator
    // 7, and 0x21 sets bit 5 with little-endian, leaving the envelope at 0.
    struct Case {
        const char* name;
        std::string blob;
        const char* says;
        bool inWkb; // the message then names the byte at fault
    } cases[] = {
        {"no magic", "XP" + good.substr(2), "does not begin with \"GP\"", false},
        {"version 1", good.substr(0, 2) + std::string(1, '\1') + good.substr(3), "version 1",
         false},
        {"envelope 7", good.substr(0, 3) + std::string(1, '\x0F') + good.substr(4),
         "envelope indicator 7", false},
        {"extended", good.substr(0, 3) + std::string(1, '\x21') + good.substr(4), "extended",
         false},
        {"huge count", Blob(std::string("\1\2\0\0\0\xFF\xFF\xFF\x7F", 9)), "passes its end", true},
        {"unknown type", Blob(std::string("\1\x63\0\0\0", 5)), "unsupported WKB geometry type 99",
         true},
        {"bad byte order", Blob(std::string("\7\1\0\0\0", 5)), "byte order 7", true},
    };
    // The "huge count" case declares a LineString with a point count far beyond the bytes that
    // follow, so the decoder must check the count against the remaining length before reading.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g;
        DecodeNotes notes;
        std::string error;
        EXPECT_FALSE(Decode(c.blob, g, notes, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        if (c.inWkb) {
            // Errors found inside the WKB must give the offset of the offending byte. Errors in
            // the header need not.
            EXPECT_NE(error.find(" at byte "), std::string::npos) << error;
        }
    }
}

TEST(GpkgBlob, DeepNestingIsRefused) {
    Wkb w;
    // Wraps a point in 100 nested GeometryCollections of one member each. The test expects this
    // depth to be refused rather than followed.
    for (int i = 0; i < 100; ++i) {
        w.Head(kWkbGeometryCollection);
        w.U32(1);
    }
    w.Head(kWkbPoint);
    w.F64(0);
    w.F64(0);
    Geometry g;
    DecodeNotes notes;
    std::string error;
    EXPECT_FALSE(Decode(Blob(w.s), g, notes, error));
    EXPECT_NE(error.find("nest too deep"), std::string::npos) << error;
}

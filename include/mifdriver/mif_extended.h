// Plain descriptions that MIFReader's tolerant reading and MIFWriter's
// extended writing exchange with tools, beside the host interface.
//
// None of this is part of the host interface (the CFgn classes): a host that
// only holds CFgnReader or CFgnWriter never meets these. Tools reach them
// through the non-virtual accessors of MIFReader and MIFWriter.
#ifndef MIFDRIVER_MIF_EXTENDED_H
#define MIFDRIVER_MIF_EXTENDED_H

#include <string>
#include <vector>

// A message of the reader: a warning about a form tolerant reading accepted,
// why an object was skipped, or why reading stopped.
struct MIFReadMessage {
    const char* text; // in the user's words; owned by the reader
    long line;        // 1-based line of the .MIF (0 when none)
    long column;      // 1-based byte column in that line (0 when none)
};

// Column types as the file's header names them; the three of Version 900
// files come after the seven of the host interface.
enum MIFColumnKind {
    MIFColNone = 0,
    MIFColChar = 1,
    MIFColInteger = 2,
    MIFColSmallInt = 3,
    MIFColDecimal = 4,
    MIFColFloat = 5,
    MIFColDate = 6,
    MIFColLogical = 7,
    MIFColLargeInt = 8, // hosts see Decimal(20,0): a double, exact up to 2^53
    MIFColTime = 9,     // hosts see Char(12): "HH:MM:SS" or "HH:MM:SS.mmm"
    MIFColDateTime = 10 // hosts see Char(23): "YYYY-MM-DDTHH:MM:SS" (".mmm" when not 0)
};

// A Time (year, month and day 0) or a DateTime value.
struct MIFTimeValue {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The CoordSys clause as written, for tools that need its numbers exactly.
struct MIFCoordSysAsRead {
    int earth = -1;                      // 0 Earth, 1 NonEarth, -1 no CoordSys clause
    std::string units;                   // NonEarth: its Units name
    std::vector<std::string> projection; // Projection numbers before its unit name
    std::string projectionUnits;         // the Projection clause's unit name ("" when none)
    std::vector<std::string> parameters; // the numbers after that unit name
    std::string affineUnits;             // Affine Units name ("" when none)
    std::vector<std::string> affine;     // the six Affine numbers (empty when none)
    bool hasBounds = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the Bounds corners as written
};

// Style clauses as MIF writes them (numbers of the file, colours as 0xRRGGBB).
struct MIFPenClause {
    int width = 1;
    int pattern = 2;
    long color = 0;
};

struct MIFBrushClause {
    int pattern = 2;
    long foreColor = 0;
    long backColor = 0;
    bool hasBack = true; // false: the two-number form, a transparent background
};

struct MIFSymbolClause {
    int form = 1;   // 1 shape, colour, size; 2 font symbol; 3 bitmap file
    int shape = 35; // forms 1 and 2
    long color = 0;
    int size = 12;
    std::string font;    // form 2
    int style = 0;       // form 2: font style; form 3: custom style
    double rotation = 0; // form 2
    std::string file;    // form 3
};

struct MIFXYPoint {
    double x = 0;
    double y = 0;
};

// One part of a Collection (or a whole Multipoint).
struct MIFObjectPart {
    enum Kind { Point = 1, Line = 2, Pline = 3, Region = 4, Multipoint = 10 };
    Kind kind = Region;
    // Region: its polygons; Pline: its sections; Line: one section of its two
    // end points; Point and Multipoint: one section of the points.
    std::vector<std::vector<MIFXYPoint>> sections;
    bool hasPen = false;
    MIFPenClause pen;
    bool hasBrush = false; // Region
    MIFBrushClause brush;
    bool hasSymbol = false; // Point, Multipoint
    MIFSymbolClause symbol;
    bool smooth = false;    // Pline
    bool hasCenter = false; // Region
    MIFXYPoint center;
};

// A whole Collection object: its parts in file order.
struct MIFCollectionObject {
    std::vector<MIFObjectPart> parts;
};

// What a file holds beyond the contract's Version 300 forms (bits); see
// MIFWriter::VersionFor.
enum MIFFeature {
    MIFFeatureMultipoint = 1,
    MIFFeatureCollection = 2,
    MIFFeatureLargeInt = 4,
    MIFFeatureTime = 8,
    MIFFeatureDateTime = 16
};

#endif

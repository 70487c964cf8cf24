// Plain descriptions that MIFReader's tolerant reading and MIFWriter's
// extended writing exchange with tools, beside the host interface.
//
// None of this is part of the host interface (the CFgn classes): a host that
// only holds CFgnReader or CFgnWriter never meets these. Tools reach them
// through the non-virtual accessors of MIFReader and MIFWriter, which also
// speak the feature model's types (feature.h) for whole objects and values.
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

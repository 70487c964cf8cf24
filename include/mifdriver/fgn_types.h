// Enumerations of the host interface.
//
// Hosts are built against these numbers, so every value is fixed and the gaps
// stay gaps. Each enumeration is a 32-bit value whatever the compiler would
// otherwise choose.
#ifndef MIFDRIVER_FGN_TYPES_H
#define MIFDRIVER_FGN_TYPES_H

#include <cstdint>

// Result of every interface operation: returned by changing operations,
// written into the last (by-reference) parameter of getters.
enum TFgnFmtErr : int32_t {
    FgnErrNone = 0,              // success
    FgnErrFailed = 1,            // general failure (I/O, parse, order of calls, names, types)
                                 // 2 is unused
    FgnErrReadOnly = 3,          // object built from parsed data, or a table opened for reading
    FgnErrNotImplemented = 4,    // operation not supported by this driver
    FgnErrNoFileName = 5,        // a needed file name was not given
    FgnErrBadClmnType = 6,       // a column reports a type outside TFgnClmnType
    FgnErrBadState = 7,          // the call does not fit the object's state
    FgnErr3DNotSupported = 8,    // a variant taking a Z coordinate was called
    FgnErrUnknownEntityType = 9, // entity type outside 0..11, or no current entity
    FgnErrNoStyle = 10,          // a style without definition was asked to print
    FgnErrNoExtents = 11,        // the reader knows no extents yet
    FgnErrAllLayers = 12,        // layer list asked of a table that serves all layers
    FgnErrNoBlocks = 13,         // block definitions are not supported
};

// Hosts pass only these two values; the driver tests for FgnTrue.
enum TFgnBool : int32_t {
    FgnFalse = 0,
    FgnTrue = 1,
};

// The answer of each entity interface's GetType.
enum TFgnEntityType : int32_t {
    FgnEntityUnknown = 0,  // CFgnUnknown
    FgnEntityPnt = 1,      // CFgnPnt
    FgnEntityMPnt = 2,     // CFgnMPnt
    FgnEntityLine = 3,     // CFgnLine
    FgnEntityPline = 4,    // CFgnPline
    FgnEntityCPline = 5,   // CFgnCPline
    FgnEntityPly = 6,      // CFgnPly
    FgnEntityCPly = 7,     // CFgnCPly
    FgnEntityText = 8,     // CFgnText
    FgnEntityMText = 9,    // CFgnMText
    FgnEntityArc = 10,     // CFgnArc
    FgnEntityBlkInst = 11, // CFgnBlkInst
};

// The answer of each column interface's GetType.
enum TFgnClmnType : int32_t {
    FgnClmnInt2 = 0,  // CFgnTblClmnInt2
    FgnClmnInt4 = 1,  // CFgnTblClmnInt4
    FgnClmnFloat = 2, // CFgnTblClmnFloat
    FgnClmnDbl = 3,   // CFgnTblClmnDbl
    FgnClmnDte = 4,   // CFgnTblClmnDte
    FgnClmnChar = 5,  // CFgnTblClmnChar
                      // 6 is unused
    FgnClmnLgcl = 7,  // CFgnTblClmnLgcl
};

// The kind of an element of a compound polyline or region.
enum TFgnGeomType : int32_t {
    FgnGeomArc = 0, // CFgnGeomArc
    FgnGeomPts = 1, // CFgnGeomPts
};

// Area type of a geometry element; the driver only ever reports FgnAreaUndefined.
enum TFgnAreaType : int32_t {
    FgnAreaUndefined = 0,
};

// Data format reported by a reader.
enum TFgnFmt : int32_t {
    FgnFmtMif = 1,
};

// Dimension reported by a reader; the driver keeps two coordinates per point.
enum TFgnDimension : int32_t {
    FgnDim2D = 0,
};

// Coordinate precision reported by a reader.
enum TFgnPrecision : int32_t {
    FgnPrecDouble = 1,
};

// Alignment of a text style, 0 to 16. Unnamed values count by their group:
// 3, 4, 6, 7 are left; 8, 9 are centred; 11 to 15 are right.
enum TFgnJustification : int32_t {
    FgnJustLeft = 0,
    FgnJustCenter = 1,
    FgnJustRight = 2,
    FgnJustMifLeft = 5,
    FgnJustMifCenter = 10,
    FgnJustMifRight = 16,
};

#endif

// The writer: collects entities, styles and one attribute table and saves
// them as a file pair.
//
// A writing host calls LoadData, AddTable once (then LinkLayer and the column
// adds), the style adds, the entity adds with the rows, then SaveData and
// UnloadData. Where an add exists with and without Z, the two-dimensional
// variant comes first and the Z variant directly after it; the driver refuses
// every Z variant. Corner pairs come X first: (x1, x2, y1, y2). The order of
// the virtual operations is part of the contract with the host.
#ifndef MIFDRIVER_FGN_WRITER_H
#define MIFDRIVER_FGN_WRITER_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_block.h"
#include "mifdriver/fgn_entity.h"
#include "mifdriver/fgn_error.h"
#include "mifdriver/fgn_style.h"
#include "mifdriver/fgn_table.h"
#include "mifdriver/fgn_types.h"

// A writer of one file pair.
class MIFDRIVER_API CFgnWriter {
  public:
    CFgnWriter() = default;
    CFgnWriter(const CFgnWriter&) = default;
    CFgnWriter& operator=(const CFgnWriter&) = default;
    virtual ~CFgnWriter();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // Prepares the output, before anything is added.
    virtual TFgnFmtErr LoadData() = 0;
    // Writes the file pair; success or failure, the added entities and the table are released.
    virtual TFgnFmtErr SaveData() = 0;
    // Ends the writing.
    virtual TFgnFmtErr UnloadData() = 0;
    // Adds a point; the style is copied.
    virtual TFgnFmtErr AddPnt(const char* key, const char* layer, double x, double y,
                              const CFgnStylePnt* style) = 0;
    // Z variant: FgnErr3DNotSupported in this driver.
    virtual TFgnFmtErr AddPnt(const char* key, const char* layer, double x, double y, double z,
                              const CFgnStylePnt* style) = 0;
    // Adds a multipoint to be filled through the result; null with FgnErrNotImplemented here.
    virtual CFgnMPnt* AddMPnt(const char* key, const char* layer, const CFgnStylePnt* style,
                              TFgnFmtErr& err) = 0;
    // Adds a line from (x1, y1) to (x2, y2).
    virtual TFgnFmtErr AddLine(const char* key, const char* layer, double x1, double x2, double y1,
                               double y2, const CFgnStyleLine* style) = 0;
    // Z variant: FgnErr3DNotSupported in this driver.
    virtual TFgnFmtErr AddLine(const char* key, const char* layer, double x1, double x2, double y1,
                               double y2, double z1, double z2, const CFgnStyleLine* style) = 0;
    // Adds a polyline to be filled through the result, owned by the writer; null on failure.
    virtual CFgnPline* AddPline(const char* key, const char* layer, TFgnBool smoothed,
                                const CFgnStyleLine* style, TFgnFmtErr& err) = 0;
    // Adds a compound polyline to be filled through the result, owned by the writer.
    virtual CFgnCPline* AddCPline(const char* key, const char* layer, const CFgnStyleLine* style,
                                  TFgnBool contiguous, TFgnFmtErr& err) = 0;
    // Adds a region to be filled through the result, owned by the writer; null on failure.
    virtual CFgnPly* AddPly(const char* key, const char* layer, double labelX, double labelY,
                            double radius, const CFgnStylePly* style, TFgnFmtErr& err) = 0;
    // Z variant: null with FgnErr3DNotSupported in this driver.
    virtual CFgnPly* AddPly(const char* key, const char* layer, double labelX, double labelY,
                            double labelZ, double radius, const CFgnStylePly* style,
                            TFgnFmtErr& err) = 0;
    // Adds a compound region to be filled through the result, owned by the writer.
    virtual CFgnCPly* AddCPly(const char* key, const char* layer, double labelX, double labelY,
                              const CFgnStylePly* style, TFgnBool contiguous, TFgnFmtErr& err) = 0;
    // Z variant: null with FgnErr3DNotSupported in this driver.
    virtual CFgnCPly* AddCPly(const char* key, const char* layer, double labelX, double labelY,
                              double labelZ, const CFgnStylePly* style, TFgnBool contiguous,
                              TFgnFmtErr& err) = 0;
    // Adds an arc; angles in degrees.
    virtual TFgnFmtErr AddArc(const char* key, const char* layer, double centerX, double centerY,
                              double startAngle, double endAngle, double radiusX, double radiusY,
                              TFgnBool counterClockwise, const CFgnStyleLine* style) = 0;
    // Z variant: FgnErr3DNotSupported in this driver.
    virtual TFgnFmtErr AddArc(const char* key, const char* layer, double centerX, double centerY,
                              double centerZ, double startAngle, double endAngle, double radiusX,
                              double radiusY, TFgnBool counterClockwise,
                              const CFgnStyleLine* style) = 0;
    // Adds a text at (x, y); the text is copied.
    virtual TFgnFmtErr AddText(const char* key, const char* layer, const char* text, double x,
                               double y, const CFgnStyleText* style) = 0;
    // Z variant: FgnErr3DNotSupported in this driver.
    virtual TFgnFmtErr AddText(const char* key, const char* layer, const char* text, double x,
                               double y, double z, const CFgnStyleText* style) = 0;
    // Adds a boxed text with corners (minX, minY) and (maxX, maxY).
    virtual TFgnFmtErr AddMText(const char* key, const char* layer, const char* text, double minX,
                                double maxX, double minY, double maxY,
                                const CFgnStyleText* style) = 0;
    // Z variant: FgnErr3DNotSupported in this driver.
    virtual TFgnFmtErr AddMText(const char* key, const char* layer, const char* text, double minX,
                                double maxX, double minY, double maxY, double minZ, double maxZ,
                                const CFgnStyleText* style) = 0;
    // Creates a block definition: null with FgnErrNoBlocks in this driver.
    virtual CFgnBlk* AddBlk(const char* name, const char* description, TFgnFmtErr& err) = 0;
    // Adds a block insertion at (x, y) with an optional 3x3 transformation.
    virtual CFgnBlkInst* AddBlkInst(const char* key, const char* layer, const CFgnBlk* block,
                                    const double (*xform)[3][3], double x, double y,
                                    const CFgnStyleBlk* style, TFgnFmtErr& err) = 0;
    // Z variant: null with FgnErr3DNotSupported in this driver.
    virtual CFgnBlkInst* AddBlkInst(const char* key, const char* layer, const CFgnBlk* block,
                                    const double (*xform)[3][3], double x, double y, double z,
                                    const CFgnStyleBlk* style, TFgnFmtErr& err) = 0;
    // Adds an object the host cannot represent otherwise; the explanation is copied.
    virtual TFgnFmtErr AddUnknown(const char* key, const char* layer, const char* explanation) = 0;
    // Creates the one attribute table, owned by the writer; null with FgnErrFailed on a second
    // call.
    virtual CFgnTbl* AddTable(const char* name, TFgnBool allLayers, TFgnFmtErr& err) = 0;
    // Builds a point style, owned by the host.
    virtual const CFgnStylePnt* AddPntStyle(const char* symbol, long color, double rotation,
                                            short size, TFgnFmtErr& err) = 0;
    // Builds a block style, owned by the host.
    virtual const CFgnStyleBlk* AddBlkStyle(long color, TFgnFmtErr& err) = 0;
    // Builds a line style, owned by the host.
    virtual const CFgnStyleLine* AddLineStyle(const char* pattern, long color, short width,
                                              TFgnFmtErr& err) = 0;
    // Builds a region style, owned by the host.
    virtual const CFgnStylePly* AddPlyStyle(const char* fillPattern, const char* linePattern,
                                            long lineColor, long foreColor, long backColor,
                                            long lineWidth, TFgnFmtErr& err) = 0;
    // Builds a text style, owned by the host.
    virtual const CFgnStyleText* AddTextStyle(const char* font, double size, long foreColor,
                                              long backColor, TFgnBool bold, TFgnBool italic,
                                              TFgnBool underline, TFgnJustification justification,
                                              double angle, double spacing, TFgnFmtErr& err) = 0;
};

#endif

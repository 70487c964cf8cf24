// The reader: steps through the objects of a file pair and presents its
// attribute table.
//
// A reading host calls LoadData, the header queries and GetCurrentTable, then
// GetCurrent and Step while Done answers FgnFalse; the table's rows have their
// own iteration, which Step does not move. Everything the reader hands out
// belongs to the reader. The order of the virtual operations is part of the
// contract with the host.
#ifndef MIFDRIVER_FGN_READER_H
#define MIFDRIVER_FGN_READER_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_entity.h"
#include "mifdriver/fgn_error.h"
#include "mifdriver/fgn_table.h"
#include "mifdriver/fgn_types.h"

// A reader of one file pair.
class MIFDRIVER_API CFgnReader {
  public:
    CFgnReader() = default;
    CFgnReader(const CFgnReader&) = default;
    CFgnReader& operator=(const CFgnReader&) = default;
    virtual ~CFgnReader();

    // Null with FgnErrNotImplemented by default; the driver's reader hands out its error object.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // Opens the file pair and reads the first object.
    virtual TFgnFmtErr LoadData() = 0;
    // Closes the files; the current entity and the table go away.
    virtual TFgnFmtErr UnloadData() = 0;
    // The data format.
    virtual TFgnFmt GetDataFormat(TFgnFmtErr& err) = 0;
    // The number of coordinates per point.
    virtual TFgnDimension GetDimension(TFgnFmtErr& err) = 0;
    // The precision of coordinates.
    virtual TFgnPrecision GetDataPrecision(TFgnFmtErr& err) = 0;
    // The coordinate-system clause, owned by the reader.
    virtual const char* GetCoordSys(TFgnFmtErr& err) = 0;
    // The data bounds, both X values first; FgnErrNoExtents while none are known.
    virtual TFgnFmtErr GetExtents(double& minX, double& maxX, double& minY, double& maxY) = 0;
    // The current entity, owned by the reader and valid until the next Step, Rewind or UnloadData.
    virtual const CFgnEntity* GetCurrent(TFgnFmtErr& err) = 0;
    // Back to the first object.
    virtual TFgnFmtErr Rewind() = 0;
    // FgnTrue when no current object remains.
    virtual TFgnBool Done(TFgnFmtErr& err) = 0;
    // To the next object.
    virtual TFgnFmtErr Step() = 0;
    // The attribute table, owned by the reader.
    virtual CFgnTbl* GetCurrentTable(TFgnFmtErr& err) = 0;
    // Back to the first table (a file pair holds one).
    virtual TFgnFmtErr RewindTable() = 0;
    // To the next table.
    virtual TFgnFmtErr StepTable() = 0;
    // FgnTrue when no current table remains.
    virtual TFgnBool DoneTable(TFgnFmtErr& err) = 0;
};

#endif

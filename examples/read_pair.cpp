// read_pair: lists the objects of a MIF/MID file pair, one line each: the
// object's kind, its first point and the values of its attribute row.
//
//   read_pair FILE.mif [FILE.mid]
//
// A host program as one is written against the driver: it creates the
// reader with MIFReader and then talks to it only through CFgnReader and the
// CFgn objects it hands out. The n-th object and the n-th row of the table
// belong together; the host steps both itself.
#include <mifdriver/mifdriver.h>

#include <cstdio>
#include <list>
#include <string>

namespace {

const char* KindName(TFgnEntityType type) {
    switch (type) {
    case FgnEntityUnknown:
        return "None";
    case FgnEntityPnt:
        return "Point";
    case FgnEntityMPnt:
        return "Multipoint";
    case FgnEntityLine:
        return "Line";
    case FgnEntityPline:
        return "Polyline";
    case FgnEntityCPline:
        return "Polyline (several sections)";
    case FgnEntityPly:
        return "Region";
    case FgnEntityCPly:
        return "Region (several polygons)";
    case FgnEntityText:
        return "Text";
    case FgnEntityMText:
        return "Text (several lines)";
    case FgnEntityArc:
        return "Arc";
    case FgnEntityBlkInst:
        return "Block insertion";
    }
    return "?";
}

// The first point of a list, or null.
const CFgnPt* First(const std::list<const CFgnPt*>* pts) {
    return pts != nullptr && !pts->empty() ? pts->front() : nullptr;
}

// The first point of a compound object: the first point of its first run of
// points, or the centre of an arc that comes first.
const CFgnPt* First(const std::list<const CFgnGeom*>* geoms) {
    if (geoms == nullptr || geoms->empty()) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    // The element getters are not const in the interface, though they only read.
    CFgnGeom* geom = const_cast<CFgnGeom*>(geoms->front());
    if (geom->GetType(err) == FgnGeomArc) return static_cast<CFgnGeomArc*>(geom)->GetCenterPt(err);
    return First(static_cast<CFgnGeomPts*>(geom)->GetPts(err));
}

// The point that places an object: its first vertex, its anchor or its centre.
const CFgnPt* FirstPoint(CFgnEntity* entity, TFgnEntityType type) {
    TFgnFmtErr err = FgnErrNone;
    switch (type) {
    case FgnEntityPnt:
        return static_cast<CFgnPnt*>(entity)->GetPt(err);
    case FgnEntityLine:
        return static_cast<CFgnLine*>(entity)->GetStartPt(err);
    case FgnEntityPline:
        return First(static_cast<CFgnPline*>(entity)->GetPts(err));
    case FgnEntityCPline:
        return First(static_cast<CFgnCPline*>(entity)->GetGeometry(err));
    case FgnEntityPly:
        return First(static_cast<CFgnPly*>(entity)->GetPts(err));
    case FgnEntityCPly:
        return First(static_cast<CFgnCPly*>(entity)->GetGeometry(err));
    case FgnEntityText:
        return static_cast<CFgnText*>(entity)->GetPt(err);
    case FgnEntityMText:
        return static_cast<CFgnMText*>(entity)->GetMinPt(err);
    case FgnEntityArc:
        return static_cast<CFgnArc*>(entity)->GetCenterPt(err);
    default:
        return nullptr;
    }
}

// A field value as text: numbers as printf writes them, texts and dates quoted.
std::string ValueText(const CFgnTblClmn* column, const CFgnTblData* value) {
    TFgnFmtErr err = FgnErrNone;
    char number[64];
    // GetType is not const in the interface either; it changes nothing.
    switch (const_cast<CFgnTblClmn*>(column)->GetType(err)) {
    case FgnClmnInt2:
        std::snprintf(number, sizeof number, "%d",
                      static_cast<const CFgnTblDataInt2*>(value)->GetData(err));
        return number;
    case FgnClmnInt4:
        std::snprintf(number, sizeof number, "%ld",
                      static_cast<const CFgnTblDataInt4*>(value)->GetData(err));
        return number;
    case FgnClmnFloat:
        std::snprintf(number, sizeof number, "%g",
                      static_cast<const CFgnTblDataFloat*>(value)->GetData(err));
        return number;
    case FgnClmnDbl:
        std::snprintf(number, sizeof number, "%g",
                      static_cast<const CFgnTblDataDbl*>(value)->GetData(err));
        return number;
    case FgnClmnDte: {
        const char* date = static_cast<const CFgnTblDataDte*>(value)->GetData(err);
        return "\"" + std::string(date != nullptr ? date : "") + "\"";
    }
    case FgnClmnChar: {
        const char* text = static_cast<const CFgnTblDataChar*>(value)->GetData(err);
        return "\"" + std::string(text != nullptr ? text : "") + "\"";
    }
    case FgnClmnLgcl:
        return static_cast<const CFgnTblDataLgcl*>(value)->GetData(err) != 0 ? "true" : "false";
    }
    return "?";
}

// "name=value" for every column of the table's current row.
std::string RowText(CFgnTbl* table) {
    TFgnFmtErr err = FgnErrNone;
    if (table == nullptr || table->DoneRow(err) == FgnTrue) return "";
    const std::list<const CFgnTblClmn*>* columns = table->GetColumns(err);
    const std::list<const CFgnTblData*>* row = table->GetCurrentRow(err);
    if (columns == nullptr || row == nullptr) return "";
    std::string text;
    auto value = row->begin();
    for (const CFgnTblClmn* column : *columns) {
        if (value == row->end()) break;
        const char* name = column->GetName(err);
        text += std::string(" ") + (name != nullptr ? name : "?") + "=" + ValueText(column, *value);
        ++value;
    }
    return text;
}

// FILE.mif gives FILE.mid, FILE.MIF gives FILE.MID.
std::string MidPathFor(std::string path) {
    if (path.size() > 4 && path[path.size() - 4] == '.')
        path.back() = path.back() == 'F' ? 'D' : 'd';
    else
        path += ".mid";
    return path;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: read_pair FILE.mif [FILE.mid]\n");
        return 2;
    }
    const std::string mid = argc == 3 ? argv[2] : MidPathFor(argv[1]);

    MIFReader driver(argv[1], mid.c_str());
    CFgnReader& reader = driver; // from here on, only the interface
    TFgnFmtErr err = reader.LoadData();
    if (err != FgnErrNone) {
        // The reader's error object describes the failure, when it can.
        const CFgnErr* error = reader.GetLastError(err);
        const char* text = error != nullptr ? error->GetDescription(err) : nullptr;
        std::fprintf(stderr, "read_pair: cannot read %s%s%s\n", argv[1],
                     text != nullptr ? ": " : "", text != nullptr ? text : "");
        return 1;
    }
    CFgnTbl* table = reader.GetCurrentTable(err);
    if (table != nullptr) table->RewindRow();

    int count = 0;
    while (reader.Done(err) == FgnFalse) {
        // The entity belongs to the reader until the next Step. Its getters
        // are not all const in the interface, though none of them changes it.
        CFgnEntity* entity = const_cast<CFgnEntity*>(reader.GetCurrent(err));
        if (entity == nullptr) break;
        const TFgnEntityType type = entity->GetType(err);
        std::printf("%d %s", ++count, KindName(type));
        if (const CFgnPt* pt = FirstPoint(entity, type)) {
            TFgnFmtErr xerr = FgnErrNone, yerr = FgnErrNone;
            const double x = pt->GetX(xerr);
            const double y = pt->GetY(yerr);
            std::printf(" (%.15g, %.15g)", x, y);
        }
        std::printf("%s\n", RowText(table).c_str());
        if (table != nullptr) table->StepRow();
        reader.Step();
    }
    reader.UnloadData();
    return 0;
}

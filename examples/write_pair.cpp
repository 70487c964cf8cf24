// write_pair: writes a small MIF/MID file pair: three wells as points and a
// field with a pond in it as a region with a hole, each with a row of
// attributes.
//
//   write_pair FILE.mif FILE.mid
//
// A host program as one is written against the driver: it creates the
// writer with MIFWriter and then talks to it only through CFgnWriter. The
// table's MAPKEY column ties each row to the object of the same key.
#include <mifdriver/mifdriver.h>

#include <cstdio>

namespace {

struct Well {
    const char* key;
    double x, y;
    const char* name;
    double depth;
};

const Well kWells[] = {
    {"w1", 12.5, 48.25, "North well", 31.5},
    {"w2", 13.0, 48.0, "Mill well", 12.0},
    {"w3", 12.75, 47.5, "Old well", 7.25},
};

// Colours in the host's order: red in the low byte.
const long kBlue = 0xff0000;
const long kGreen = 0x00a000;
const long kBlack = 0x000000;
const long kWhite = 0xffffff;

// Prints what failed; false, so that a caller can return it.
bool Failed(const char* what, TFgnFmtErr err) {
    std::fprintf(stderr, "write_pair: %s failed (%d)\n", what, static_cast<int>(err));
    return false;
}

// Adds one ring as a run of points of region; false when the driver refuses.
bool AddRing(CFgnCPly* region, const double (*ring)[2], int count) {
    TFgnFmtErr err = FgnErrNone;
    CFgnGeomPts* run = region->AddPtGeom(err);
    if (run == nullptr) return Failed("AddPtGeom", err);
    for (int i = 0; i < count; ++i) {
        err = run->AddPt(ring[i][0], ring[i][1]);
        if (err != FgnErrNone) return Failed("AddPt", err);
    }
    return true;
}

// The table, the objects and their rows.
bool AddEverything(CFgnWriter& writer) {
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* table = writer.AddTable("wells", FgnTrue, err);
    if (table == nullptr) return Failed("AddTable", err);
    if (table->AddClmnChar("MAPKEY", FgnTrue, FgnFalse, 8) != FgnErrNone ||
        table->AddClmnChar("Name", FgnFalse, FgnFalse, 20) != FgnErrNone ||
        table->AddClmnDbl("Depth", FgnFalse, FgnFalse, 8, 2) != FgnErrNone)
        return Failed("adding the columns", FgnErrFailed);

    // Styles from the writer belong to the host; the objects copy them.
    // Pattern names go through the settings file; without one, a name that
    // is a number is that MIF pattern (here 2: solid).
    const CFgnStylePnt* symbol = writer.AddPntStyle("35", kBlue, 0.0, 12, err);
    const CFgnStylePly* fill = writer.AddPlyStyle("2", "2", kBlack, kGreen, kWhite, 1, err);
    bool ok = symbol != nullptr && fill != nullptr;
    if (!ok) Failed("building the styles", err);

    for (const Well& well : kWells) {
        if (!ok) break;
        err = writer.AddPnt(well.key, nullptr, well.x, well.y, symbol);
        ok = err == FgnErrNone || Failed("AddPnt", err);
        ok = ok && table->AddRow() == FgnErrNone &&
             table->SetCharField("MAPKEY", well.key) == FgnErrNone &&
             table->SetCharField("Name", well.name) == FgnErrNone &&
             table->SetDblField("Depth", well.depth) == FgnErrNone &&
             table->UpdateRow() == FgnErrNone;
        if (!ok) Failed("the row of a well", FgnErrFailed);
    }

    // A field with a pond in it: the outer ring, then the hole.
    const double field[][2] = {
        {12.0, 47.0}, {14.0, 47.0}, {14.0, 49.0}, {12.0, 49.0}, {12.0, 47.0}};
    const double pond[][2] = {
        {13.25, 48.25}, {13.75, 48.25}, {13.75, 48.75}, {13.25, 48.75}, {13.25, 48.25}};
    if (ok) {
        CFgnCPly* region = writer.AddCPly("f1", nullptr, 12.5, 47.25, fill, FgnFalse, err);
        ok = region != nullptr ? AddRing(region, field, 5) && AddRing(region, pond, 5)
                               : Failed("AddCPly", err);
        ok = ok && table->AddRow() == FgnErrNone &&
             table->SetCharField("MAPKEY", "f1") == FgnErrNone &&
             table->SetCharField("Name", "Meadow") == FgnErrNone &&
             table->UpdateRow() == FgnErrNone;
        if (!ok) Failed("the field", FgnErrFailed);
    }
    delete symbol;
    delete fill;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_pair FILE.mif FILE.mid\n");
        return 2;
    }
    MIFWriter driver(argv[1], argv[2]);
    CFgnWriter& writer = driver; // from here on, only the interface
    TFgnFmtErr err = writer.LoadData();
    if (err != FgnErrNone) {
        Failed("LoadData", err);
        return 1;
    }
    if (!AddEverything(writer)) return 1;
    // SaveData writes the pair, or removes both files when it cannot; either
    // way the objects and the table are gone afterwards.
    err = writer.SaveData();
    writer.UnloadData();
    if (err != FgnErrNone) {
        // The writer can often say which object or row it could not write.
        const char* why = driver.GetSaveError();
        std::fprintf(stderr, "write_pair: SaveData failed (%d)%s%s\n", static_cast<int>(err),
                     why != nullptr ? ": " : "", why != nullptr ? why : "");
        return 1;
    }
    std::printf("wrote %s and %s\n", argv[1], argv[2]);
    return 0;
}

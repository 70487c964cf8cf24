// A host in miniature: built only against the installed headers and library,
// it uses the driver's error object through the interface and drives its own
// entity, style and reader classes through CFgn base pointers, so that the
// operations the library implements (GetType, GetLastError, the area type,
// destructors, type information) are reached across the library boundary.
#include <mifdriver/mifdriver.h>

#include <cstdio>
#include <cstring>
#include <list>

namespace {

// Tallies shared by check and main; main prints both and turns any failure into exit status 1.
int passed = 0;
int failed = 0;

// Counts instead of stopping, so every check in the run is reported even after one fails.
void check(bool ok, const char* what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("host_test: FAILED: %s\n", what);
    }
}

// String resource 1 of the library, as bytes.
const char kMissingMidText[] =
    "\xe9\x94\x99\xe8\xaf\xaf: \xe4\xb8\x8d\xe8\x83\xbd\xe6\x89\x93\xe5\xbc\x80\xe6\x8c\x87"
    "\xe5\xae\x9a .MIF \xe6\x96\x87\xe4\xbb\xb6\xe7\x9a\x84 .MID \xe6\x96\x87\xe4\xbb\xb6"
    "\xe3\x80\x82\n";

// A host-side point: each getter reports FgnErrNone, and Z is always 0.0 because only two
// coordinates are stored.
class HostPt : public CFgnPt {
  public:
    HostPt(double x, double y) : m_dX(x), m_dY(y) {}
    double GetX(TFgnFmtErr& err) const override { return ok(err, m_dX); }
    double GetY(TFgnFmtErr& err) const override { return ok(err, m_dY); }
    double GetZ(TFgnFmtErr& err) const override { return ok(err, 0.0); }

  private:
    // Writes err before returning, so an error value the caller passed in never survives a
    // successful get.
    static double ok(TFgnFmtErr& err, double v) {
        err = FgnErrNone;
        return v;
    }
    double m_dX, m_dY;
};

// Fixed style whose values (symbol "Cross", color 0x0000ff, rotation 45, size 12) are compared
// field by field in reader_and_entities.
class HostStylePnt : public CFgnStylePnt {
  public:
    const char* GetDefinition(long& color, double& rotation, short& size,
                              TFgnFmtErr& err) const override {
        color = 0x0000ff;
        rotation = 45.0;
        size = 12;
        err = FgnErrNone;
        return "Cross";
    }
};

// A point entity that overrides neither GetType nor the copy constructor, so both come from the
// library. The key pointer is stored, not copied, so the string must outlive the entity.
class HostPnt : public CFgnPnt {
  public:
    HostPnt(const char* key, double x, double y) : m_pszKey(key), m_pt(x, y) {
        // m_bReadOnly is inherited, not declared here; setting it lets the copy check at the end
        // of reader_and_entities see whether the library's copy constructor carries it over.
        m_bReadOnly = FgnTrue;
    }
    const char* GetKey(TFgnFmtErr& err) const override { return ok(err, m_pszKey); }
    const char* GetLayer(TFgnFmtErr& err) const override { return ok(err, "roads"); }
    const CFgnPt* GetPt(TFgnFmtErr& err) const override {
        err = FgnErrNone;
        return &m_pt;
    }
    const CFgnStylePnt* GetStyle(TFgnFmtErr& err) const override {
        err = FgnErrNone;
        return &m_style;
    }
    // Non-virtual accessor for the inherited flag, used only by the copy check.
    TFgnBool IsReadOnly() const { return m_bReadOnly; }

  private:
    static const char* ok(TFgnFmtErr& err, const char* s) {
        err = FgnErrNone;
        return s;
    }
    const char* m_pszKey;
    HostPt m_pt;
    HostStylePnt m_style;
};

// Owns its points in m_points and hands them out through m_list, which holds pointers into
// m_points.
class HostGeomPts : public CFgnGeomPts {
  public:
    // Only 2D input is stored. geometry relies on this refusal to see one point after one call of
    // each overload.
    TFgnFmtErr AddPt(double, double, double) override { return FgnErr3DNotSupported; }
    TFgnFmtErr AddPt(double x, double y) override {
        // The point is appended first and then addressed through back(), so m_list always points
        // at the element just stored.
        m_points.push_back(HostPt(x, y));
        m_list.push_back(&m_points.back());
        return FgnErrNone;
    }
    const std::list<const CFgnPt*>* GetPts(TFgnFmtErr& err) const override {
        err = FgnErrNone;
        return &m_list;
    }

  private:
    // std::list keeps element addresses stable on push_back; a container that reallocates would
    // leave the pointers in m_list dangling.
    std::list<HostPt> m_points;
    std::list<const CFgnPt*> m_list;
};

// Hands out two points, then reports Done.
class HostReader : public CFgnReader {
  public:
    // Keys "1" and "2" with x values 10.5 and -3.0, whose sum 7.5 is what reader_and_entities
    // expects.
    HostReader() : m_first("1", 10.5, 20.25), m_second("2", -3.0, 4.0), m_nIndex(0) {}
    // Loading only rewinds, so a second LoadData starts again at the first point.
    TFgnFmtErr LoadData() override { return Rewind(); }
    TFgnFmtErr UnloadData() override { return FgnErrNone; }
    TFgnFmt GetDataFormat(TFgnFmtErr& err) override { return ok(err, FgnFmtMif); }
    TFgnDimension GetDimension(TFgnFmtErr& err) override { return ok(err, FgnDim2D); }
    TFgnPrecision GetDataPrecision(TFgnFmtErr& err) override { return ok(err, FgnPrecDouble); }
    const char* GetCoordSys(TFgnFmtErr& err) override { return ok(err, "CoordSys NonEarth"); }
    TFgnFmtErr GetExtents(double&, double&, double&, double&) override { return FgnErrNoExtents; }
    // Index 0 gives m_first and 1 gives m_second; at 2 it answers null with
    // FgnErrUnknownEntityType.
    const CFgnEntity* GetCurrent(TFgnFmtErr& err) override {
        const CFgnEntity* entities[] = {&m_first, &m_second};
        if (m_nIndex >= 2) {
            err = FgnErrUnknownEntityType;
            return nullptr;
        }
        return ok(err, entities[m_nIndex]);
    }
    TFgnFmtErr Rewind() override {
        m_nIndex = 0;
        return FgnErrNone;
    }
    // True once m_nIndex reaches 2, that is after two Step calls.
    TFgnBool Done(TFgnFmtErr& err) override { return ok(err, m_nIndex >= 2 ? FgnTrue : FgnFalse); }
    TFgnFmtErr Step() override {
        // Stepping stops at 2, so Step calls past the end keep Done true and GetCurrent null.
        if (m_nIndex < 2) ++m_nIndex;
        return FgnErrNone;
    }
    // No tables: the current table is null and DoneTable is true from the start. The explicit
    // template argument is needed because nullptr alone would deduce std::nullptr_t.
    CFgnTbl* GetCurrentTable(TFgnFmtErr& err) override { return ok<CFgnTbl*>(err, nullptr); }
    TFgnFmtErr RewindTable() override { return FgnErrNone; }
    TFgnFmtErr StepTable() override { return FgnErrNone; }
    TFgnBool DoneTable(TFgnFmtErr& err) override { return ok(err, FgnTrue); }

  private:
    template <class T>
    static T ok(TFgnFmtErr& err, T value) {
        err = FgnErrNone;
        return value;
    }
    HostPnt m_first, m_second;
    // Position of the current entity, from 0 to 2.
    int m_nIndex;
};

// Drives MIFErr only through a CFgnErr pointer, the way a host would.
void error_object() {
    CFgnErr* error = new MIFErr;
    TFgnFmtErr err = FgnErrNone;

    const char* source = error->GetSource(err);
    check(source != nullptr && std::strcmp(source, "ORBIS") == 0 && err == FgnErrNone,
          "GetSource answers ORBIS");

    // A fresh MIFErr answers FgnErrFailed here, not the FgnErrNotImplemented of the bare interface
    // default.
    check(error->GetDescription(err) == nullptr && err == FgnErrFailed,
          "a fresh error object has no description");

    // SetStringId is not part of CFgnErr, so the host casts down; the static_cast is valid because
    // the object was created as MIFErr.
    check(static_cast<MIFErr*>(error)->SetStringId(1) == FgnErrNone, "SetStringId(1) succeeds");
    const char* text = error->GetDescription(err);
    // The loaded text must match byte for byte, including the trailing line feed.
    check(text != nullptr && std::strcmp(text, kMissingMidText) == 0 && err == FgnErrNone,
          "the description is string resource 1");

    check(error->GetErrorId(err) == 0 && err == FgnErrNotImplemented,
          "GetErrorId keeps its default");
    // Deleting through the base pointer reaches the library's virtual destructor.
    delete error;
}

void reader_and_entities() {
    HostReader host_reader;
    CFgnReader* reader = &host_reader;
    TFgnFmtErr err = FgnErrNone;

    // HostReader does not override GetLastError, so this answer is the library default.
    check(reader->GetLastError(err) == nullptr && err == FgnErrNotImplemented,
          "a reader's default GetLastError answers null with FgnErrNotImplemented");
    check(reader->LoadData() == FgnErrNone, "LoadData through the base");

    int count = 0;
    double sum_x = 0;
    bool types_ok = true, styles_ok = true, defaults_ok = true;
    // Follows the Done, GetCurrent, Step order. The null check ends the loop if GetCurrent fails
    // before Done turns true.
    while (reader->Done(err) == FgnFalse) {
        const CFgnEntity* entity = reader->GetCurrent(err);
        if (entity == nullptr) break;
        // GetType is not const in the interface; a host reaches it through a cast.
        TFgnFmtErr type_err = FgnErrFailed;
        // type_err starts as FgnErrFailed, so the check proves GetType actually wrote FgnErrNone.
        types_ok = types_ok && const_cast<CFgnEntity*>(entity)->GetType(type_err) == FgnEntityPnt &&
                   type_err == FgnErrNone;
        defaults_ok =
            defaults_ok && entity->GetLastError(err) == nullptr && err == FgnErrNotImplemented;
        // dynamic_cast needs the type information the library emits for CFgnPnt. An entity that is
        // not a point counts as a type failure.
        if (const CFgnPnt* pnt = dynamic_cast<const CFgnPnt*>(entity)) {
            sum_x += pnt->GetPt(err)->GetX(err);
            long color = 0;
            double rotation = 0;
            short size = 0;
            const char* symbol = pnt->GetStyle(err)->GetDefinition(color, rotation, size, err);
            styles_ok = styles_ok && std::strcmp(symbol, "Cross") == 0 && color == 0x0000ff &&
                        rotation == 45.0 && size == 12;
        } else {
            types_ok = false;
        }
        ++count;
        reader->Step();
    }
    // Two points, and 10.5 + (-3.0) = 7.5 is exact in double, so == is enough.
    check(count == 2 && sum_x == 7.5, "the reader hands out both points");
    check(types_ok, "GetType (implemented by the library) answers FgnEntityPnt");
    check(defaults_ok, "an entity's default GetLastError answers null");
    check(styles_ok, "the point style is read through CFgnStylePnt");

    // A copy made through the library's copy constructor keeps the read-only flag.
    HostPnt original("k", 0, 0);
    // HostPnt declares no copy constructor, so the implicit one calls the base class copy
    // constructor from the library. That constructor must carry the flag set in HostPnt's
    // constructor.
    HostPnt copy(original);
    check(copy.IsReadOnly() == FgnTrue, "copying an entity copies its read-only flag");
}

// HostGeomPts overrides neither GetType nor the area type methods, so these answers come from the
// library base classes.
void geometry() {
    HostGeomPts pts;
    CFgnGeom* geom = &pts;
    // err is preset to FgnErrFailed before each getter, so a getter that leaves err untouched
    // fails the check.
    TFgnFmtErr err = FgnErrFailed;
    check(geom->GetType(err) == FgnGeomPts && err == FgnErrNone, "CFgnGeomPts answers FgnGeomPts");
    err = FgnErrFailed;
    check(geom->GetAreaType(err) == FgnAreaUndefined && err == FgnErrNone &&
              geom->SetAreaType(FgnAreaUndefined) == FgnErrNotImplemented,
          "the area type is undefined and cannot be set");

    // Calling through CFgnGeomPts makes overload resolution choose between both AddPt virtuals.
    // After one 2D call and one refused 3D call, the list holds 1 point.
    CFgnGeomPts* run = &pts;
    run->AddPt(1, 2);
    check(run->AddPt(1, 2, 3) == FgnErr3DNotSupported && run->GetPts(err)->size() == 1,
          "overloads reach the host's AddPt variants");
}

} // namespace

int main() {
    // Checks only that the macro expands to a non-empty string, not its value.
    check(std::strlen(MIFDRIVER_VERSION_STRING) > 0, "the version header is installed");
    check(std::strcmp(MIFWriter::kDefaultCoordSys, "Coordsys Earth Projection 1,0") == 0,
          "the writer's default CoordSys clause is reachable from the installed headers");
    // Each group adds to the shared tallies, and the summary line and exit status follow from
    // them.
    error_object();
    reader_and_entities();
    geometry();
    std::printf("host_test: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

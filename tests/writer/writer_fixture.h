// Test support for the writer tests: a temporary directory per test, a
// writer that shows its protected state, a parse of written .MIF files
// through the parser, short dumps of the parsed objects, and a child process
// whose files cannot grow beyond a limit.
#ifndef MIFDRIVER_TESTS_WRITER_FIXTURE_H
#define MIFDRIVER_TESTS_WRITER_FIXTURE_H

#include "mifdriver/mif_writer.h"
#include "parser/parser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A writer whose entity list, flag and bounds the tests can look at.
class TestWriter : public MIFWriter {
  public:
    using MIFWriter::MIFWriter;

    const std::list<CFgnEntity*>& Entities() const { return m_Entities; }
    CFgnEntity* Entity(size_t index) const {
        auto it = m_Entities.begin();
        for (size_t i = 0; i < index && it != m_Entities.end(); i++) ++it;
        return it != m_Entities.end() ? *it : nullptr;
    }
    TFgnBool HasData() const { return m_bHasData; }
    double ArcAngle() const { return m_dArcAngle; }

    // Recomputes the bounds over the held entities: "minX minY maxX maxY".
    std::string Bounds() {
        MW_UpdBnd(&m_Entities);
        return BoundsText();
    }
    std::string BoundsText() const {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(15);
        out << m_dMinX << " " << m_dMinY << " " << m_dMaxX << " " << m_dMaxY;
        return out.str();
    }
};

class WriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mifwriter.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        mif_ = Path("out.mif");
        mid_ = Path("out.mid");
        noIni_ = Path("none.ini");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes text (bytes as given) into name in the directory; its path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // The bytes of a file, "<missing>" when there is none.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return "<missing>";
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // What follows the "Data" line of a .MIF text.
    static std::string DataSection(const std::string& mif) {
        const size_t at = mif.find("\nData\n");
        return at == std::string::npos ? "<no data line>" : mif.substr(at + 6);
    }
    // The lines of the header, up to but without "Data".
    static std::string HeaderSection(const std::string& mif) {
        const size_t at = mif.find("\nData\n");
        return at == std::string::npos ? mif : mif.substr(0, at + 1);
    }

    // A writer on the test's pair without a settings file, loaded.
    std::unique_ptr<TestWriter> Loaded(const std::string& ini = "") {
        auto writer = std::make_unique<TestWriter>(mif_.c_str(), mid_.c_str(),
                                                   ini.empty() ? noIni_.c_str() : ini.c_str());
        EXPECT_EQ(writer->LoadData(), FgnErrNone);
        return writer;
    }
    // The writer's table: all layers, one Char column NAME and the hidden
    // Char key column MAPKEY.
    static CFgnTbl* KeyedTable(CFgnWriter& writer, TFgnBool allLayers = FgnTrue) {
        TFgnFmtErr err = FgnErrFailed;
        CFgnTbl* table = writer.AddTable("t", allLayers, err);
        EXPECT_EQ(err, FgnErrNone);
        if (table == nullptr) return nullptr;
        EXPECT_EQ(table->AddClmnChar("NAME", FgnFalse, FgnFalse, 20), FgnErrNone);
        EXPECT_EQ(table->AddClmnChar("MAPKEY", FgnTrue, FgnFalse, 10), FgnErrNone);
        return table;
    }
    // Adds the row NAME = name, MAPKEY = key.
    static void AddRow(CFgnTbl* table, const char* key, const char* name) {
        ASSERT_EQ(table->AddRow(), FgnErrNone);
        ASSERT_EQ(table->SetCharField("NAME", name), FgnErrNone);
        ASSERT_EQ(table->SetCharField("MAPKEY", key), FgnErrNone);
        ASSERT_EQ(table->UpdateRow(), FgnErrNone);
    }

    std::filesystem::path dir_;
    std::string mif_;
    std::string mid_;
    std::string noIni_; // a settings file that does not exist
};

// A .MIF file run through the parser: its header and every object up to the
// end or the first error.
struct ParsedMif {
    explicit ParsedMif(const std::string& path) {
        mif_lex_init();
        src = mif_open(path.c_str());
        if (src == nullptr) return;
        hdr = mif_read_header(src);
        if (hdr != nullptr)
            while (mif_obj_t* obj = mif_next_object(src)) objects.push_back(obj);
        error = mif_src_error(src).code;
    }
    ~ParsedMif() {
        for (mif_obj_t* obj : objects) mif_free_object(obj);
        mif_free_header(hdr);
        mif_close(src);
    }
    ParsedMif(const ParsedMif&) = delete;
    ParsedMif& operator=(const ParsedMif&) = delete;

    mif_src_t* src = nullptr;
    mif_hdr_t* hdr = nullptr;
    std::vector<mif_obj_t*> objects;
    int error = -1;
};

inline std::string Num(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(15);
    out << value;
    return out.str();
}
inline std::string Pt(const mif_pt_t& pt) {
    return Num(pt.x) + " " + Num(pt.y);
}
inline std::string Pen(const mif_pen_t* pen) {
    if (pen == nullptr) return "";
    return " pen(" + std::to_string(pen->width) + "," + std::to_string(pen->pattern) + "," +
           std::to_string(pen->color) + ")";
}
inline std::string Brush(const mif_brush_t* brush) {
    if (brush == nullptr) return "";
    return " brush(" + std::to_string(brush->pattern) + "," + std::to_string(brush->forecolor) +
           "," + std::to_string(brush->backcolor) + ")";
}
inline std::string Rings(mif_pl_t* const* pls) {
    std::string out;
    for (; pls != nullptr && *pls != nullptr; ++pls) {
        out += " (";
        for (int i = 0; i < (*pls)->npts; i++) out += (i ? "," : "") + Pt((*pls)->pts[i]);
        out += ")";
    }
    return out;
}

// One line per parsed object: kind, coordinates as printed, style values.
inline std::string DumpObject(const mif_obj_t* obj) {
    switch (obj->type) {
    case MIF_OBJ_NONE:
        return "none";
    case MIF_OBJ_POINT: {
        auto* p = static_cast<const mif_point_t*>(obj->data);
        std::string out = "point " + Pt(p->pt);
        if (p->symbol != nullptr)
            out += " symbol(" + std::to_string(p->symbol->shape) + "," +
                   std::to_string(p->symbol->color) + "," + std::to_string(p->symbol->size) + ")";
        return out;
    }
    case MIF_OBJ_LINE: {
        auto* l = static_cast<const mif_line_t*>(obj->data);
        return "line " + Pt(l->pt1) + " " + Pt(l->pt2) + Pen(l->pen);
    }
    case MIF_OBJ_PLINE: {
        auto* l = static_cast<const mif_pline_t*>(obj->data);
        return "pline" + Rings(l->sects) + Pen(l->pen) + (l->smooth ? " smooth" : "");
    }
    case MIF_OBJ_REGION: {
        auto* r = static_cast<const mif_region_t*>(obj->data);
        return "region" + Rings(r->polys) + Pen(r->pen) + Brush(r->brush) +
               (r->center ? " center " + Pt(*r->center) : "");
    }
    case MIF_OBJ_ARC: {
        auto* a = static_cast<const mif_arc_t*>(obj->data);
        return "arc " + Pt(a->pt1) + " " + Pt(a->pt2) + " " + Num(a->start_angle) + " " +
               Num(a->end_angle) + Pen(a->pen);
    }
    case MIF_OBJ_TEXT: {
        auto* t = static_cast<const mif_text_t*>(obj->data);
        std::string out = "text";
        for (int i = 0; i < t->nlines; i++) out += std::string(i ? "|" : " '") + t->lines[i];
        out += "' " + Pt(t->pt1) + " " + Pt(t->pt2);
        if (t->font)
            out += " font(" + std::string(t->font->name) + "," + std::to_string(t->font->style) +
                   "," + std::to_string(t->font->forecolor) + "," +
                   std::to_string(t->font->backcolor) + ")";
        if (t->spacing) out += " spacing " + Num(t->spacing->value);
        if (t->justify) out += " justify " + std::to_string(t->justify->value);
        if (t->angle) out += " angle " + Num(t->angle->value);
        return out;
    }
    default:
        return "type " + std::to_string(obj->type);
    }
}

// Runs body in a child process whose files cannot grow beyond limit bytes:
// a write past the limit fails (SIGXFSZ is ignored) instead of ending the
// process. body's result is the child's exit status; -1 when the child did
// not exit normally. The child leaves with _exit, so no test state of the
// parent runs twice.
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -2;
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(99);
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

// The writer's frame: settings, the save sequence, the header and the data
// section, and what a failed save leaves behind (nothing).
//
// Numbers go out the same whatever locale the host has set: the .MIF stream
// is imbued with the classic locale, and both the Bounds line and the data
// section print in general notation with 15 significant digits, so the
// bounds always contain the coordinates as written.
//
// A number that is not finite has no MIF form (it would read back as a
// broken header or as 0): the stream's number facet prints nothing for it and
// marks the stream, and the save fails naming the object.
#include "common/text.h"
#include "mifdriver/mif_writer.h"

#include "interface/call_guard.h"
#include "model/arcs.h"
#include "model/number_out.h"
#include "model/polylines.h"
#include "model/regions.h"
#include "model/settings.h"
#include "model/simple_entities.h"
#include "model/text_escape.h"
#include "parser/lexer.h"
#include "platform/files.h"
#include "table/table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

using mifdriver::guarded_call;

namespace {

const char* const kDefaultCharset = "WindowsLatin1";

// The detail of each writer's last failed save. It is kept beside the writer
// rather than in it, so the installed class keeps its layout; node-based, so a
// text stays put while other writers come and go.
std::mutex save_errors_mutex;
std::unordered_map<const MIFWriter*, std::string>& save_errors() {
    static auto* errors = new std::unordered_map<const MIFWriter*, std::string>();
    return *errors;
}

void ForgetSaveError(const MIFWriter* writer) noexcept {
    std::lock_guard<std::mutex> lock(save_errors_mutex);
    save_errors().erase(writer);
}

// A new[] copy of text, null for a null text or when memory runs out (failed set).
char* CopyPath(const char* text, TFgnBool& failed) noexcept {
    if (text == nullptr) return nullptr;
    char* copy = mifdriver::text_copy_nothrow(text);
    if (copy == nullptr) failed = FgnTrue;
    return copy;
}

// The .MIF stream's write buffer, beside the writer for the same reason, from
// its first load until it goes (after the stream is closed).
std::mutex out_buffers_mutex;
std::unordered_map<const MIFWriter*, std::unique_ptr<char[]>>& out_buffers() {
    static auto* buffers = new std::unordered_map<const MIFWriter*, std::unique_ptr<char[]>>();
    return *buffers;
}

void UseOutBuffer(const MIFWriter* writer, std::ofstream& out) noexcept {
    try {
        std::lock_guard<std::mutex> lock(out_buffers_mutex);
        mifdriver::platform::UseOutputBuffer(out, out_buffers()[writer]);
    } catch (...) {
        // No room for the entry: the stream keeps its own buffer.
    }
}

void ForgetOutBuffer(const MIFWriter* writer) noexcept {
    std::lock_guard<std::mutex> lock(out_buffers_mutex);
    out_buffers().erase(writer);
}

const char* KeyOf(const CFgnEntity* entity) noexcept {
    TFgnFmtErr err = FgnErrNone;
    return entity->GetKey(err);
}

// The classic number output, except that a number that is not finite prints
// nothing and sets the stream's NonFiniteMark word.
class FiniteNumPut : public std::num_put<char> {
  public:
    // The one facet of the process; no locale ever deletes it (refs 1), so a
    // locale whose construction runs out of memory cannot leak it.
    static FiniteNumPut* Instance() {
        static FiniteNumPut facet;
        return &facet;
    }
    static int NonFiniteMark() { return mifdriver::nonfinite_mark_index(); }

  protected:
    FiniteNumPut() : std::num_put<char>(1) {}
    iter_type do_put(iter_type out, std::ios_base& str, char fill, double v) const override {
        if (std::isfinite(v)) return std::num_put<char>::do_put(out, str, fill, v);
        str.iword(NonFiniteMark()) = 1;
        return out;
    }
    iter_type do_put(iter_type out, std::ios_base& str, char fill, long double v) const override {
        if (std::isfinite(v)) return std::num_put<char>::do_put(out, str, fill, v);
        str.iword(NonFiniteMark()) = 1;
        return out;
    }
};

bool MetNonFinite(std::ostream& os) {
    return os.iword(FiniteNumPut::NonFiniteMark()) != 0;
}

// "object 'KEY'", the key cut to a readable length.
std::string ObjectName(const CFgnEntity* entity) {
    const char* key = KeyOf(entity);
    std::string text = key != nullptr ? key : "";
    if (text.size() > 64) text = text.substr(0, 64) + "...";
    return "object '" + text + "'";
}

// Whether text escaped and quoted is beyond what the reader reads back.
bool TooLong(const char* text) {
    return text != nullptr && !MIF_QuotedTextFits(MIF_EscapeText(text));
}

// Why an entity that printed with FgnErrFailed did so, when it was a text or
// font name too long for one quoted string; "" otherwise.
std::string LongTextProblem(CFgnEntity* entity) {
    TFgnFmtErr err = FgnErrNone;
    const CFgnStyleText* style = nullptr;
    const char* text = nullptr;
    if (auto* t = dynamic_cast<CFgnText*>(entity)) {
        text = t->GetText(err);
        style = t->GetStyle(err);
    } else if (auto* m = dynamic_cast<CFgnMText*>(entity)) {
        text = m->GetText(err);
        style = m->GetStyle(err);
    } else {
        return std::string();
    }
    const std::string bound = std::to_string(MIF_STRING_MAX - 3);
    if (TooLong(text))
        return ObjectName(entity) + ": its text is longer than one MIF string may be (" + bound +
               " bytes once escaped)";
    if (style != nullptr && TooLong(const_cast<CFgnStyleText*>(style)->GetFont(err)))
        return ObjectName(entity) + ": its font name is longer than one MIF string may be (" +
               bound + " bytes once escaped)";
    return std::string();
}

// Whether the entity's layer is one of layers (null: every entity passes).
bool OnLinkedLayer(const CFgnEntity* entity, const std::list<const char*>* layers) noexcept {
    if (layers == nullptr) return true;
    TFgnFmtErr err = FgnErrNone;
    const char* layer = entity->GetLayer(err);
    if (layer == nullptr) return false;
    for (const char* linked : *layers)
        if (linked != nullptr && MIFKeyCompare(layer, linked) == 0) return true;
    return false;
}

bool HasPoints(const std::list<const CFgnPt*>* pts) noexcept {
    return pts != nullptr && !pts->empty();
}

// Whether the save writes this entity at all: polylines and regions need
// points, compound objects (cleaned here) need elements.
bool HasGeometry(CFgnEntity* entity) noexcept {
    TFgnFmtErr err = FgnErrNone;
    switch (entity->GetType(err)) {
    case FgnEntityPline: {
        if (auto* own = dynamic_cast<MIFPline*>(entity)) return !own->Run().Empty();
        auto* pline = dynamic_cast<CFgnPline*>(entity);
        return pline != nullptr && HasPoints(pline->GetPts(err));
    }
    case FgnEntityPly: {
        if (auto* own = dynamic_cast<MIFPly*>(entity)) return !own->Run().Empty();
        auto* ply = dynamic_cast<CFgnPly*>(entity);
        return ply != nullptr && HasPoints(ply->GetPts(err));
    }
    case FgnEntityCPline: {
        auto* cpline = dynamic_cast<MIFCPline*>(entity);
        if (cpline == nullptr) return false;
        cpline->Clean();
        const std::list<const CFgnGeom*>* geoms = cpline->GetGeometry(err);
        return geoms != nullptr && !geoms->empty();
    }
    case FgnEntityCPly: {
        auto* cply = dynamic_cast<MIFCPly*>(entity);
        if (cply == nullptr) return false;
        cply->Clean();
        const std::list<const CFgnGeom*>* geoms = cply->GetGeometry(err);
        return geoms != nullptr && !geoms->empty();
    }
    default:
        return true;
    }
}

// Print of the concrete class behind an entity of a known type.
template <class Concrete>
TFgnFmtErr PrintAs(CFgnEntity* entity, std::ostream& os) noexcept {
    auto* concrete = dynamic_cast<Concrete*>(entity);
    return concrete != nullptr ? concrete->Print(os) : FgnErrUnknownEntityType;
}

template <class Concrete>
TFgnFmtErr PrintCompoundAs(CFgnEntity* entity, std::ostream& os, double angleStep) noexcept {
    auto* concrete = dynamic_cast<Concrete*>(entity);
    return concrete != nullptr ? concrete->Print(os, angleStep) : FgnErrUnknownEntityType;
}

// Removes path when it names a regular file: a failed save must not take a
// device or a directory with it.
void RemoveOutput(const char* path) noexcept {
    if (path == nullptr || *path == '\0') return;
    try {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::is_regular_file(status)) return;
    } catch (...) {
        // Only the path's copy can fail here; removing is still right.
    }
    std::remove(path);
}

} // namespace

// ---- construction ----------------------------------------------------------

MIFWriter::MIFWriter(const char* mifPath, const char* midPath)
    : MIFWriter(mifPath, midPath, nullptr) {}

MIFWriter::MIFWriter(const char* mifPath, const char* midPath, const char* settingsPath)
    : m_pszMifPath(nullptr), m_pszMidPath(nullptr), m_pszCoordSys(nullptr), m_pszCharset(nullptr),
      m_bHasData(FgnFalse), m_pTbl(nullptr), m_nVersion(300), m_dMinX(0), m_dMaxX(0), m_dMinY(0),
      m_dMaxY(0), m_bFirstPt(1), m_dArcAngle(MIF_ARC_DEFAULT_STEP), m_pIni(nullptr),
      m_bInitFailed(FgnFalse), m_bMifOpened(FgnFalse) {
    MW_Init(mifPath, midPath);
    try {
        m_pIni = new MIFReadIni(settingsPath);
    } catch (...) {
        m_bInitFailed = FgnTrue;
    }
}

void MIFWriter::MW_Init(const char* mifPath, const char* midPath) {
    m_pszMifPath = CopyPath(mifPath, m_bInitFailed);
    m_pszMidPath = CopyPath(midPath, m_bInitFailed);
    m_pszCoordSys = nullptr;
    m_pszCharset = nullptr;
    m_bHasData = FgnFalse;
    m_pTbl = nullptr;
    m_nVersion = 300;
    m_dMinX = m_dMaxX = m_dMinY = m_dMaxY = 0;
    m_bFirstPt = 1;
}

MIFWriter::~MIFWriter() {
    delete[] m_pszMifPath;
    delete[] m_pszMidPath;
    delete[] m_pszCoordSys;
    delete[] m_pszCharset;
    if (m_Out.is_open()) m_Out.close();
    DeleteRows();
    delete m_pTbl;
    delete m_pIni;
    ForgetSaveError(this);
    ForgetOutBuffer(this);
}

// ---- load, save, unload ----------------------------------------------------

TFgnFmtErr MIFWriter::LoadData() {
    return guarded_call([&]() -> TFgnFmtErr {
        if (m_bHasData == FgnTrue) return FgnErrBadState;
        if (m_bInitFailed == FgnTrue) return FgnErrFailed;
        if (m_pszMifPath == nullptr || m_pszMidPath == nullptr) return FgnErrNoFileName;
        // A second load keeps the stream that is open and usable.
        if (m_Out.is_open()) return FgnErrBadState;
        // Opening a FIFO for writing waits for a reader; a device is no file to save into.
        if (mifdriver::platform::IsNonRegularFile(m_pszMifPath)) return FgnErrBadState;
        // Everything that can fail comes before the .MIF is created, so a
        // failed load leaves no file behind.
        m_pIni->Reload();
        if (MIF_ReadWriterSettings(m_pIni, &m_dArcAngle, &m_pszCoordSys, &m_pszCharset) !=
            FgnErrNone)
            return FgnErrFailed;
        m_Out.clear();
        m_Out.imbue(std::locale(std::locale::classic(), FiniteNumPut::Instance()));
        m_Out.iword(FiniteNumPut::NonFiniteMark()) = 0;
        mifdriver::set_plain_numbers(m_Out);
        UseOutBuffer(this, m_Out);
        mifdriver::platform::OpenOutputFile(m_Out, m_pszMifPath);
        if (m_Out.fail()) {
            if (m_Out.is_open()) {
                m_Out.close();
                RemoveOutput(m_pszMifPath);
            }
            return FgnErrBadState;
        }
        m_bMifOpened = FgnTrue;
        return FgnErrNone;
    });
}

TFgnFmtErr MIFWriter::SaveData() {
    ForgetSaveError(this);
    return guarded_call([&]() -> TFgnFmtErr {
        if (m_bHasData != FgnTrue) return FgnErrBadState;
        TFgnFmtErr rc = FgnErrNone;
        try {
            if (m_pTbl == nullptr) {
                rc = FgnErrFailed;
            } else {
                rc = PrintHeader(m_Out);
                if (rc == FgnErrNone && m_Out.fail()) rc = FgnErrFailed;
                if (rc == FgnErrNone) rc = PrintData(m_Out);
                if (rc == FgnErrNone && m_Out.fail()) rc = FgnErrFailed;
                // A full disk may only show when the last buffer goes out.
                if (rc == FgnErrNone) {
                    m_Out.flush();
                    m_Out.close();
                    if (m_Out.fail()) rc = FgnErrFailed;
                }
            }
        } catch (...) {
            FailedSave();
            throw;
        }
        if (rc != FgnErrNone) {
            FailedSave();
            return rc;
        }
        CleanUp();
        return FgnErrNone;
    });
}

TFgnFmtErr MIFWriter::UnloadData() {
    return FgnErrNone;
}

const char* MIFWriter::GetSaveError() const {
    std::lock_guard<std::mutex> lock(save_errors_mutex);
    auto it = save_errors().find(this);
    return it != save_errors().end() ? it->second.c_str() : nullptr;
}

void MIFWriter::MW_SetSaveError(const std::string& text) noexcept {
    try {
        std::lock_guard<std::mutex> lock(save_errors_mutex);
        save_errors()[this] = text;
    } catch (...) {
        // Out of memory: the save still fails, only without the detail.
    }
}

std::string MIFWriter::MW_NonFiniteBoundsProblem() {
    for (CFgnEntity* entity : m_Entities) {
        if (entity == nullptr) continue;
        std::list<CFgnEntity*> one(1, entity);
        MW_UpdBnd(&one);
        if (!std::isfinite(m_dMinX) || !std::isfinite(m_dMaxX) || !std::isfinite(m_dMinY) ||
            !std::isfinite(m_dMaxY))
            return ObjectName(entity) + ": its extent is not made of finite numbers";
    }
    return "the bounds of the objects are not finite numbers";
}

// ---- header and data ---------------------------------------------------------

TFgnFmtErr MIFWriter::PrintHeader(std::ostream& os) {
    if (os.fail() || m_pTbl == nullptr) return FgnErrFailed;
    os << "Version " << m_nVersion << '\n';
    if (os.fail()) return FgnErrFailed;
    os << "Charset \"" << (m_pszCharset != nullptr ? m_pszCharset : kDefaultCharset) << "\"\n";
    if (os.fail()) return FgnErrFailed;
    os << "Delimiter \",\"\n";
    if (os.fail()) return FgnErrFailed;
    m_pTbl->MT_PrintUnique(os);
    m_pTbl->MT_PrintIndex(os);
    os << (m_pszCoordSys != nullptr ? m_pszCoordSys : MIFWriter::kDefaultCoordSys) << '\n';
    if (os.fail()) return FgnErrFailed;

    MW_UpdBnd(&m_Entities);
    // The data section's formatting, so each bound reads exactly like the
    // coordinate it comes from.
    os.unsetf(std::ios::floatfield);
    os.precision(15);
    os << "Bounds (" << m_dMinX << "," << m_dMinY << ") (" << m_dMaxX << "," << m_dMaxY << ")\n";
    if (MetNonFinite(os)) {
        MW_SetSaveError(MW_NonFiniteBoundsProblem());
        return FgnErrFailed;
    }

    const TFgnFmtErr rc = m_pTbl->MT_PrintTableStructure(os);
    if (rc != FgnErrNone) return rc;
    return FgnErrNone;
}

TFgnFmtErr MIFWriter::PrintData(std::ostream& os) {
    if (os.fail() || m_pTbl == nullptr) return FgnErrFailed;
    mifdriver::stream_flags_restorer restore(os);
    os.unsetf(std::ios::floatfield);
    os.precision(15);

    os << "Data\n";
    if (os.fail()) return FgnErrFailed;

    TFgnFmtErr err = FgnErrNone;
    const std::list<const char*>* layers = m_pTbl->GetLayers(err);
    if (err != FgnErrNone) layers = nullptr;

    std::vector<CFgnEntity*> written;
    written.reserve(m_Entities.size());
    for (CFgnEntity* entity : m_Entities) {
        if (entity == nullptr || !OnLinkedLayer(entity, layers) || !HasGeometry(entity)) continue;
        written.push_back(entity);
    }
    std::stable_sort(written.begin(), written.end(), [](const CFgnEntity* a, const CFgnEntity* b) {
        return MIFKeyCompare(KeyOf(a), KeyOf(b)) < 0;
    });
    if (written.size() > static_cast<size_t>(INT_MAX)) return FgnErrFailed;

    // Rows that could not be written fail the save: a .MIF without its rows
    // is not a pair. Without entities there is no row to write.
    if (!written.empty() &&
        m_pTbl->MT_SaveRows(written.data(), static_cast<int>(written.size())) != FgnErrNone) {
        if (!m_pTbl->MT_Problem().empty()) MW_SetSaveError(m_pTbl->MT_Problem());
        return FgnErrFailed;
    }

    TFgnFmtErr rc = FgnErrNone;
    for (CFgnEntity* entity : written) {
        if (rc != FgnErrNone) break;
        os << '\n';
        const TFgnEntityType type = entity->GetType(err);
        if (err != FgnErrNone) return err;
        switch (type) {
        case FgnEntityUnknown:
            rc = PrintAs<MIFUnknown>(entity, os);
            break;
        case FgnEntityPnt:
            rc = PrintAs<MIFPnt>(entity, os);
            break;
        case FgnEntityLine:
            rc = PrintAs<MIFLine>(entity, os);
            break;
        case FgnEntityPline:
            rc = PrintAs<MIFPline>(entity, os);
            break;
        case FgnEntityPly:
            rc = PrintAs<MIFPly>(entity, os);
            break;
        case FgnEntityText:
            rc = PrintAs<MIFText>(entity, os);
            break;
        case FgnEntityMText:
            rc = PrintAs<MIFMText>(entity, os);
            break;
        case FgnEntityArc:
            rc = PrintAs<MIFArc>(entity, os);
            break;
        case FgnEntityBlkInst:
            rc = PrintAs<MIFBlkInst>(entity, os);
            break;
        case FgnEntityCPline:
            rc = PrintCompoundAs<MIFCPline>(entity, os, m_dArcAngle);
            break;
        case FgnEntityCPly:
            rc = PrintCompoundAs<MIFCPly>(entity, os, m_dArcAngle);
            break;
        case FgnEntityMPnt:
            rc = FgnErrNotImplemented;
            os << "Unimplemented type: "
               << "'Multipoint'" << '\n';
            break;
        default:
            rc = FgnErrUnknownEntityType;
            os << "No known type; "
               << "not even type 'Unknown' or 'None'." << '\n';
            break;
        }
        if (rc == FgnErrNoStyle) rc = FgnErrNone;
        if (MetNonFinite(os)) {
            MW_SetSaveError(ObjectName(entity) + ": a number that is not finite");
            return FgnErrFailed;
        }
        if (rc == FgnErrFailed) {
            const std::string problem = LongTextProblem(entity);
            if (!problem.empty()) MW_SetSaveError(problem);
        }
    }
    return rc;
}

// ---- release -------------------------------------------------------------------

void MIFWriter::FailedSave() {
    if (m_Out.is_open()) m_Out.close();
    // Only files this save created go: the .MIF that LoadData opened and the
    // .MID that the table opened. The table closes the .MID before its path goes.
    const bool midCreated = m_pTbl != nullptr;
    delete m_pTbl;
    m_pTbl = nullptr;
    if (m_bMifOpened == FgnTrue) RemoveOutput(m_pszMifPath);
    if (midCreated) RemoveOutput(m_pszMidPath);
    CleanUp();
}

void MIFWriter::CleanUp() {
    m_bHasData = FgnFalse;
    if (m_Out.is_open()) m_Out.close();
    m_bMifOpened = FgnFalse;
    DeleteRows();
    delete m_pTbl;
    m_pTbl = nullptr;
}

void MIFWriter::DeleteRows() {
    for (CFgnEntity* entity : m_Entities) delete entity;
    m_Entities.clear();
}

// ---- C factory -------------------------------------------------------------------

extern "C" {

CFgnWriter* mifdriver_writer_create(const char* mifPath, const char* midPath,
                                    const char* settingsPath) {
    return new (std::nothrow) MIFWriter(mifPath, midPath, settingsPath);
}

void mifdriver_writer_destroy(CFgnWriter* writer) {
    delete writer;
}
}

bool MIFWriter::GetKeyText(const CFgnTblClmn* column, const CFgnTblData* value, std::string& text) {
    if (column == nullptr || value == nullptr) return false;
    TFgnFmtErr err = FgnErrNone;
    CFgnTblClmn* c = const_cast<CFgnTblClmn*>(column);
    short width = 0, decimals = 0;
    if (auto* ch = dynamic_cast<const CFgnTblClmnChar*>(column)) {
        width = ch->GetWidth(err);
    } else if (auto* d = dynamic_cast<const CFgnTblClmnDbl*>(column)) {
        width = d->GetWidth(err);
        decimals = d->GetDecimal(err);
    } else if (auto* f = dynamic_cast<const CFgnTblClmnFloat*>(column)) {
        width = f->GetWidth(err);
        decimals = f->GetDecimal(err);
    }
    TFgnClmnType type = c->GetType(err);
    if (type == FgnClmnLgcl) return false;
    try {
        text = MIFKeyText(value, type, width, decimals);
    } catch (...) {
        return false;
    }
    return true;
}

int MIFWriter::CompareKeys(const char* a, const char* b) {
    return MIFKeyCompare(a, b);
}

// The writer's add operations: each refuses with a fixed code or builds one
// entity, the table or a style from the host's values.
//
// Entities embed a copy of the host's style. A style the writer (or a
// reader) built is copied as it is, settings reader included; a style of
// another implementation is first rebuilt from its interface values with
// the writer's settings, so the copy never depends on foreign classes.
#include "mifdriver/mif_writer.h"

#include "interface/call_guard.h"
#include "model/arcs.h"
#include "model/multipoint.h"
#include "model/polylines.h"
#include "model/regions.h"
#include "model/settings.h"
#include "model/simple_entities.h"
#include "model/styles.h"
#include "model/text_style.h"
#include "table/table.h"
#include "writer/writer_extras.h"

#include <cmath>
#include <memory>

using mifdriver::guarded_call;
using mifdriver::guarded_get;

namespace {

// An angle cut toward zero to an integer and then to 16 bits; a value that
// is not finite gives 0.
short RotationBits(double rotation) noexcept {
    // std::isfinite filters infinity and NaN first, since std::fmod of an infinity yields NaN and
    // converting NaN to int is undefined behaviour.
    if (!std::isfinite(rotation)) return 0;
    // std::fmod keeps the sign of its first argument, so cut lies strictly between -65536 and
    // 65536 and always fits the int cast; for example 70000.7 truncates to 70000 and reduces to
    // 4464, and -1.9 gives -1.
    const double cut = std::fmod(std::trunc(rotation), 65536.0);
    return static_cast<short>(static_cast<int>(cut));
}

// The style to copy: style itself when it is one of the driver's, else a
// temporary rebuilt from its interface values into holder. A null style, or
// one whose getters fail, gives null (an undefined style).
const MIFStylePnt* CopySource(const CFgnStylePnt* style, MIFReadIni* ini,
                              std::unique_ptr<MIFStylePnt>& holder) {
    if (style == nullptr) return nullptr;
    // A driver style is handed back as it is and holder stays empty; only foreign styles cost a
    // rebuild.
    if (auto* own = dynamic_cast<const MIFStylePnt*>(style)) return own;
    long color = 0;
    double rotation = 0;
    short size = 0;
    TFgnFmtErr err = FgnErrNone;
    // GetDefinition returns the symbol and fills color, rotation and size through its reference
    // arguments, reporting failure only through err.
    const char* symbol = style->GetDefinition(color, rotation, size, err);
    // A failed getter gives an undefined style rather than a style built from partly filled
    // values.
    if (err != FgnErrNone) return nullptr;
    // The rotation passes through RotationBits just as in AddPntStyle, so a host style and a
    // writer-built style with the same rotation store the same bits; holder owns the result until
    // the caller's unique_ptr goes out of scope.
    holder.reset(new MIFStylePnt(symbol, color, RotationBits(rotation), size, ini));
    return holder.get();
}

const MIFStyleLine* CopySource(const CFgnStyleLine* style, MIFReadIni* ini,
                               std::unique_ptr<MIFStyleLine>& holder) {
    if (style == nullptr) return nullptr;
    if (auto* own = dynamic_cast<const MIFStyleLine*>(style)) return own;
    // The interface's getter is not const; asking it changes nothing.
    auto* host = const_cast<CFgnStyleLine*>(style);
    long color = 0;
    short width = 0;
    TFgnFmtErr err = FgnErrNone;
    // Colour and width come back through the returned code; the pattern needs a second getter with
    // its own error out-parameter.
    if (host->GetDefinition(color, width) != FgnErrNone) return nullptr;
    const char* pattern = host->GetLinePattern(err);
    if (err != FgnErrNone) return nullptr;
    // The constructor takes width before pattern and colour, which differs from the getter's
    // order.
    holder.reset(new MIFStyleLine(width, pattern, color, ini));
    return holder.get();
}

const MIFStylePly* CopySource(const CFgnStylePly* style, MIFReadIni* ini,
                              std::unique_ptr<MIFStylePly>& holder) {
    if (style == nullptr) return nullptr;
    if (auto* own = dynamic_cast<const MIFStylePly*>(style)) return own;
    auto* host = const_cast<CFgnStylePly*>(style);
    long lineColor = 0, foreColor = 0, backColor = 0;
    short lineWidth = 0;
    TFgnFmtErr fillErr = FgnErrNone, lineErr = FgnErrNone;
    // Both pattern getters are called before either error is checked; a failure in either one
    // drops the whole style.
    if (host->GetDefinition(lineColor, foreColor, backColor, lineWidth) != FgnErrNone)
        return nullptr;
    const char* fill = host->GetFillPattern(fillErr);
    const char* line = host->GetLinePattern(lineErr);
    if (fillErr != FgnErrNone || lineErr != FgnErrNone) return nullptr;
    // Arguments go in the constructor's order: width, line pattern, line colour, fill pattern,
    // fore colour, back colour.
    holder.reset(new MIFStylePly(lineWidth, line, lineColor, fill, foreColor, backColor, ini));
    return holder.get();
}

const MIFStyleText* CopySource(const CFgnStyleText* style, MIFReadIni* ini,
                               std::unique_ptr<MIFStyleText>& holder) {
    if (style == nullptr) return nullptr;
    if (auto* own = dynamic_cast<const MIFStyleText*>(style)) return own;
    auto* host = const_cast<CFgnStyleText*>(style);
    double size = 0, angle = 0, spacing = 0;
    long foreColor = 0, backColor = 0;
    TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
    TFgnJustification justification = FgnJustLeft;
    TFgnFmtErr err = FgnErrNone;
    if (host->GetDefinition(size, foreColor, backColor, bold, italic, underline, justification,
                            angle, spacing) != FgnErrNone)
        return nullptr;
    const char* font = host->GetFont(err);
    if (err != FgnErrNone) return nullptr;
    // The trailing 0, 0.0, 0.0 arguments match those AddTextStyle passes, so a rebuilt text style
    // matches one the writer built from the same values.
    holder.reset(new MIFStyleText(font, bold, italic, underline, size, foreColor, backColor,
                                  spacing, justification, angle, 0, 0.0, 0.0, ini));
    return holder.get();
}

} // namespace

// MW_Keep takes ownership of entity in every case: it stores entity on success and deletes it on
// failure, so a caller must not use the pointer once FgnErrFailed comes back.
TFgnFmtErr MIFWriter::MW_Keep(CFgnEntity* entity) {
    // Hosts add an entity's points before the next entity: the room the last
    // one's runs kept for growth is most likely spare from now on.
    if (!m_Entities.empty()) {
        // Only the previous last entity is trimmed; a multipoint gets its own Trim as well, on top
        // of MIF_TrimPoints.
        MIF_TrimPoints(m_Entities.back());
        if (auto* mpnt = dynamic_cast<MIFMPnt*>(m_Entities.back())) mpnt->Trim();
    }
    try {
        // push_back can throw std::bad_alloc while the vector grows; this is the only failure this
        // method reports.
        m_Entities.push_back(entity);
    } catch (...) {
        delete entity;
        return FgnErrFailed;
    }
    // m_bHasData is set only once an entity is really stored.
    m_bHasData = FgnTrue;
    return FgnErrNone;
}

// ---- entities ------------------------------------------------------------------

TFgnFmtErr MIFWriter::AddPnt(const char* key, const char* layer, double x, double y,
                             const CFgnStylePnt* style) {
    return guarded_call([&]() -> TFgnFmtErr {
        // Only key is checked here, and it is checked before any allocation, so a null key leaks
        // nothing.
        if (key == nullptr) return FgnErrFailed;
        std::unique_ptr<MIFStylePnt> temp;
        // temp is declared before the new expression, so a rebuilt style outlives the MIFPnt
        // constructor that copies it and is freed when the lambda returns.
        return MW_Keep(new MIFPnt(x, y, CopySource(style, m_pIni, temp), key, layer));
    });
}

TFgnFmtErr MIFWriter::AddPnt(const char*, const char*, double, double, double,
                             const CFgnStylePnt*) {
    // The 3D overloads refuse with FgnErr3DNotSupported and build nothing; all the 3D overloads
    // below behave the same way.
    return FgnErr3DNotSupported;
}

CFgnMPnt* MIFWriter::AddMPnt(const char* key, const char* layer, const CFgnStylePnt* style,
                             TFgnFmtErr& err) {
    // The contract's writer has no multipoints; the extended mode writes them.
    if (!MIF_WriterExtended(this)) {
        err = FgnErrNotImplemented;
        return nullptr;
    }
    return guarded_get<CFgnMPnt*>(err, nullptr, [&]() -> CFgnMPnt* {
        if (key == nullptr) {
            err = FgnErrFailed;
            return nullptr;
        }
        std::unique_ptr<MIFStylePnt> temp;
        auto* mpnt = new MIFMPnt(CopySource(style, m_pIni, temp), key, layer);
        // If MW_Keep fails it has already deleted mpnt, so the lambda returns null rather than a
        // dangling pointer.
        err = MW_Keep(mpnt);
        return err == FgnErrNone ? mpnt : nullptr;
    });
}

TFgnFmtErr MIFWriter::AddLine(const char* key, const char* layer, double x1, double x2, double y1,
                              double y2, const CFgnStyleLine* style) {
    return guarded_call([&]() -> TFgnFmtErr {
        if (key == nullptr) return FgnErrFailed;
        std::unique_ptr<MIFStyleLine> temp;
        // The host passes both x values before both y values, while the constructor takes point
        // pairs, so the order here is x1, y1, x2, y2.
        return MW_Keep(new MIFLine(x1, y1, x2, y2, CopySource(style, m_pIni, temp), key, layer));
    });
}

TFgnFmtErr MIFWriter::AddLine(const char*, const char*, double, double, double, double, double,
                              double, const CFgnStyleLine*) {
    return FgnErr3DNotSupported;
}

CFgnPline* MIFWriter::AddPline(const char* key, const char* layer, TFgnBool smoothed,
                               const CFgnStyleLine* style, TFgnFmtErr& err) {
    return guarded_get<CFgnPline*>(err, nullptr, [&]() -> CFgnPline* {
        if (key == nullptr) {
            err = FgnErrFailed;
            return nullptr;
        }
        std::unique_ptr<MIFStyleLine> temp;
        // The returned pointer is the same object m_Entities holds, so points the host adds
        // afterwards land in the stored entity until MW_Keep trims it when the next entity
        // arrives.
        auto* pline = new MIFPline(smoothed, CopySource(style, m_pIni, temp), key, layer);
        err = MW_Keep(pline);
        return err == FgnErrNone ? pline : nullptr;
    });
}

CFgnCPline* MIFWriter::AddCPline(const char* key, const char* layer, const CFgnStyleLine* style,
                                 TFgnBool contiguous, TFgnFmtErr& err) {
    return guarded_get<CFgnCPline*>(err, nullptr, [&]() -> CFgnCPline* {
        if (key == nullptr) {
            err = FgnErrFailed;
            return nullptr;
        }
        std::unique_ptr<MIFStyleLine> temp;
        // The contiguous flag goes last to the constructor, after key and layer.
        auto* cpline = new MIFCPline(CopySource(style, m_pIni, temp), key, layer, contiguous);
        err = MW_Keep(cpline);
        return err == FgnErrNone ? cpline : nullptr;
    });
}

CFgnPly* MIFWriter::AddPly(const char* key, const char* layer, double labelX, double labelY,
                           double radius, const CFgnStylePly* style, TFgnFmtErr& err) {
    return guarded_get<CFgnPly*>(err, nullptr, [&]() -> CFgnPly* {
        if (key == nullptr) {
            err = FgnErrFailed;
            return nullptr;
        }
        std::unique_ptr<MIFStylePly> temp;
        // radius and the label point go to the polygon as given; this method checks only key.
        auto* ply = new MIFPly(labelX, labelY, radius, CopySource(style, m_pIni, temp), key, layer);
        err = MW_Keep(ply);
        return err == FgnErrNone ? ply : nullptr;
    });
}

CFgnPly* MIFWriter::AddPly(const char*, const char*, double, double, double, double,
                           const CFgnStylePly*, TFgnFmtErr& err) {
    err = FgnErr3DNotSupported;
    return nullptr;
}

CFgnCPly* MIFWriter::AddCPly(const char* key, const char* layer, double labelX, double labelY,
                             const CFgnStylePly* style, TFgnBool contiguous, TFgnFmtErr& err) {
    return guarded_get<CFgnCPly*>(err, nullptr, [&]() -> CFgnCPly* {
        if (key == nullptr) {
            err = FgnErrFailed;
            return nullptr;
        }
        std::unique_ptr<MIFStylePly> temp;
        // Apart from the missing radius, this follows AddPly: the label point and contiguous flag
        // are passed through and key is the only argument checked.
        auto* cply =
            new MIFCPly(labelX, labelY, CopySource(style, m_pIni, temp), key, layer, contiguous);
        err = MW_Keep(cply);
        return err == FgnErrNone ? cply : nullptr;
    });
}

CFgnCPly* MIFWriter::AddCPly(const char*, const char*, double, double, double, const CFgnStylePly*,
                             TFgnBool, TFgnFmtErr& err) {
    err = FgnErr3DNotSupported;
    return nullptr;
}

TFgnFmtErr MIFWriter::AddArc(const char* key, const char* layer, double centerX, double centerY,
                             double startAngle, double endAngle, double radiusX, double radiusY,
                             TFgnBool, const CFgnStyleLine* style) {
    return guarded_call([&]() -> TFgnFmtErr {
        if (key == nullptr) return FgnErrFailed;
        std::unique_ptr<MIFStyleLine> temp;
        // Centre, angles and both radii reach the constructor in the order the host gave them.
        return MW_Keep(new MIFArc(centerX, centerY, startAngle, endAngle, radiusX, radiusY,
                                  CopySource(style, m_pIni, temp), key, layer));
    });
}

TFgnFmtErr MIFWriter::AddArc(const char*, const char*, double, double, double, double, double,
                             double, double, TFgnBool, const CFgnStyleLine*) {
    return FgnErr3DNotSupported;
}

TFgnFmtErr MIFWriter::AddText(const char* key, const char* layer, const char* text, double x,
                              double y, const CFgnStyleText* style) {
    return guarded_call([&]() -> TFgnFmtErr {
        if (key == nullptr) return FgnErrFailed;
        std::unique_ptr<MIFStyleText> temp;
        // Only key is checked; text is passed on as received.
        return MW_Keep(new MIFText(text, x, y, CopySource(style, m_pIni, temp), key, layer));
    });
}

TFgnFmtErr MIFWriter::AddText(const char*, const char*, const char*, double, double, double,
                              const CFgnStyleText*) {
    return FgnErr3DNotSupported;
}

TFgnFmtErr MIFWriter::AddMText(const char* key, const char* layer, const char* text, double minX,
                               double maxX, double minY, double maxY, const CFgnStyleText* style) {
    return guarded_call([&]() -> TFgnFmtErr {
        if (key == nullptr) return FgnErrFailed;
        std::unique_ptr<MIFStyleText> temp;
        // The host gives both x bounds, then both y bounds, but the constructor takes the minimum
        // corner first, so the order becomes minX, minY, maxX, maxY.
        return MW_Keep(new MIFMText(text, minX, minY, maxX, maxY, CopySource(style, m_pIni, temp),
                                    key, layer));
    });
}

TFgnFmtErr MIFWriter::AddMText(const char*, const char*, const char*, double, double, double,
                               double, double, double, const CFgnStyleText*) {
    return FgnErr3DNotSupported;
}

CFgnBlk* MIFWriter::AddBlk(const char*, const char*, TFgnFmtErr& err) {
    // Block definitions are always refused with FgnErrNoBlocks and err is set before anything
    // else.
    err = FgnErrNoBlocks;
    return nullptr;
}

CFgnBlkInst* MIFWriter::AddBlkInst(const char* key, const char* layer, const CFgnBlk*,
                                   const double (*)[3][3], double x, double y,
                                   const CFgnStyleBlk* style, TFgnFmtErr& err) {
    return guarded_get<CFgnBlkInst*>(err, nullptr, [&]() -> CFgnBlkInst* {
        if (key == nullptr) {
            err = FgnErrFailed;
            return nullptr;
        }
        // A null style gives colour 0.
        const MIFStyleBlk color(style, m_pIni);
        auto* inst = new MIFBlkInst(key, layer, x, y, &color);
        err = MW_Keep(inst);
        return err == FgnErrNone ? inst : nullptr;
    });
}

CFgnBlkInst* MIFWriter::AddBlkInst(const char*, const char*, const CFgnBlk*, const double (*)[3][3],
                                   double, double, double, const CFgnStyleBlk*, TFgnFmtErr& err) {
    err = FgnErr3DNotSupported;
    return nullptr;
}

TFgnFmtErr MIFWriter::AddUnknown(const char* key, const char* layer, const char* explanation) {
    return guarded_call([&]() -> TFgnFmtErr {
        if (key == nullptr) return FgnErrFailed;
        // explanation is passed through without checks; only key is required.
        return MW_Keep(new MIFUnknown(explanation, key, layer));
    });
}

// ---- table -----------------------------------------------------------------------

CFgnTbl* MIFWriter::AddTable(const char*, TFgnBool allLayers, TFgnFmtErr& err) {
    return guarded_get<CFgnTbl*>(err, nullptr, [&]() -> CFgnTbl* {
        // A writer holds at most one table: a second call fails with FgnErrFailed and leaves the
        // first table in place.
        if (m_pTbl != nullptr) {
            err = FgnErrFailed;
            return nullptr;
        }
        // The table is named after the .MID path and creates that file at once.
        m_pTbl = new MIFTbl(m_pszMidPath, allLayers);
        // Creating a table counts as data even when no entity follows.
        m_bHasData = FgnTrue;
        err = FgnErrNone;
        return m_pTbl;
    });
}

// ---- styles (owned by the host) ----------------------------------------------------

const CFgnStylePnt* MIFWriter::AddPntStyle(const char* symbol, long color, double rotation,
                                           short size, TFgnFmtErr& err) {
    return guarded_get<const CFgnStylePnt*>(err, nullptr, [&]() -> const CFgnStylePnt* {
        err = FgnErrNone;
        // The host owns the returned style; entities built from it later take a copy, so the host
        // may release it after the add calls that use it.
        return new MIFStylePnt(symbol, color, RotationBits(rotation), size, m_pIni);
    });
}

const CFgnStyleBlk* MIFWriter::AddBlkStyle(long color, TFgnFmtErr& err) {
    return guarded_get<const CFgnStyleBlk*>(err, nullptr, [&]() -> const CFgnStyleBlk* {
        err = FgnErrNone;
        auto* style = new MIFStyleBlk(color, m_pIni);
        // Among the style adds, only this one sets m_bHasData.
        m_bHasData = FgnTrue;
        return style;
    });
}

const CFgnStyleLine* MIFWriter::AddLineStyle(const char* pattern, long color, short width,
                                             TFgnFmtErr& err) {
    return guarded_get<const CFgnStyleLine*>(err, nullptr, [&]() -> const CFgnStyleLine* {
        err = FgnErrNone;
        return new MIFStyleLine(width, pattern, color, m_pIni);
    });
}

const CFgnStylePly* MIFWriter::AddPlyStyle(const char* fillPattern, const char* linePattern,
                                           long lineColor, long foreColor, long backColor,
                                           long lineWidth, TFgnFmtErr& err) {
    return guarded_get<const CFgnStylePly*>(err, nullptr, [&]() -> const CFgnStylePly* {
        err = FgnErrNone;
        // lineWidth arrives as long and is narrowed to the short the style takes; a width within
        // the short range passes unchanged.
        return new MIFStylePly(static_cast<short>(lineWidth), linePattern, lineColor, fillPattern,
                               foreColor, backColor, m_pIni);
    });
}

const CFgnStyleText* MIFWriter::AddTextStyle(const char* font, double size, long foreColor,
                                             long backColor, TFgnBool bold, TFgnBool italic,
                                             TFgnBool underline, TFgnJustification justification,
                                             double angle, double spacing, TFgnFmtErr& err) {
    return guarded_get<const CFgnStyleText*>(err, nullptr, [&]() -> const CFgnStyleText* {
        err = FgnErrNone;
        // The same trailing 0, 0.0, 0.0 arguments appear in the text CopySource rebuild, which
        // keeps the two construction paths consistent.
        return new MIFStyleText(font, bold, italic, underline, size, foreColor, backColor, spacing,
                                justification, angle, 0, 0.0, 0.0, m_pIni);
    });
}

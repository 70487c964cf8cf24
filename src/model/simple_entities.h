// Internal header: the conventions every entity class shares, and the simple
// entities (point, line, one-line text, boxed text, block insertion, place
// holder).
//
// Every entity is built either from a parse record (reading: read-only,
// layer "0", styles from the record's clauses) or from host values (writing:
// writable, the style a copy of the host's, a null style giving an undefined
// one). Entities copy every text and style they are given. Constructors may
// throw std::bad_alloc; the operations the host reaches through the CFgn
// interfaces never throw, and neither does Print.
//
// Print writes the entity's MIF text with the stream's number formatting
// (the writer sets general notation, 15 digits and the classic locale). Unless
// a class says otherwise it returns FgnErrFailed when the stream is failed
// before or after writing, counts a style's FgnErrNoStyle as success and
// returns any other style error.
#ifndef MIFDRIVER_MODEL_SIMPLE_ENTITIES_H
#define MIFDRIVER_MODEL_SIMPLE_ENTITIES_H

#include "common/owned_text.h"
#include "mifdriver/fgn_entity.h"
#include "model/point.h"
#include "model/settings.h"
#include "model/styles.h"
#include "model/text_escape.h"
#include "model/text_style.h"
#include "parser/records.h"

#include <ostream>
#include <string>

// Key and layer of an entity whose interface is Iface. Overrides GetKey and
// GetLayer in their interface slots and adds no virtual operation, so the
// concrete classes keep the interface's slot order. Entities are not copyable.
template <class Iface>
class MIFEntity : public Iface {
  public:
    MIFEntity(const MIFEntity&) = delete;
    MIFEntity& operator=(const MIFEntity&) = delete;

    // The key (never null), FgnErrNone.
    const char* GetKey(TFgnFmtErr& err) const override;
    // The layer (null when none was given), FgnErrNone.
    const char* GetLayer(TFgnFmtErr& err) const override;

    // Replaces key and layer with copies; a null key is stored as "" (the key
    // is never null), a null layer stays null. May throw std::bad_alloc, in
    // which case nothing changes.
    void SetKey(const char* key, const char* layer);

  protected:
    // Key "", no layer, read-only flag readOnly.
    explicit MIFEntity(TFgnBool readOnly);
    ~MIFEntity() override;

    mifdriver::OwnedText m_pszKey;   // never null
    mifdriver::OwnedText m_pszLayer; // may be null
};

extern template class MIFEntity<CFgnPnt>;
extern template class MIFEntity<CFgnLine>;
extern template class MIFEntity<CFgnText>;
extern template class MIFEntity<CFgnMText>;
extern template class MIFEntity<CFgnBlkInst>;
extern template class MIFEntity<CFgnUnknown>;
extern template class MIFEntity<CFgnPline>;
extern template class MIFEntity<CFgnCPline>;
extern template class MIFEntity<CFgnPly>;
extern template class MIFEntity<CFgnCPly>;
extern template class MIFEntity<CFgnArc>;

// A point with a symbol.
class MIFPnt : public MIFEntity<CFgnPnt> {
  public:
    // Reader: position point->pt, symbol from point->symbol; read-only, layer "0".
    // A null record gives (0, 0) and an undefined symbol.
    MIFPnt(const mif_point_t* point, const char* key, MIFReadIni* ini);
    // Writer: a copy of style (null: undefined).
    MIFPnt(double x, double y, const MIFStylePnt* style, const char* key, const char* layer);
    ~MIFPnt() override;

    // The position, FgnErrNone.
    const CFgnPt* GetPt(TFgnFmtErr& err) const override;
    // The symbol style, FgnErrNone.
    const CFgnStylePnt* GetStyle(TFgnFmtErr& err) const override;

    // "Point X Y" line end, then the Symbol line.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    MIFPt m_Pt;
    MIFStylePnt m_Style;
};

// A line between two points.
class MIFLine : public MIFEntity<CFgnLine> {
  public:
    // Reader: start line->pt1, end line->pt2, pen from line->pen; read-only,
    // layer "0". A null record gives (0, 0) twice and an undefined pen.
    MIFLine(const mif_line_t* line, const char* key, MIFReadIni* ini);
    // Writer: start (x1, y1), end (x2, y2), a copy of style (null: undefined).
    MIFLine(double x1, double y1, double x2, double y2, const MIFStyleLine* style, const char* key,
            const char* layer);
    ~MIFLine() override;

    // The end point, FgnErrNone.
    const CFgnPt* GetEndPt(TFgnFmtErr& err) const override;
    // The start point, FgnErrNone.
    const CFgnPt* GetStartPt(TFgnFmtErr& err) const override;
    // The pen, FgnErrNone.
    const CFgnStyleLine* GetStyle(TFgnFmtErr& err) const override;

    // "Line X1 Y1 X2 Y2" line end, then the Pen line.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    MIFPt m_StartPt;
    MIFPt m_EndPt;
    MIFStyleLine m_Style;
};

// A one-line text anchored at the lower-left corner of its box.
class MIFText : public MIFEntity<CFgnText> {
  public:
    // Reader: the first line of the record; anchor = the smaller X and the
    // smaller Y of the two corners; character size = box height / 1.5. The
    // record's justification is not taken (always FgnJustMifLeft). A null
    // record or missing line gives the empty text at (0, 0).
    MIFText(const mif_text_t* text, const char* key, MIFReadIni* ini);
    // Writer: a copy of text (null stays null), anchor (x, y), a copy of style.
    MIFText(const char* text, double x, double y, const MIFStyleText* style, const char* key,
            const char* layer);
    ~MIFText() override;

    // The anchor, FgnErrNone.
    const CFgnPt* GetPt(TFgnFmtErr& err) const override;
    // The text style, FgnErrNone.
    const CFgnStyleText* GetStyle(TFgnFmtErr& err) const override;
    // The text (null only when the host gave none), FgnErrNone.
    const char* GetText(TFgnFmtErr& err) const override;

    // "Text", TAB and the quoted escaped text, then TAB and the box corners
    // computed from anchor, size, justification and angle, then the style.
    // Returns the style's result unchanged (FgnErrNoStyle included).
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    mifdriver::OwnedText m_pszText; // may be null
    MIFPt m_Pt;
    MIFStyleText m_Style;
};

// A text in a box, possibly of several lines.
class MIFMText : public MIFEntity<CFgnMText> {
  public:
    // Reader: the lines joined by line feeds; the corners as written; the
    // style from all text clauses; character size from the box height, the
    // line count and the spacing (at least 1). A null record gives the empty
    // text in the box (0, 0) (0, 0).
    MIFMText(const mif_text_t* text, const char* key, MIFReadIni* ini);
    // Writer: a copy of text (null stays null), corners (x1, y1) and (x2, y2).
    MIFMText(const char* text, double x1, double y1, double x2, double y2,
             const MIFStyleText* style, const char* key, const char* layer);
    ~MIFMText() override;

    // The second corner, FgnErrNone.
    const CFgnPt* GetMaxPt(TFgnFmtErr& err) const override;
    // The first corner, FgnErrNone.
    const CFgnPt* GetMinPt(TFgnFmtErr& err) const override;
    // The text style, FgnErrNone.
    const CFgnStyleText* GetStyle(TFgnFmtErr& err) const override;
    // The text, lines separated by line feeds (null only when the host gave none).
    const char* GetText(TFgnFmtErr& err) const override;

    // "Text", TAB, space and the quoted escaped text, the two corners, the
    // style and an empty line. Any style result other than FgnErrNone,
    // FgnErrNoStyle included, gives FgnErrFailed.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    mifdriver::OwnedText m_pszText; // may be null
    MIFPt m_MinPt;
    MIFPt m_MaxPt;
    MIFStyleText m_Style;
};

// A block insertion, written as a point with the block's colour; always writable.
class MIFBlkInst : public MIFEntity<CFgnBlkInst> {
  public:
    // Writer only: insertion point (x, y), a copy of style (null: colour 0).
    MIFBlkInst(const char* key, const char* layer, double x, double y, const MIFStyleBlk* style);
    ~MIFBlkInst() override;

    // FgnErrNotImplemented.
    TFgnFmtErr AddClipPt(double x, double y, double z) override;
    // FgnErrNotImplemented.
    TFgnFmtErr AddClipPt(double x, double y) override;
    // Null with FgnErrNotImplemented.
    const std::list<const CFgnPt*>* GetClippingPts(TFgnFmtErr& err) const override;
    // Null with FgnErrNotImplemented.
    const CFgnBlk* GetBlock(TFgnFmtErr& err) const override;
    // The insertion point, FgnErrNone.
    const CFgnPt* GetPt(TFgnFmtErr& err) const override;
    // The block style, FgnErrNone.
    const CFgnStyleBlk* GetStyle(TFgnFmtErr& err) const override;
    // Null with FgnErrNotImplemented.
    auto GetXForm(TFgnFmtErr& err) const -> const double (*)[3][3] override;
    // FgnFalse with FgnErrNone.
    TFgnBool IsXRef(TFgnFmtErr& err) override;

    // "Point X Y" line end, then the block's Symbol line; writes without
    // looking at the stream first.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    MIFPt m_Pt;
    MIFStyleBlk m_Style;
};

// The place holder of a None object, which still owns a table row.
class MIFUnknown : public MIFEntity<CFgnUnknown> {
  public:
    // Reader: layer "0", read-only.
    explicit MIFUnknown(const char* key);
    // Writer: the explanation is not kept.
    MIFUnknown(const char* explanation, const char* key, const char* layer);
    ~MIFUnknown() override;

    // Always "MIF NONE object, place holder for MID", FgnErrNone.
    const char* GetExplanation(TFgnFmtErr& err) const override;

    // "NONE" line end.
    TFgnFmtErr Print(std::ostream& os) const;
};

#endif

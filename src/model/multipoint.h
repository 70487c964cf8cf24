// Internal header: the multipoint entity (tolerant reading's Multipoint
// objects, and the extended writer's AddMPnt).
#ifndef MIFDRIVER_MODEL_MULTIPOINT_H
#define MIFDRIVER_MODEL_MULTIPOINT_H

#include "model/point.h"
#include "model/simple_entities.h"

// Points sharing one symbol.
class MIFMPnt : public MIFEntity<CFgnMPnt> {
  public:
    // Reader: the points of runs[0..n) in order and the symbol (null:
    // undefined); read-only, layer "0". A Multipoint object passes its one
    // section; a Collection without regions or lines all its points.
    MIFMPnt(const mif_pl_t* const* runs, int n, const mif_symbol_t* symbol, const char* key,
            MIFReadIni* ini);
    // Writer: no points yet, a copy of style (null: undefined).
    MIFMPnt(const MIFStylePnt* style, const char* key, const char* layer);
    ~MIFMPnt() override;

    // FgnErrReadOnly on a read entity, else FgnErr3DNotSupported.
    TFgnFmtErr AddPt(double x, double y, double z) override;
    // Appends a point; FgnErrReadOnly on a read entity, FgnErrFailed when memory runs out.
    TFgnFmtErr AddPt(double x, double y) override;
    // The points, FgnErrNone (null with FgnErrFailed when memory runs out).
    const std::list<const CFgnPt*>* GetPts(TFgnFmtErr& err) const override;
    // The symbol, FgnErrNone.
    const CFgnStylePnt* GetStyle(TFgnFmtErr& err) const override;

    const MIFPtRun& Run() const { return m_Pts; }
    // Gives back the room growth left unused.
    void Trim() noexcept { m_Pts.Trim(); }

    // "Multipoint N" line end, one "X Y" line per point, then the Symbol line.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    MIFPtRun m_Pts;
    MIFStylePnt m_Style;
};

#endif

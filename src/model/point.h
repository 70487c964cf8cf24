// Internal header: the driver's coordinate point.
#ifndef MIFDRIVER_MODEL_POINT_H
#define MIFDRIVER_MODEL_POINT_H

#include "mifdriver/fgn_geometry.h"
#include "model/number_out.h"
#include "parser/records.h"

#include <list>
#include <memory>
#include <ostream>
#include <vector>

// A two-dimensional point. Z is never stored: GetZ answers 0 and the host's
// Z values are refused by the owners' 3-D overloads before they get here.
class MIFPt : public CFgnPt {
  public:
    // (0, 0).
    MIFPt();
    // Copies other's coordinates; null gives (0, 0).
    explicit MIFPt(const MIFPt* other);
    MIFPt(double x, double y);
    // The record's x and y; null gives (0, 0).
    explicit MIFPt(const mif_pt_t* pt);
    MIFPt(const MIFPt&) = default;
    MIFPt& operator=(const MIFPt&) = default;
    ~MIFPt() override;

    // X with FgnErrNone.
    double GetX(TFgnFmtErr& err) const override;
    // Y with FgnErrNone.
    double GetY(TFgnFmtErr& err) const override;
    // Always 0.0 with FgnErrNone.
    double GetZ(TFgnFmtErr& err) const override;
    // Stores x; FgnErrNone.
    virtual TFgnFmtErr SetX(double x);
    // Stores y; FgnErrNone.
    virtual TFgnFmtErr SetY(double y);

    // Writes "X Y" (one space, no line end) with the stream's number formatting;
    // FgnErrFailed when the stream is failed afterwards. Never throws.
    TFgnFmtErr Print(std::ostream& os) const;

  protected:
    double m_dX;
    double m_dY;
};

// The points of a polyline, region or point run: plain (x, y) pairs in one
// owning array, 16 bytes a point. The interface hands out a list of CFgnPt
// pointers instead; that list (and the points it points to) is built on the
// first ask only and then kept in step with later appends, so a pointer once
// handed out stays valid while the run lives. One run is used by one thread
// at a time, as its entity is.
class MIFPtRun {
  public:
    MIFPtRun() noexcept;
    // Copies the points, not the list. May throw std::bad_alloc.
    MIFPtRun(const MIFPtRun& other);
    MIFPtRun& operator=(const MIFPtRun& other);
    ~MIFPtRun();

    // Appends (x, y). May throw std::bad_alloc; nothing is added then.
    void Push(double x, double y);
    // Appends (x, y); false, nothing added, when memory runs out.
    bool Append(double x, double y) noexcept;
    // Appends the record's points in order; a null record appends nothing.
    // May throw std::bad_alloc.
    void Append(const mif_pl_t* pl);
    // Gives back the room growth left unused.
    void Trim() noexcept;

    const MIFXY* Data() const noexcept { return m_Xy.data(); }
    size_t Size() const noexcept { return m_Xy.size(); }
    bool Empty() const noexcept { return m_Xy.empty(); }

    // The points as the interface's list, FgnErrNone; null with FgnErrFailed
    // when memory runs out building it.
    const std::list<const CFgnPt*>* List(TFgnFmtErr& err) const noexcept;

  private:
    struct View;
    std::vector<MIFXY> m_Xy;
    mutable std::unique_ptr<View> m_View; // built by List
};

#endif

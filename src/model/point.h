// Internal header: the driver's coordinate point.
#ifndef MIFDRIVER_MODEL_POINT_H
#define MIFDRIVER_MODEL_POINT_H

#include "mifdriver/fgn_geometry.h"
#include "parser/records.h"

#include <ostream>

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

#endif

// The feature model as the host interface shows it.
//
// mifkit reads MIF through the host interface (MIFReader and its entities),
// and its outputs have always shown the objects as that interface hands them
// out: an entity kind per object (Pnt, Pline or CPline, Ply or CPly, Text or
// MText, ...), a label point for every region, a rounded rectangle as the
// ring of its four corners with half its rounding as "radius", a one-line
// text by its anchor, justifications as the interface's numbers. The MIF
// source fills the model from the interface without loss of anything the
// outputs show; these rules give the interface's view back, so that dump,
// copy and convert print what they always printed. Each rule is exact for
// every feature the MIF source makes.
#ifndef MIFKIT_FEATURES_HOST_VIEW_H
#define MIFKIT_FEATURES_HOST_VIEW_H

#include <mifdriver/feature.h>
#include <mifdriver/fgn_types.h>

#include <string>

namespace features {

// The entity kind the interface hands the feature out as: Unknown for none,
// Pline for a polyline of one section and CPline otherwise, Ply for a region
// of one ring, a rectangle or a rounded rectangle and CPly otherwise, Arc for
// arcs and ellipses, Text for an anchored text and MText for a boxed one.
TFgnEntityType HostKind(const mifdriver::Feature& feature);
// The interface's name of an entity kind ("Pnt", "CPly", ...).
const char* HostKindName(TFgnEntityType kind);

// The ring the interface hands a rounded rectangle (or a rectangle) out as:
// its corners a, (a.x, b.y), b, (b.x, a.y), not closed.
mifdriver::Part CornerRing(const mifdriver::Geometry& geometry);
// The label point of a region: its Center, else the middle of its box; of a
// rectangle or rounded rectangle, the middle of its corners.
mifdriver::Point LabelPoint(const mifdriver::Geometry& geometry);
// The interface's radius of a rounded rectangle: half the rounding; 0 for others.
double HostRadius(const mifdriver::Geometry& geometry);

// A text's justification as the interface's number: FgnJustMifLeft (also
// when none is given), FgnJustMifCenter or FgnJustMifRight.
TFgnJustification HostJustification(const mifdriver::Style& style);
// The justification a number of the interface's stands for, by the writer's
// rule: 1 and 8..10 centre, 2 and 11..16 right, anything else left.
mifdriver::Justify JustifyOf(long number);

// A column's kind as the interface's MIF type keyword: "Char(w)", "Integer",
// "Smallint", "Decimal(w,d)", "Float", "Date", "Logical".
std::string HostColumnType(const mifdriver::Column& column);

// A colour of the interface (red in the low byte) as 0xRRGGBB, and back.
std::uint32_t FromHostColor(long color);
long ToHostColor(std::uint32_t rgb);

} // namespace features

#endif

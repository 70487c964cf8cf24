// The MIF part of a feature as JSON: its kind, the exact definition of what a
// target can hold only drawn, and every style clause. It is the "mif" member
// of a GeoJSON Feature and the style column of a GeoPackage layer, so both
// give a MIF object back exactly.
//
// The object (keys absent when the object has no such thing):
//   "kind":    "point" | "line" | "polyline" | "region" | "arc" | "text" |
//              "rectangle" | "rounded rectangle" | "ellipse" | "multipoint" |
//              "collection" | "none"
//   "box":     [[x1, y1], [x2, y2]]  arc, ellipse, rectangles, text: the
//              corners as written
//   "start", "end": arc angles in degrees, counter-clockwise
//   "radius":  rounded rectangle: the rounding as written
//   "text":    text: the string (UTF-8, lines separated by "\n")
//   "center":  [x, y]  region: the Center clause
//   "smooth":  true  polyline with the Smooth clause
//   "pen":     {"width": n, "pattern": n, "color": "#rrggbb"}
//   "brush":   {"pattern": n, "fore": "#rrggbb", "back": "#rrggbb"}
//              ("back" absent: the hatch's gaps are transparent)
//   "symbol":  {"shape": n, "color": c, "size": n}                  numbered
//              {"font": name, "shape": n, "color": c, "size": n,
//               "style": n, "rotation": deg}                        font symbol
//              {"bitmap": file, "shape": n, "color": c, "size": n, "style": n}
//                                                               bitmap
//   "font":    {"name": s, "style": n, "size": n, "fore": c, "back": c}
//   "spacing": 1 | 1.5 | 2;  "justify": "left" | "center" | "right";
//   "angle":   degrees;      "label": {"line": "simple" | "arrow", "at": [x, y]}
//   "members": collection: one object like this per member, in order
//              ({"kind": "region", "pen": ..., "brush": ...}, ...)
// Numbers are the format's own (pen width and pattern, brush pattern, symbol
// shape, font style flags).
#ifndef MIFKIT_FEATURES_MIF_JSON_H
#define MIFKIT_FEATURES_MIF_JSON_H

#include <mifdriver/feature.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace features {

// The JSON of one feature's geometry and style. Texts (the text string, font
// and symbol names) are converted from charset (a MIF Charset name) to UTF-8.
nlohmann::ordered_json EncodeMif(const mifdriver::Geometry& geometry, const mifdriver::Style& style,
                                 std::string_view charset);

// The same, printed on one line.
std::string EncodeMifText(const mifdriver::Geometry& geometry, const mifdriver::Style& style,
                          std::string_view charset);

// The kind named in a "kind" value, or nullopt for a name the encoder never writes.
std::optional<mifdriver::Kind> KindFromName(std::string_view name);
// The name EncodeMif writes for a kind ("rounded rectangle").
std::string KindName(mifdriver::Kind kind);

// What DecodeMif made of its input.
enum class MifFit {
    Exact,     // the geometry is the exact object the JSON describes
    StyleOnly, // the target's geometry is not the object described (it was
               // edited, or is of another kind): it is kept, with the style
               // clauses that fit it
};

// Gives back the MIF object from the JSON and the geometry the target held
// (drawn: curves drawn, texts as points, regions as rings). Texts come back
// as UTF-8. False, with error set, when json is not such an object.
bool DecodeMif(const nlohmann::json& json, const mifdriver::Geometry& drawn,
               mifdriver::Geometry& geometry, mifdriver::Style& style, MifFit& fit,
               std::string& error);

// The same from the text of the JSON.
bool DecodeMifText(std::string_view text, const mifdriver::Geometry& drawn,
                   mifdriver::Geometry& geometry, mifdriver::Style& style, MifFit& fit,
                   std::string& error);

} // namespace features

#endif

// A feature's row and style as flat properties, the way GeoJSON and CSV
// carry them: the row under the column names, the style under the keys web
// viewers draw (simplestyle: stroke, fill, marker-color, ...) and keys of
// mifkit's own ("mif:pen-pattern", ...). Texts are UTF-8.
#ifndef MIFKIT_FEATURES_PROPERTIES_H
#define MIFKIT_FEATURES_PROPERTIES_H

#include "patterns.h"

#include <mifdriver/feature.h>

#include <string>
#include <vector>

namespace features {

struct Property {
    enum Kind { kNull, kBool, kInt, kNum, kStr, kBox } kind = kNull;
    std::string key; // empty for the values of a row
    long long i = 0;
    double d[4] = {0, 0, 0, 0}; // kNum: d[0]; kBox: xmin, ymin, xmax, ymax
    std::string s;
};

// The keys that carry an object's style and text, in the order of the CSV
// columns; they are never attribute columns.
extern const char* const kStyleKeys[];
extern const size_t kStyleKeyCount;
bool IsStyleKey(const std::string& key);

// The row, one property per column of the schema (none when the feature has
// no row): numbers as numbers, dates as "YYYY-MM-DD", texts in UTF-8.
void RowProperties(const mifdriver::Feature& feature, std::vector<Property>& out);

// The style keys the feature has, in a fixed order: pen, brush, symbol or
// text; colours as "#rrggbb", pattern numbers through names (a name that is a
// number stays a number).
void StyleProperties(const mifdriver::Feature& feature, const PatternNames& names,
                     std::vector<Property>& out);

} // namespace features

#endif

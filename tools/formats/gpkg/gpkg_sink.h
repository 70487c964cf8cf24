// The GeoPackage sink: one MIF layer becomes one feature table of a .gpkg.
//
// It writes, in one transaction with prepared statements:
//   application_id "GPKG" and user_version 10300;
//   gpkg_spatial_ref_sys with the three required rows and the layer's system
//   (its EPSG code as organization_coordsys_id when known; NonEarth data an
//   engineering system of its own in its units);
//   gpkg_contents with the layer's extent; gpkg_geometry_columns with the
//   layer's geometry type (GEOMETRY when kinds mix) and z = m = 0;
//   the feature table: "fid" INTEGER PRIMARY KEY, the geometry column "geom"
//   and the MIF columns;
//   the R-tree index (gpkg_extensions row, rtree_<table>_geom and its
//   triggers), filled at the end.
// Columns: Char(n) TEXT(n); SmallInt SMALLINT; Integer MEDIUMINT; LargeInt
// INTEGER; Float and Decimal REAL; Logical BOOLEAN; Date DATE; DateTime
// DATETIME (ISO text, "Z"); Time TEXT (hh:mm:ss). Null values are NULL.
// Texts get the point of their box's lower-left corner and their string in
// a column "text" (added on the first text); with styleColumn, a TEXT
// column "mif_style" holds the JSON of tools/features/mif_json.h. Both
// names take a suffix "_2", "_3"... when a real column has them, and both
// columns are named in gpkg_data_columns (the schema extension), which is
// how the source knows them again.
// Arcs, ellipses and rounded rectangles are drawn at arcStep.
#ifndef MIFKIT_FORMATS_GPKG_SINK_H
#define MIFKIT_FORMATS_GPKG_SINK_H

#include "formats_common.h"
#include "pipeline.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

struct sqlite3;

namespace formats::gpkg {

struct SinkOptions {
    std::string path;         // the .gpkg
    std::string layer;        // the table's name; "" takes the schema's name
    bool append = false;      // add the layer to an existing .gpkg (made when absent)
    bool overwrite = false;   // with append: replace a layer of the same name
    bool styleColumn = false; // --style mif
    bool textColumn = true;   // the string of texts in a column
    bool spatialIndex = true; // the R-tree extension
    double arcStep = mifdriver::kDefaultArcStep;
    CrsInfo crs;             // empty: srs_id -1, the undefined Cartesian system
    std::string description; // gpkg_contents.description
};

class Sink : public features::Sink {
  public:
    explicit Sink(SinkOptions options);
    ~Sink() override;

    bool Begin(const std::shared_ptr<const mifdriver::Schema>& schema,
               features::Report& report) override;
    bool Write(const mifdriver::Feature& feature, features::Report& report) override;
    bool Finish(features::Report& report) override;
    void Abort() override;

    // After Begin: the table's name and the names given to the extra columns.
    const std::string& Table() const { return m_Table; }
    const std::string& StyleColumnName() const { return m_StyleName; }
    const std::string& TextColumnName() const { return m_TextName; }

  private:
    struct Impl;
    bool Fail(features::Report& report, const std::string& what);
    SinkOptions m_O;
    std::unique_ptr<Impl> m_I;
    std::string m_Table, m_StyleName, m_TextName;
};

} // namespace formats::gpkg

#endif

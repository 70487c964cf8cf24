// The GeoPackage source: one feature table of a .gpkg as MIF features.
//
// Columns get their nearest MIF types: TEXT(n) Char (its width the longest
// value in UTF-8 bytes, at least n, at most 254); TINYINT, SMALLINT
// SmallInt; MEDIUMINT Integer; INTEGER/INT Integer when every value fits 32
// bits, else LargeInt; REAL, DOUBLE, FLOAT Float; BOOLEAN Logical; DATE
// Date; DATETIME DateTime; BLOB columns are left out (with a warning).
// Geometries become MIF objects (see gpkg_blob.h); curves are drawn at the
// arc step. The style column a mifkit sink wrote gives the exact objects and
// their styles back, and its text column then goes (it is a copy of the
// texts' strings). Texts are UTF-8: the schema's Charset is "UTF-8".
#ifndef MIFKIT_FORMATS_GPKG_SOURCE_H
#define MIFKIT_FORMATS_GPKG_SOURCE_H

#include "formats_common.h"
#include "pipeline.h"

#include <memory>
#include <string>
#include <vector>

namespace formats::gpkg {

struct SourceOptions {
    std::string path;
    std::string layer; // "": the file's only feature layer
    double arcStep = mifdriver::kDefaultArcStep;
    bool useStyleColumn = true; // false: read the style column as a plain column
};

// One feature layer of a GeoPackage, for `mifkit info`.
struct LayerInfo {
    std::string name;
    std::string geometryColumn;
    std::string geometryType; // as gpkg_geometry_columns names it
    long long srsId = 0;
    std::string srsName;
    std::string description;
    mifdriver::Box extent; // gpkg_contents' extent, when written
    long long rows = 0;
};

// The feature layers of path, in the order of gpkg_contents; false with
// error set when path is not a GeoPackage.
bool ListLayers(const std::string& path, std::vector<LayerInfo>& layers, std::string& error);

class Source : public features::Source {
  public:
    explicit Source(SourceOptions options);
    ~Source() override;

    bool Open(features::Report& report) override;
    std::shared_ptr<const mifdriver::Schema> GetSchema() const override { return m_Schema; }
    bool Next(mifdriver::Feature& out, features::Report& report) override;
    bool Failed() const override { return m_bFailed; }
    bool Rewind(features::Report& report) override;
    long long BytesRead() const override;
    long long BytesTotal() const override;

    // After Open: the layer's coordinate system as the file gives it. For
    // NonEarth and EPSG:4326 the schema's CoordSys clause is set too; for
    // other systems the command makes it from this.
    const CrsFound& Crs() const { return m_Crs; }
    // The style column read, "" when there is none.
    const std::string& StyleColumnName() const { return m_StyleName; }

  private:
    struct Impl;
    bool Fail(features::Report& report, const std::string& what);
    SourceOptions m_O;
    std::unique_ptr<Impl> m_I;
    std::shared_ptr<mifdriver::Schema> m_Schema;
    CrsFound m_Crs;
    std::string m_StyleName;
    bool m_bFailed = false;
};

} // namespace formats::gpkg

#endif

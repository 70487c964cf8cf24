// The Shapefile source: a .shp with its .dbf as MIF features.
//
// Shapes: points Point; multipoints Multipoint; arcs a Polyline of one
// section per part; polygons one Region holding every ring of every part;
// null shapes objects without geometry. Z and M are dropped, with one
// warning. .dbf fields: C(w) Char(w); N(w,0) SmallInt up to 4 digits,
// Integer up to 9, and wider ones Integer or LargeInt as their values fit
// (else Decimal(w,0)); N(w,d) Decimal(w,d); F Float; L Logical; D Date;
// others Char(w). Texts keep their bytes: the schema's Charset is the
// code page of the .cpg, else of the .dbf's language byte, unless the
// options name one.
#ifndef MIFKIT_FORMATS_SHP_SOURCE_H
#define MIFKIT_FORMATS_SHP_SOURCE_H

#include "formats_common.h"
#include "pipeline.h"

#include <memory>
#include <string>

namespace formats::shp {

struct SourceOptions {
    std::string path;    // the .shp
    std::string charset; // a MIF Charset that overrides what the files say
};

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

    // After Open: the .prj as found (present false without one); for
    // NonEarth and plain WGS 84 longitude/latitude the schema's CoordSys
    // clause is set too.
    const CrsFound& Crs() const { return m_Crs; }
    // Where the Charset came from: "option", ".cpg", "language byte" or "".
    const std::string& CharsetFrom() const { return m_CharsetFrom; }
    // The .cpg text as found, "" without one.
    const std::string& Cpg() const { return m_Cpg; }
    // The .dbf's language byte.
    int Ldid() const { return m_nLdid; }

  private:
    struct Impl;
    bool Fail(features::Report& report, const std::string& what);
    SourceOptions m_O;
    std::unique_ptr<Impl> m_I;
    std::shared_ptr<mifdriver::Schema> m_Schema;
    CrsFound m_Crs;
    std::string m_CharsetFrom, m_Cpg;
    int m_nLdid = 0;
    bool m_bFailed = false;
};

} // namespace formats::shp

#endif

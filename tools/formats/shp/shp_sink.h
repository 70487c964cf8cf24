// The Shapefile sink: one MIF layer becomes one shapefile per kind present.
//
// A Shapefile holds one geometry type. Objects go, by kind, to:
//   NAME_point.shp       points, and texts (the lower-left corner of their
//                        box, with their string in a column "text");
//   NAME_line.shp        lines, polylines and arcs (drawn at the arc step);
//   NAME_polygon.shp     regions, rectangles, rounded rectangles, ellipses;
//   NAME_multipoint.shp  multipoints;
// a collection's members go each to its own file with a copy of the row.
// When the layer holds one kind only, its file keeps the plain NAME.shp; the
// split is said as a warning at the end. Objects without geometry are null
// shapes in the file being written (the first one opened, when they lead).
// Each shapefile comes with .shx, .dbf, .cpg and, when the system is
// known, .prj. Files are written under temporary names beside the output and
// renamed at Finish; Abort removes them.
//
// Polygons: rings nested into outer rings and holes; outer rings clockwise,
// holes counter-clockwise.
// .dbf fields: names cut to 10 bytes of the output code page and kept unique
// (renames warned); Char(n) C(w) with w the bytes n characters may take in
// the output code page, at most 254 (longer values cut, warned with their row
// and column); SmallInt N(6,0); Integer N(11,0); LargeInt N(20,0);
// Decimal(w,d) N(w,d); Float F(24,15) in the shortest form that reads back
// the same; Logical L; Date D; Time C(12) and DateTime C(23) as ISO text
// (dBASE has no time types that Shapefile readers read).
#ifndef MIFKIT_FORMATS_SHP_SINK_H
#define MIFKIT_FORMATS_SHP_SINK_H

#include "formats_common.h"
#include "pipeline.h"

#include <memory>
#include <string>
#include <vector>

namespace formats::shp {

struct SinkOptions {
    std::string path;    // NAME.shp: the folder and base name of the output
    std::string charset; // the output code page as a MIF Charset; "": the source's
    double arcStep = mifdriver::kDefaultArcStep;
    CrsInfo crs; // .prj: wkt1Esri; NonEarth: a local system in its units
    bool textColumn = true;
    // The limit of .shp and .dbf sizes, 2 GB; smaller in tests.
    long long maxFileSize = 2147483647LL;
};

class Sink : public features::Sink {
  public:
    explicit Sink(SinkOptions options);
    ~Sink() override;

    // Every file a sink with this path may write, split or not, so that a
    // command can refuse existing outputs before it reads anything.
    static std::vector<std::string> OutputFiles(const std::string& path);

    bool Begin(const std::shared_ptr<const mifdriver::Schema>& schema,
               features::Report& report) override;
    bool Write(const mifdriver::Feature& feature, features::Report& report) override;
    bool Finish(features::Report& report) override;
    void Abort() override;

    // After Finish: the .shp files written.
    const std::vector<std::string>& Written() const { return m_Written; }

  private:
    struct Impl;
    bool Fail(features::Report& report, const std::string& what);
    bool OpenGroup(int group, bool withText, features::Report& report);
    SinkOptions m_O;
    std::unique_ptr<Impl> m_I;
    std::vector<std::string> m_Written;
};

} // namespace formats::shp

#endif

// The GeoJSON source: a FeatureCollection, a Feature, or GeoJSON lines or
// sequences, one feature of the model per object.
//
// The input is held once. Open checks it as JSON and reads every feature
// once to learn the columns: each property that is no style key becomes a
// column whose type follows its values (32-bit integers Integer, other
// numbers Decimal with room for every digit, booleans Logical, calendar days
// "YYYY-MM-DD" Date, anything else or mixed Char, its width left to the
// sink). Then features come one at a time, parsed anew.
//
// A Point with a "text" property is a text (in its "bbox" when it has one,
// else anchored at the point with the "size" as its height); one with
// "mif:block-color" a point of symbol 32 in that colour; LineString,
// MultiLineString and (Multi)Polygon are one object each (a region's label
// point the middle of its extent, its rings without their closing point);
// MultiPoint and GeometryCollection one object per part with a copy of the
// row, noted once; a null geometry an object without geometry. The
// simplestyle and "mif:" keys give the styles back. Texts are UTF-8.
#ifndef MIFKIT_FORMATS_GEOJSON_SOURCE_H
#define MIFKIT_FORMATS_GEOJSON_SOURCE_H

#include "geojson_reader.h"
#include "pipeline.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace geojson {

class Source : public features::Source {
  public:
    // quiet: no note about features split into parts.
    Source(std::string path, bool quiet) : m_Path(std::move(path)), m_bQuiet(quiet) {}
    ~Source() override;

    bool Open(features::Report& report) override;
    std::shared_ptr<const features::Schema> GetSchema() const override { return m_Schema; }
    bool Next(features::Feature& out, features::Report& report) override;
    bool Failed() const override { return m_bFailed; }
    bool Rewind(features::Report& report) override;
    long long BytesRead() const override;
    long long BytesTotal() const override { return m_llSize; }
    // "feature N", N counted from 0 as in the input.
    std::string Where(const features::Feature& feature) const override;
    void Notes(features::Report& report) override;

  private:
    bool Infer(features::Report& report);
    bool Fail(const Error& error, features::Report& report);
    void Make(const Feature& f, const Part* part, features::Feature& out);

    // What the values of one property were, over all features.
    struct Column {
        std::string key;    // the property name
        bool ints = false;  // 32-bit integers
        bool nums = false;  // other numbers
        bool bools = false; // booleans
        bool dates = false; // YYYY-MM-DD texts
        bool texts = false; // other texts, arrays and objects
        int intDigits = 1;  // of the numbers in fixed notation, the most digits before the point
        int decimals = 0;   // and after it
        mifdriver::ColumnType type = mifdriver::ColumnType::Char;
    };
    std::string m_Path;
    bool m_bQuiet;
    long long m_llSize = 0;
    std::unique_ptr<Reader> m_pReader;
    std::shared_ptr<const features::Schema> m_Schema;
    std::vector<Column> m_Columns;
    std::unordered_map<std::string, size_t> m_ColumnOf;
    const Feature* m_pCurrent = nullptr; // the feature whose parts are being handed out
    size_t m_nNextPart = 0;
    long m_nSplit = 0;
    long long m_llIndex = 0;
    bool m_bFailed = false;
};

// True when the file's first bytes look like GeoJSON (its content, whatever its name).
bool IsGeoJsonFile(const std::string& path);

} // namespace geojson

#endif

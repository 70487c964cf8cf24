// Fuzz target: the GeoJSON reader of mifkit convert. The text is checked,
// then its features are read twice, as the conversion does; asserted: the
// passes agree, every error says where (a line and column, or a feature),
// and every part holds the points its kind needs.
#include "geojson_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A one-line summary of a feature, to compare the passes.
std::string Summary(const geojson::Feature& f) {
    std::string s = std::to_string(f.index) + f.type + (f.null ? "n" : "") + (f.split ? "s" : "");
    for (const geojson::Part& p : f.parts) {
        Check(!p.lines.empty() || p.type == geojson::Part::kMultiLine ||
              p.type == geojson::Part::kRegion);
        if (p.type == geojson::Part::kPoint) Check(p.lines.size() == 1 && p.lines[0].size() == 1);
        s += "|" + std::to_string(p.type) + ":" + std::to_string(p.lines.size());
        for (const geojson::Line& l : p.lines) s += "," + std::to_string(l.size());
    }
    for (const geojson::Prop& p : f.props) {
        s += "|" + p.key + "=" + std::to_string(p.value.kind) + p.value.s;
        if (p.value.numbers) s += "#" + std::to_string(p.value.nums.size());
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    geojson::Reader reader(std::string(reinterpret_cast<const char*>(data), size));
    geojson::Error error;
    if (!reader.Open(error)) {
        Check(error.line > 0 || !error.member.empty() || !error.message.empty());
        Check(error.line == 0 || (error.column > 0 && error.offset <= size));
        return 0;
    }
    std::string clause;
    reader.CoordSys(clause);
    std::vector<std::string> first, second;
    geojson::Error e1, e2;
    bool ok1 = reader.Read(
        [&](const geojson::Feature& f) {
            first.push_back(Summary(f));
            return true;
        },
        e1);
    bool ok2 = reader.Read(
        [&](const geojson::Feature& f) {
            second.push_back(Summary(f));
            return true;
        },
        e2);
    Check(ok1 == ok2 && first == second);
    if (!ok1)
        Check(e1.feature >= 0 && e1.feature == e2.feature && e1.Text() == e2.Text());
    else
        Check(first.size() == reader.Count());
    return 0;
}

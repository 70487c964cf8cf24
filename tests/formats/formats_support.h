// Test support for the formats: a report that collects, features made in
// code, a sink fed and a source read to the end, and temporary folders.
#ifndef MIFDRIVER_TESTS_FORMATS_SUPPORT_H
#define MIFDRIVER_TESTS_FORMATS_SUPPORT_H

#include "pipeline.h"
#include "rings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace formats_test {

using namespace mifdriver;

struct Collect : features::Report {
    std::vector<std::string> warnings, errors;
    void Warning(const std::string& m) override { warnings.push_back(m); }
    void Error(const std::string& m) override { errors.push_back(m); }
    bool Warned(const std::string& part) const {
        for (const std::string& w : warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }
    std::string All() const {
        std::string out;
        for (const std::string& e : errors) out += "error: " + e + "\n";
        for (const std::string& w : warnings) out += "warning: " + w + "\n";
        return out;
    }
};

// A folder removed with its files at the end of the test.
struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/formats_test_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline std::shared_ptr<Schema> MakeSchema(std::vector<Column> columns,
                                          std::string charset = "WindowsLatin1",
                                          std::string name = "layer") {
    auto s = std::make_shared<Schema>();
    s->name = std::move(name);
    s->charset = std::move(charset);
    s->columns = std::move(columns);
    return s;
}

inline Feature Make(Geometry g, std::vector<Value> values, const std::shared_ptr<Schema>& schema,
                    long long index) {
    Feature f(std::move(g), std::move(values));
    f.set_schema(schema);
    f.set_index(index);
    return f;
}

// Begin, Write each, Finish; false with the report's errors when any fails.
inline bool WriteAll(features::Sink& sink, const std::shared_ptr<const Schema>& schema,
                     const std::vector<Feature>& features, Collect& report) {
    if (!sink.Begin(schema, report)) return false;
    for (const Feature& f : features)
        if (!sink.Write(f, report)) return false;
    return sink.Finish(report);
}

inline std::vector<Feature> ReadAll(features::Source& source, Collect& report) {
    std::vector<Feature> out;
    if (!source.Open(report)) return out;
    Feature f;
    while (source.Next(f, report)) out.push_back(f);
    return out;
}

// Points of a ring without its closing point, started at its smallest point
// and run counter-clockwise: two drawings of one ring compare equal.
inline Part Canonical(Part r) {
    features::CloseRing(r); // a drawn curve's last point snaps to its first
    if (r.size() > 1) r.pop_back();
    double area = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const Point& a = r[i];
        const Point& b = r[(i + 1) % r.size()];
        area += (a.x - b.x) * (a.y + b.y);
    }
    if (area < 0) std::reverse(r.begin(), r.end());
    auto smallest = std::min_element(r.begin(), r.end(), [](const Point& a, const Point& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    std::rotate(r.begin(), smallest, r.end());
    return r;
}

inline std::vector<Part> CanonicalRings(const std::vector<Part>& rings) {
    std::vector<Part> out;
    for (const Part& r : rings) out.push_back(Canonical(r));
    std::sort(out.begin(), out.end(), [](const Part& a, const Part& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](const Point& p, const Point& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    });
    return out;
}

} // namespace formats_test

#endif

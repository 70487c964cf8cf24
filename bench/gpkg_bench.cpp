// Writes N generated features to a GeoPackage through the GeoPackage sink and
// prints the time, the file size and the peak memory, so that the writer's
// speed (one transaction, prepared statements, the R-tree filled at the end)
// and its flat memory can be measured apart from any reader.
//
//   gpkg_bench N OUT.gpkg [--style] [--no-index]
//
// The features are a steady mix: points, 8-point polylines and regions of a
// 16-point ring with a hole, each with a Char, an Integer, a Float and a Date
// column, spread over a square of 100 km.
#include "gpkg_sink.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

struct Print : features::Report {
    void Warning(const std::string& m) override {
        std::fprintf(stderr, "warning: %s\n", m.c_str());
    }
    void Error(const std::string& m) override { std::fprintf(stderr, "error: %s\n", m.c_str()); }
};

mifdriver::Part Ring(double cx, double cy, double r, int n) {
    mifdriver::Part ring;
    for (int k = 0; k < n; ++k) {
        double t = 2 * 3.14159265358979323846 * k / n;
        ring.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return ring;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gpkg_bench N OUT.gpkg [--style] [--no-index]\n");
        return 2;
    }
    const long long n = std::atoll(argv[1]);
    formats::gpkg::SinkOptions o;
    o.path = argv[2];
    for (int a = 3; a < argc; ++a) {
        if (std::strcmp(argv[a], "--style") == 0) o.styleColumn = true;
        if (std::strcmp(argv[a], "--no-index") == 0) o.spatialIndex = false;
    }
    o.crs.epsg = 2154;
    std::remove(o.path.c_str());

    auto schema = std::make_shared<mifdriver::Schema>();
    schema->name = "bench";
    schema->charset = "WindowsLatin1";
    schema->columns = {{"name", mifdriver::ColumnType::Char, 20},
                       {"n", mifdriver::ColumnType::Integer},
                       {"value", mifdriver::ColumnType::Float},
                       {"day", mifdriver::ColumnType::Date}};
    Print report;
    formats::gpkg::Sink sink(o);
    auto start = std::chrono::steady_clock::now();
    if (!sink.Begin(schema, report)) return 1;
    std::srand(1);
    mifdriver::Style style;
    style.pen = mifdriver::Pen{1, 2, 0x102030};
    for (long long i = 0; i < n; ++i) {
        double x = 700000 + std::rand() % 100000, y = 6600000 + std::rand() % 100000;
        mifdriver::Geometry g;
        switch (i % 3) {
        case 0:
            g = mifdriver::Geometry::point(x, y);
            break;
        case 1: {
            mifdriver::Part line;
            for (int k = 0; k < 8; ++k) line.push_back({x + k * 10.0, y + (k % 2) * 7.0});
            g = mifdriver::Geometry::polyline(line);
            break;
        }
        default:
            g = mifdriver::Geometry::region({Ring(x, y, 50, 16), Ring(x, y, 10, 16)});
            break;
        }
        mifdriver::Feature f(std::move(g), {mifdriver::Value("feature " + std::to_string(i)),
                                            mifdriver::Value(i), mifdriver::Value(i * 0.25),
                                            mifdriver::Value::date(2020, 1 + i % 12, 1 + i % 28)});
        f.style() = style;
        f.set_schema(schema);
        f.set_index(i + 1);
        if (!sink.Write(f, report)) return 1;
    }
    double writing =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!sink.Finish(report)) return 1;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct stat st;
    stat(o.path.c_str(), &st);
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    const double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
                       ru.ru_stime.tv_usec / 1e6;
    std::printf("%lld features in %.3f s (%.0f features/s; %.3f s of it the index and the end; "
                "%.3f s of processor time), %.1f MB written, peak memory %.1f MB\n",
                n, seconds, n / seconds, seconds - writing, cpu, st.st_size / 1e6,
                ru.ru_maxrss / 1024.0);
    return 0;
}

// Writes a deterministic MIF/MID pair of about the requested size, shaped
// like real map layers: mostly regions and polylines, some points, lines and
// texts, every object with style clauses, coordinates with seven decimals.
//
//   gen_mif [--world] OUT_PREFIX MEGABYTES   -> OUT_PREFIX.mif, OUT_PREFIX.mid
//
// By default the objects are small (a hundredth of a degree) and lie in one
// part of the world. With --world they are spread over the whole world, and
// the points of each region and polyline follow a smooth winding course (a
// walk whose heading turns a little at each step of 0.05 to 0.15 degrees), as
// roads, rivers and coasts do: in a picture of the data every object crosses
// many pixels, with several points to a pixel.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct rng {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (uint32_t)(state >> 33);
    }
    int range(int lo, int hi) { return lo + (int)(next() % (uint32_t)(hi - lo + 1)); }
    double unit() { return next() / 4294967296.0 * 2.0; }
};

void coord(FILE* f, double v) {
    std::fprintf(f, "%.7f", v);
}

void point_pair(FILE* f, double x, double y) {
    coord(f, x);
    std::fputc(' ', f);
    coord(f, y);
    std::fputc('\n', f);
}

// The points of one region or polyline: scattered in a tiny box by default,
// a smooth winding course with --world.
struct course {
    rng& r;
    bool world;
    double cx, cy;
    double x = 0, y = 0, heading = 0, step = 0;
    void start() {
        if (!world) return; // the default pair stays as it always was
        x = cx, y = cy;
        heading = r.unit() * 3.14159265358979;
        step = 0.05 + r.unit() * 0.05;
    }
    void next(FILE* f) {
        if (!world) return point_pair(f, cx + r.unit() * 0.01, cy + r.unit() * 0.01);
        point_pair(f, x, y);
        heading += (r.unit() - 1.0) * 0.15;
        x += step * std::cos(heading);
        y += step * std::sin(heading);
    }
};

} // namespace

int main(int argc, char** argv) {
    bool world = argc == 4 && std::string(argv[1]) == "--world";
    if (argc != 3 && !world) {
        std::fprintf(stderr, "usage: gen_mif [--world] OUT_PREFIX MEGABYTES\n");
        return 2;
    }
    if (world) ++argv;
    std::string prefix = argv[1];
    long long target = std::atoll(argv[2]) * 1000000LL;
    FILE* mif = std::fopen((prefix + ".mif").c_str(), "wb");
    FILE* mid = std::fopen((prefix + ".mid").c_str(), "wb");
    if (!mif || !mid) {
        std::perror(prefix.c_str());
        return 1;
    }
    std::fprintf(mif, "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
                      "CoordSys Earth Projection 1, 104\n"
                      "Columns 4\n  ID Integer\n  Name Char(24)\n  Value Float\n  Kind Char(10)\n"
                      "Data\n\n");
    rng r{20261212};
    long id = 0;
    while (std::ftell(mif) < target) {
        id++;
        double cx = 100.0 + r.unit() * 40.0, cy = -40.0 + r.unit() * 30.0;
        if (world) cx = -170.0 + r.unit() * 170.0, cy = -80.0 + r.unit() * 80.0;
        course pts{r, world, cx, cy};
        int kind = r.range(0, 99);
        const char* name = "";
        if (kind < 45) { // region
            name = "region";
            int parts = r.range(1, 10) == 1 ? 2 : 1;
            std::fprintf(mif, "Region  %d\n", parts);
            for (int p = 0; p < parts; p++) {
                int n = r.range(4, 200);
                std::fprintf(mif, "  %d\n", n);
                pts.start();
                for (int k = 0; k < n; k++) pts.next(mif);
            }
            std::fprintf(mif, "    Pen (1,2,0)\n    Brush (2,%d,16777215)\n    Center ",
                         r.range(0, 16777215));
            point_pair(mif, cx, cy);
        } else if (kind < 80) { // polyline
            name = "road";
            int n = r.range(2, 120);
            if (r.range(1, 8) == 1) {
                std::fprintf(mif, "Pline Multiple 2\n");
                for (int s = 0; s < 2; s++) {
                    std::fprintf(mif, "  %d\n", n);
                    pts.start();
                    for (int k = 0; k < n; k++) pts.next(mif);
                }
            } else {
                std::fprintf(mif, "Pline %d\n", n);
                pts.start();
                for (int k = 0; k < n; k++) pts.next(mif);
            }
            std::fprintf(mif, "    Pen (%d,2,%d)\n", r.range(1, 4), r.range(0, 16777215));
        } else if (kind < 90) { // point
            name = "site";
            std::fprintf(mif, "Point ");
            point_pair(mif, cx, cy);
            std::fprintf(mif, "    Symbol (35,%d,12)\n", r.range(0, 16777215));
        } else if (kind < 96) { // line
            name = "link";
            std::fprintf(mif, "Line ");
            coord(mif, cx);
            std::fputc(' ', mif);
            coord(mif, cy);
            std::fputc(' ', mif);
            point_pair(mif, cx + 0.01, cy + 0.01);
            std::fprintf(mif, "    Pen (1,2,0)\n");
        } else { // text
            name = "label";
            std::fprintf(mif, "Text\n    \"Label %ld\"\n    ", id);
            coord(mif, cx);
            std::fputc(' ', mif);
            coord(mif, cy);
            std::fputc(' ', mif);
            point_pair(mif, cx + 0.02, cy + 0.005);
            std::fprintf(mif, "    Font (\"Arial\",0,0,0)\n    Angle 15.5\n");
        }
        std::fprintf(mid, "%ld,\"%s %ld\",%.3f,\"%s\"\n", id, name, id, r.unit() * 1000.0, name);
    }
    std::fclose(mif);
    std::fclose(mid);
    std::printf("%s.mif: %ld objects\n", prefix.c_str(), id);
    return 0;
}

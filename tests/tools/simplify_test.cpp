// The picture's line simplification (render::PathMaker): what it keeps and
// how far what it drops lies from what replaces it.
#include "drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using render::Path;
using render::PathMaker;
using render::Segment;

struct Pt {
    double x, y;
};

// The vertices of a path's runs, closes left out.
std::vector<Pt> Vertices(const Path& path) {
    std::vector<Pt> out;
    for (const Segment& s : path.segments)
        if (s.kind != Segment::kClose) out.push_back({s.x, s.y});
    return out;
}

Path Make(const std::vector<Pt>& in, double tolerance, bool ring) {
    Path path;
    PathMaker maker;
    maker.Start(path, tolerance);
    for (size_t i = 0; i < in.size(); ++i)
        i == 0 ? maker.Move(in[i].x, in[i].y) : maker.Line(in[i].x, in[i].y);
    ring ? maker.Close() : maker.EndRun();
    return path;
}

double SegmentDistance(Pt p, Pt a, Pt b) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Every vertex kept is one of the input's, in order; and every vertex
// dropped lies within tolerance of the segment between the vertices kept
// around it. Returns the number kept.
size_t CheckWithin(const std::vector<Pt>& in, const std::vector<Pt>& out, double tolerance) {
    EXPECT_GE(out.size(), 2u);
    EXPECT_EQ(out.front().x, in.front().x);
    EXPECT_EQ(out.front().y, in.front().y);
    EXPECT_EQ(out.back().x, in.back().x);
    EXPECT_EQ(out.back().y, in.back().y);
    size_t k = 0; // out[k] is the last kept vertex met
    for (size_t i = 1; i < in.size(); ++i) {
        if (k + 1 < out.size() && in[i].x == out[k + 1].x && in[i].y == out[k + 1].y) {
            ++k;
            continue;
        }
        if (k + 1 >= out.size()) {
            ADD_FAILURE() << "vertex " << i << " after the last kept";
            return out.size();
        }
        EXPECT_LE(SegmentDistance(in[i], out[k], out[k + 1]), tolerance * (1 + 1e-9))
            << "vertex " << i;
    }
    EXPECT_EQ(k + 1, out.size()) << "the vertices kept are not the input's, in order";
    return out.size();
}

// A winding course: many vertices a pixel, turning now and then.
std::vector<Pt> Winding(unsigned seed, size_t n, double step) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> turn(-0.15, 0.15);
    std::vector<Pt> pts;
    double x = 0, y = 0, heading = 0;
    for (size_t i = 0; i < n; ++i) {
        pts.push_back({x, y});
        heading += turn(rng);
        x += step * std::cos(heading);
        y += step * std::sin(heading);
    }
    return pts;
}

TEST(PictureSimplify, EveryDroppedVertexLiesWithinTheTolerance) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        for (double step : {0.05, 0.3, 2.0}) {
            std::vector<Pt> in = Winding(seed, 5000, step);
            Path path = Make(in, 0.5, false);
            size_t kept = CheckWithin(in, Vertices(path), 0.5);
            if (step < 1) {
                EXPECT_LT(kept, in.size() / 4) << "seed " << seed << " step " << step;
            }
        }
    }
}

TEST(PictureSimplify, NotOnlyNearVerticesGo) {
    // A straight line of vertices two pixels apart: nothing near, all in line.
    std::vector<Pt> in;
    for (int i = 0; i <= 100; ++i) in.push_back({2.0 * i, 0.1 * (i % 2)});
    Path path = Make(in, 0.5, false);
    EXPECT_EQ(Vertices(path).size(), 2u);
    CheckWithin(in, Vertices(path), 0.5);
}

TEST(PictureSimplify, ABacktrackKeepsItsTurn) {
    // Out and back along the same line: the far end is kept.
    std::vector<Pt> in = {{0, 0}, {10, 0}, {20, 0}, {10, 0.1}, {5, 0}};
    Path path = Make(in, 0.5, false);
    std::vector<Pt> out = Vertices(path);
    CheckWithin(in, out, 0.5);
    bool far = false;
    for (const Pt& p : out) far = far || p.x == 20;
    EXPECT_TRUE(far);
}

TEST(PictureSimplify, RingsStayClosedWithThreeVertices) {
    // A ring far smaller than the tolerance.
    std::vector<Pt> tiny = {{0, 0}, {0.1, 0}, {0.1, 0.1}, {0, 0.1}, {0, 0}};
    Path path = Make(tiny, 0.5, true);
    ASSERT_FALSE(path.segments.empty());
    EXPECT_EQ(path.segments.back().kind, Segment::kClose);
    std::vector<Pt> out = Vertices(path);
    EXPECT_GE(out.size(), 3u);
    EXPECT_EQ(out.front().x, out.back().x);
    EXPECT_EQ(out.front().y, out.back().y);
    // A large winding ring.
    std::vector<Pt> ring = Winding(7, 3000, 0.2);
    ring.push_back(ring.front());
    path = Make(ring, 0.5, true);
    EXPECT_EQ(path.segments.back().kind, Segment::kClose);
    CheckWithin(ring, Vertices(path), 0.5);
}

TEST(PictureSimplify, NoToleranceDropsOnlyRepeats) {
    std::vector<Pt> in = {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 0}, {3, 1e-9}};
    Path path = Make(in, 0, false);
    std::vector<Pt> out = Vertices(path);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].x, 1);
    EXPECT_EQ(out[3].y, 1e-9);
}

TEST(PictureSimplify, AOneVertexRunIsADot) {
    Path path = Make({{3, 4}}, 0.5, false);
    ASSERT_EQ(path.segments.size(), 2u);
    EXPECT_EQ(path.segments[1].kind, Segment::kLine);
    EXPECT_EQ(path.segments[1].x, 3);
    EXPECT_EQ(path.segments[1].y, 4);
}

TEST(PictureSimplify, ArcsAreKeptAndAnchor) {
    Path path;
    PathMaker maker;
    maker.Start(path, 0.5);
    maker.Move(0, 0);
    maker.Line(0.1, 0);
    maker.Line(10, 0.1);
    maker.Arc(20, 10, render::ArcPiece{20, 0, 10, 10, -1.57, 0});
    maker.Line(20.1, 10.1);
    maker.Line(20, 30);
    maker.EndRun();
    std::vector<Segment::Kind> kinds;
    for (const Segment& s : path.segments) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, (std::vector<Segment::Kind>{Segment::kMove, Segment::kLine, Segment::kArc,
                                                 Segment::kLine}));
    ASSERT_EQ(path.arcs.size(), 1u);
    EXPECT_EQ(path.segments[1].x, 10);
    EXPECT_EQ(path.segments[3].y, 30);
}

} // namespace

// Read throughput of the whole reader, next to the strtod yardstick measured
// in the same run over the same two files. The reader builds every entity
// (LoadData, then Step to the end), reads every point of the point runs, and
// the host's table reads every row, as a host importing the pair would; only
// the public interface of the shared library is used.
//
//   read_bench [--tolerant] FILE.mif [FILE.mid] [REPETITIONS]
//
// The .MID defaults to the .MIF path with its extension swapped. With
// --tolerant the reader reads in tolerant reading (the same objects and rows,
// for a file of the contract's forms), to compare the two readings. Peak
// resident memory is taken after the reader's runs and before the yardstick,
// which holds a whole file in memory.
#include "bench_util.h"
#include "mifdriver/mifdriver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct read_result {
    long objects = 0;
    long failedSteps = 0;
    long rows = 0;
    long values = 0;
    long points = 0;
    double sum = 0; // keeps the point reads from being optimised away
    int errorKind = 0, errorOffset = 0, errorLine = 0;
    TFgnFmtErr load = FgnErrNone;
};

void add_pts(const std::list<const CFgnPt*>* pts, read_result& r) {
    if (pts == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    for (const CFgnPt* pt : *pts) {
        r.sum += pt->GetX(err) + pt->GetY(err);
        r.points++;
    }
}

void add_geoms(const std::list<const CFgnGeom*>* geoms, read_result& r) {
    if (geoms == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    for (const CFgnGeom* geom : *geoms) {
        if (const auto* run = dynamic_cast<const CFgnGeomPts*>(geom)) add_pts(run->GetPts(err), r);
    }
}

// Every point of the entity, as a host importing the geometry reads it.
void walk_points(CFgnEntity* entity, read_result& r) {
    TFgnFmtErr err = FgnErrNone;
    switch (entity->GetType(err)) {
    case FgnEntityPline:
        add_pts(static_cast<CFgnPline*>(entity)->GetPts(err), r);
        break;
    case FgnEntityPly:
        add_pts(static_cast<CFgnPly*>(entity)->GetPts(err), r);
        break;
    case FgnEntityCPline:
        add_geoms(static_cast<CFgnCPline*>(entity)->GetGeometry(err), r);
        break;
    case FgnEntityCPly:
        add_geoms(static_cast<CFgnCPly*>(entity)->GetGeometry(err), r);
        break;
    default:
        break;
    }
}

read_result read_pair(const char* mif, const char* mid, bool tolerant) {
    read_result r;
    MIFReader reader(mif, mid);
    reader.SetTolerant(tolerant);
    r.load = reader.LoadData();
    TFgnFmtErr err = FgnErrNone;
    while (reader.Done(err) == FgnFalse && err == FgnErrNone) {
        if (const CFgnEntity* entity = reader.GetCurrent(err)) {
            if (entity->GetKey(err) != nullptr) r.objects++;
            walk_points(const_cast<CFgnEntity*>(entity), r);
        }
        if (reader.Step() != FgnErrNone) r.failedSteps++;
    }
    if (CFgnTbl* table = reader.GetCurrentTable(err)) {
        for (; table->DoneRow(err) == FgnFalse; table->StepRow()) {
            if (const std::list<const CFgnTblData*>* row = table->GetCurrentRow(err))
                r.values += static_cast<long>(row->size());
            r.rows++;
        }
    }
    reader.UnloadData();
    reader.GetError(r.errorKind, r.errorOffset, r.errorLine);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    bool tolerant = false;
    if (argc > 1 && std::string(argv[1]) == "--tolerant") {
        tolerant = true;
        argv++;
        argc--;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: read_bench [--tolerant] FILE.mif [FILE.mid] [REPETITIONS]\n");
        return 2;
    }
    const std::string mif = argv[1];
    std::string mid = bench::sibling_mid(mif);
    int reps = 3;
    if (argc > 2) {
        char* end = nullptr;
        long n = std::strtol(argv[2], &end, 10);
        if (end != argv[2] && *end == 0)
            reps = static_cast<int>(n);
        else
            mid = argv[2];
    }
    if (argc > 3) reps = std::atoi(argv[3]);
    if (reps < 1) reps = 1;

    const long mifBytes = bench::file_size(mif.c_str());
    const long midBytes = bench::file_size(mid.c_str());
    if (mifBytes < 0) {
        std::perror(mif.c_str());
        return 1;
    }
    const double mb = (mifBytes + std::max(midBytes, 0L)) / 1e6;

    double bestRead = 1e30;
    read_result r;
    for (int i = 0; i < reps; i++) {
        auto t0 = std::chrono::steady_clock::now();
        r = read_pair(mif.c_str(), midBytes >= 0 ? mid.c_str() : nullptr, tolerant);
        bestRead = std::min(bestRead, bench::seconds_since(t0));
    }
    const long readPeak = bench::peak_rss_kib();

    double sink = 0;
    long numbers = 0;
    const double bestYard = bench::pair_yardstick(mif, mid, reps, &numbers, &sink);

    std::printf("reading          %s\n", tolerant ? "tolerant" : "the contract's");
    std::printf("files            %.1f MB (.mif %.1f MB, .mid %.1f MB)\n", mb, mifBytes / 1e6,
                std::max(midBytes, 0L) / 1e6);
    std::printf("read             LoadData %d, %ld objects (%ld points, checksum %g), %ld failed "
                "steps, %ld rows (%ld values), error %d at %d line %d\n",
                static_cast<int>(r.load), r.objects, r.points, r.sum, r.failedSteps, r.rows,
                r.values, r.errorKind, r.errorOffset, r.errorLine);
    std::printf("reader           %.1f MB/s (%.3f s), peak RSS %ld KiB\n", mb / bestRead, bestRead,
                readPeak);
    std::printf("strtod yardstick %.1f MB/s (%.3f s), %ld numbers (checksum %g)\n", mb / bestYard,
                bestYard, numbers, sink);
    std::printf("ratio            %.2f\n", bestYard / bestRead);
    return 0;
}

// A host that loads the library at run time: dlopen, the C factory found
// with dlsym, every object read through the CFgnReader interface, destroy.
// The program links nothing of the library; it only uses the public headers
// for the layout of the interface classes.
//
//   reader_dlopen_test [FILE.mif FILE.mid]
//
// Without arguments it reads a small pair it writes itself and, when the
// source tree has it, examples/example.mif with its .mid.
#include "mifdriver/mifdriver.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using create_fn = CFgnReader* (*)(const char*, const char*, const char*);
using destroy_fn = void (*)(CFgnReader*);

int g_failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        g_failures++;
    }
}

struct read_result {
    int objects = 0;
    int failedSteps = 0;
    int rows = 0;
    std::string keys; // the keys joined by ","
    int errorKind = -1;
};

read_result read_all(create_fn create, destroy_fn destroy, const std::string& mif,
                     const std::string& mid) {
    read_result result;
    CFgnReader* reader = create(mif.c_str(), mid.c_str(), nullptr);
    check(reader != nullptr, "create " + mif);
    if (reader == nullptr) return result;
    check(reader->LoadData() == FgnErrNone, "LoadData " + mif);
    TFgnFmtErr err = FgnErrFailed;
    for (int guard = 0; reader->Done(err) == FgnFalse && guard < 1000000; guard++) {
        if (const CFgnEntity* entity = reader->GetCurrent(err)) {
            const char* key = entity->GetKey(err);
            result.keys += (result.objects ? "," : "") + std::string(key != nullptr ? key : "?");
            result.objects++;
        }
        if (reader->Step() != FgnErrNone) result.failedSteps++;
    }
    if (CFgnTbl* table = reader->GetCurrentTable(err))
        for (; table->DoneRow(err) == FgnFalse && result.rows < 1000000; table->StepRow())
            result.rows++;
    check(reader->UnloadData() == FgnErrNone, "UnloadData " + mif);
    // GetError is a slot of the reader's own after the contract's; the
    // factory makes a MIFReader (no type information is linked in to check).
    int offset = 0, line = 0;
    static_cast<MIFReader*>(reader)->GetError(result.errorKind, offset, line);
    destroy(reader);
    return result;
}

std::string write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

} // namespace

int main(int argc, char** argv) {
    void* library = dlopen(MIFDRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dlopen %s: %s\n", MIFDRIVER_LIBRARY, dlerror());
        return 1;
    }
    auto create = reinterpret_cast<create_fn>(dlsym(library, "mifdriver_reader_create"));
    auto destroy = reinterpret_cast<destroy_fn>(dlsym(library, "mifdriver_reader_destroy"));
    if (create == nullptr || destroy == nullptr) {
        std::fprintf(stderr, "dlsym: the C entry points are missing\n");
        return 1;
    }

    if (argc == 3) {
        read_result r = read_all(create, destroy, argv[1], argv[2]);
        std::printf("%d objects, %d failed steps, %d rows, error kind %d\n", r.objects,
                    r.failedSteps, r.rows, r.errorKind);
    } else {
        char dir[] = "/tmp/mifdlopen.XXXXXX";
        if (mkdtemp(dir) == nullptr) return 1;
        std::string base = dir;
        std::string mif = write_file(base + "/p.mif", "Version 300\nDelimiter \",\"\n"
                                                      "Columns 2\n  MAPKEY Char(4)\n  N Integer\n"
                                                      "Data\nPoint 1 2\nLine 0 0 1 1\n"
                                                      "Region 1\n 3\n 0 0\n 1 0\n 0 1\nNone\n");
        std::string mid = write_file(base + "/p.mid", "a,1\nb,2\nc,3\nd,4\n");
        read_result r = read_all(create, destroy, mif, mid);
        check(r.objects == 4 && r.failedSteps == 0 && r.rows == 4 && r.keys == "a,b,c,d" &&
                  r.errorKind == 0,
              "own pair: " + std::to_string(r.objects) + " objects keyed " + r.keys);
        std::remove(mif.c_str());
        std::remove(mid.c_str());
        rmdir(dir);

        const std::string example = std::string(MIFDRIVER_SOURCE_DIR) + "/examples/example";
        if (std::ifstream(example + ".mif").good()) {
            read_result e = read_all(create, destroy, example + ".mif", example + ".mid");
            check(e.objects > 0 && e.failedSteps == 0 && e.errorKind == 0 && e.rows == e.objects,
                  "example: " + std::to_string(e.objects) + " objects, " + std::to_string(e.rows) +
                      " rows, error kind " + std::to_string(e.errorKind));
            std::printf("example: %d objects, %d rows\n", e.objects, e.rows);
        } else {
            std::printf("example: not in the source tree yet\n");
        }
    }
    // The library keeps its process-wide tables (the lexer's) while it is
    // mapped; it stays loaded until the process ends, as in most hosts.
    return g_failures == 0 ? 0 : 1;
}

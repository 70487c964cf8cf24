// Fuzz target: tolerant reading and the reader that skips broken objects.
//
// An input is a .MIF text, optionally followed by a line "%%MID%%" and the
// .MID text. It is read twice:
// - by the parser in tolerant reading, resynchronising after every object
//   that fails: each run must start past the one before, so the loop ends;
// - by MIFReader with tolerant reading and skipping on, stepping every object
//   and row and asking every accessor, then again after a Rewind, which must
//   meet the same objects and skip the same ones.
// Odd-sized inputs use a small window, so tokens and column lines cross it;
// sizes divisible by 3 read decimal commas.
#include "mifdriver/feature.h"
#include "mifdriver/mifdriver.h"
#include "parser/parser.h"
#include "runtime/zev.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void fail(const char* why) {
    std::fprintf(stderr, "fuzz_tolerant: %s\n", why);
    std::abort();
}

// Paths of the pair, in a folder of this process.
struct pair_files {
    std::string mif, mid;
    pair_files() {
        char dir[] = "/tmp/fuzz_tolerant.XXXXXX";
        if (mkdtemp(dir) == nullptr) fail("no temporary folder");
        mif = std::string(dir) + "/in.mif";
        mid = std::string(dir) + "/in.mid";
    }
};

bool write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

void parse(const uint8_t* data, size_t size, int comma) {
    FILE* f = std::tmpfile();
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::rewind(f);
    mif_src_t* src = mif_open_stream(f, "fuzz.mif");
    src->tolerant = 1;
    mif_hdr_t* hdr = mif_read_header(src);
    if (hdr != nullptr) {
        src->decimal_comma = comma;
        long last_start = -1;
        // Every run, whole or resynchronised, moves on: at most one per byte.
        for (size_t n = 0;; n++) {
            if (n > size + 1) fail("the object loop does not end");
            mif_obj_t* obj = mif_next_object(src);
            if (obj != nullptr) {
                mif_free_object(obj);
                continue;
            }
            if (mif_src_error(src).code == 0) break;
            if (mif_src_error_message(src, nullptr, nullptr) == nullptr)
                fail("an error without words");
            if (src->obj_start <= last_start) fail("a broken object was read twice");
            last_start = src->obj_start;
            mif_lex_resync(src, mif_object_keywords(1));
        }
        mif_free_header(hdr);
    } else if (mif_src_error_message(src, nullptr, nullptr) == nullptr) {
        fail("a header error without words");
    }
    mif_close(src);
}

struct pass {
    long objects = 0;
    long long skipped = 0;
    std::string keys;
};

pass read_through(MIFReader& reader, size_t size) {
    pass p;
    TFgnFmtErr err = FgnErrNone;
    for (size_t n = 0; reader.Done(err) == FgnFalse; n++) {
        if (n > size + 1) fail("the reader does not end");
        if (const CFgnEntity* e = reader.GetCurrent(err)) {
            p.objects++;
            p.keys += e->GetKey(err);
            p.keys += ' ';
            mifdriver::Geometry g;
            mifdriver::Style s;
            if (reader.GetCurrentCollection(g, s) && g.members().size() != s.members.size())
                fail("a Collection whose members and styles differ");
        }
        reader.Step();
    }
    p.skipped = reader.GetSkippedCount();
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pair_files files;
    try {
        mif_lex_init();
        mif_lex_set_window_half(size % 2 ? 16 + (int)(size % 61) : MIF_WINDOW_HALF);
        const int comma = size % 3 == 0;
        static const char marker[] = "\n%%MID%%\n";
        const uint8_t* mid =
            static_cast<const uint8_t*>(memmem(data, size, marker, sizeof marker - 1));
        const size_t mif_size = mid != nullptr ? static_cast<size_t>(mid - data) : size;
        parse(data, mif_size, comma);

        if (!write_file(files.mif, data, mif_size)) return 0;
        const bool has_mid = mid != nullptr;
        if (has_mid) {
            mid += sizeof marker - 1;
            if (!write_file(files.mid, mid, size - static_cast<size_t>(mid - data))) return 0;
        }
        MIFReader reader(files.mif.c_str(), has_mid ? files.mid.c_str() : nullptr, "");
        reader.SetTolerant(true);
        reader.SetSkipFailures(true);
        reader.SetDecimalComma(comma);
        if (reader.LoadData() == FgnErrNone || reader.GetBytesRead() > 0) {
            for (int i = 0; i < reader.GetColumnCount(); i++) {
                long long big;
                mifdriver::DateTime at;
                mifdriver::ColumnType type;
                reader.GetLargeIntAsRead(i, big);
                reader.GetTimeAsRead(i, at);
                reader.GetColumnType(i, type);
            }
            MIFCoordSysAsRead cs;
            reader.GetCoordSysAsRead(cs);
            pass first = read_through(reader, size);
            TFgnFmtErr err = FgnErrNone;
            if (CFgnTbl* table = reader.GetCurrentTable(err)) {
                std::string key;
                for (size_t n = 0; table->DoneRow(err) == FgnFalse && n <= size; n++) {
                    reader.GetRowKey(table->GetCurrentRow(err), key);
                    table->StepRow();
                }
            }
            if (reader.Rewind() == FgnErrNone) {
                pass second = read_through(reader, size);
                if (second.keys != first.keys || second.skipped != first.skipped)
                    fail("a rewind read other objects");
            }
            MIFReadMessage m;
            for (int i = 0; reader.GetWarning(i, m); i++)
                if (m.text == nullptr) fail("a warning without words");
            for (int i = 0; reader.GetSkipped(i, m); i++)
                if (m.text == nullptr || *m.text == 0) fail("a skipped object without a reason");
        }
        reader.UnloadData();
    } catch (const zev_stop&) {
        zev_recover();
    }
    return 0;
}

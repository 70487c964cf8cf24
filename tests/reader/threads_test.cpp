// Readers and writers on several threads at once: every thread works on
// pairs of its own, and each result must equal what the same work gives on
// one thread alone, object for object and byte for byte. Also measures how
// two readers of the same large pair at once compare with one alone (printed
// only: timing depends on the machine).
#include "corpus.h"
#include "mifdriver/mif_reader.h"
#include "mifdriver/mif_writer.h"
#include "model/arcs.h"
#include "model/polylines.h"
#include "model/regions.h"
#include "model/simple_entities.h"
#include "runtime/zev.h"
#include "runtime_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// True in thread- or address-sanitized builds, where the generated files, the big pair and the
// number of rounds are shrunk to keep the run time bearable.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The paths of one .MIF and its .MID; ReadAll passes a null .MID to the reader when mid is empty.
struct Pair {
    std::string mif;
    std::string mid; // empty: none
};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A deterministic pair of about `bytes` bytes of .MIF shaped like map layers:
// regions, polylines (some with two sections), points, lines and texts, each
// with style clauses, and a .MID row per object.
Pair Generate(const fs::path& dir, const std::string& name, uint64_t seed, long bytes) {
    // A 64-bit multiply-add step per call; next returns the top 31 bits of the state. The same
    // seed therefore always gives the same bytes, which lets the runs alone and on threads compare
    // pairs that were generated only once.
    uint64_t state = seed;
    auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    };
    // Inclusive at both ends: range(0, 99) takes 100 values.
    auto range = [&next](int lo, int hi) { return lo + static_cast<int>(next() % (hi - lo + 1)); };
    // next() stays below 2^31, so next() / 2^32 is below 0.5 and the result lies in [0, 1).
    auto unit = [&next]() { return next() / 4294967296.0 * 2.0; };
    Pair p{(dir / (name + ".mif")).string(), (dir / (name + ".mid")).string()};
    FILE* mif = std::fopen(p.mif.c_str(), "wb");
    FILE* mid = std::fopen(p.mid.c_str(), "wb");
    std::fprintf(mif, "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
                      "CoordSys Earth Projection 1, 104\n"
                      "Columns 4\n  ID Integer\n  Name Char(24)\n  Value Float\n  Kind Char(10)\n"
                      "Data\n\n");
    auto points = [&](int n, double cx, double cy) {
        for (int k = 0; k < n; k++)
            std::fprintf(mif, "%.7f %.7f\n", cx + unit() * 0.01, cy + unit() * 0.01);
    };
    // Objects are appended until the .MIF reaches the target size, so the last one may overshoot
    // it. Each pass writes one object and one .MID row, keeping the two counts equal.
    for (long id = 1; std::ftell(mif) < bytes; id++) {
        double cx = 100.0 + unit() * 40.0, cy = -40.0 + unit() * 30.0;
        // The split runs 0–44 region, 45–79 polyline, 80–89 point, 90–95 line and 96–99 text, so
        // about 45% of the objects are regions.
        int kind = range(0, 99);
        const char* what = "label";
        if (kind < 45) {
            what = "region";
            // About one region in ten gets a second polygon.
            int parts = range(1, 10) == 1 ? 2 : 1;
            std::fprintf(mif, "Region  %d\n", parts);
            for (int part = 0; part < parts; part++) {
                int n = range(4, 200);
                std::fprintf(mif, "  %d\n", n);
                points(n, cx, cy);
            }
            std::fprintf(mif, "    Pen (1,2,0)\n    Brush (2,%d,16777215)\n    Center %.7f %.7f\n",
                         range(0, 16777215), cx, cy);
        } else if (kind < 80) {
            what = "road";
            int n = range(2, 120);
            // About one polyline in eight is written as two sections with the same point count.
            if (range(1, 8) == 1) {
                std::fprintf(mif, "Pline Multiple 2\n  %d\n", n);
                points(n, cx, cy);
                std::fprintf(mif, "  %d\n", n);
                points(n, cx, cy);
            } else {
                std::fprintf(mif, "Pline %d\n", n);
                points(n, cx, cy);
            }
            std::fprintf(mif, "    Pen (%d,2,%d)\n", range(1, 4), range(0, 16777215));
        } else if (kind < 90) {
            what = "site";
            std::fprintf(mif, "Point %.7f %.7f\n    Symbol (35,%d,12)\n", cx, cy,
                         range(0, 16777215));
        } else if (kind < 96) {
            what = "link";
            std::fprintf(mif, "Line %.7f %.7f %.7f %.7f\n    Pen (1,2,0)\n", cx, cy, cx + 0.01,
                         cy + 0.01);
        } else {
            std::fprintf(mif,
                         "Text\n    \"Label %ld\"\n    %.7f %.7f %.7f %.7f\n"
                         "    Font (\"Arial\",0,0,0)\n    Angle 15.5\n",
                         id, cx, cy, cx + 0.02, cy + 0.005);
        }
        // The row repeats the id and names the kind; texts keep the initial "label".
        std::fprintf(mid, "%ld,\"%s %ld\",%.3f,\"%s\"\n", id, what, id, unit() * 1000.0, what);
    }
    std::fclose(mif);
    std::fclose(mid);
    return p;
}

// Print is called only when the cast succeeds, so an entity whose class does not match its
// reported type prints nothing.
template <class Concrete>
void PrintAs(const CFgnEntity* entity, std::ostream& os) {
    if (const auto* concrete = dynamic_cast<const Concrete*>(entity)) concrete->Print(os);
}

// The entity's MIF text as the writer would print it.
std::string PrintEntity(CFgnEntity* entity) {
    // A classic locale and a fixed precision make the text independent of any locale set globally
    // or on another thread.
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(15);
    TFgnFmtErr err = FgnErrNone;
    switch (entity->GetType(err)) {
    case FgnEntityPnt:
        PrintAs<MIFPnt>(entity, os);
        break;
    case FgnEntityLine:
        PrintAs<MIFLine>(entity, os);
        break;
    case FgnEntityPline:
        PrintAs<MIFPline>(entity, os);
        break;
    case FgnEntityPly:
        PrintAs<MIFPly>(entity, os);
        break;
    case FgnEntityText:
        PrintAs<MIFText>(entity, os);
        break;
    case FgnEntityMText:
        PrintAs<MIFMText>(entity, os);
        break;
    case FgnEntityArc:
        PrintAs<MIFArc>(entity, os);
        break;
    case FgnEntityUnknown:
        PrintAs<MIFUnknown>(entity, os);
        break;
    case FgnEntityCPline:
        if (const auto* c = dynamic_cast<const MIFCPline*>(entity)) c->Print(os, 5.0);
        break;
    case FgnEntityCPly:
        if (const auto* c = dynamic_cast<const MIFCPly*>(entity)) c->Print(os, 5.0);
        break;
    // Any type not listed above still leaves a trace: its number.
    default:
        os << "type " << entity->GetType(err);
        break;
    }
    return os.str();
}

// A letter per data class keeps equal numbers of different classes apart, for example "i7" and
// "d7". A class not listed gives "?".
std::string ValueText(const CFgnTblData* v) {
    TFgnFmtErr err = FgnErrNone;
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(17);
    if (auto* i2 = dynamic_cast<const CFgnTblDataInt2*>(v))
        os << "s" << i2->GetData(err);
    else if (auto* i4 = dynamic_cast<const CFgnTblDataInt4*>(v))
        os << "i" << i4->GetData(err);
    else if (auto* f = dynamic_cast<const CFgnTblDataFloat*>(v))
        os << "f" << f->GetData(err);
    else if (auto* d = dynamic_cast<const CFgnTblDataDbl*>(v))
        os << "d" << d->GetData(err);
    else if (auto* c = dynamic_cast<const CFgnTblDataChar*>(v))
        os << "c" << c->GetData(err);
    else if (auto* t = dynamic_cast<const CFgnTblDataDte*>(v))
        os << "t" << t->GetData(err);
    else if (auto* l = dynamic_cast<const CFgnTblDataLgcl*>(v))
        os << "l" << l->GetData(err);
    else
        os << "?";
    return os.str();
}

// Everything a reader hands out for the pair: one block per object, its
// extents, one line per row of the table, and the error triple.
std::string ReadAll(const Pair& p, const std::string& noIni) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    // noIni names a file that the fixture never creates, so no settings file changes how any run
    // reads.
    MIFReader reader(p.mif.c_str(), p.mid.empty() ? nullptr : p.mid.c_str(), noIni.c_str());
    TFgnFmtErr err = reader.LoadData();
    out << "load " << err << "\n";
    if (err == FgnErrNone) {
        while (reader.Done(err) == FgnFalse) {
            // PrintEntity takes a non-const entity because GetType is called on it.
            if (auto* entity = const_cast<CFgnEntity*>(reader.GetCurrent(err))) {
                const char* key = entity->GetKey(err);
                out << "key " << (key ? key : "(null)") << "\n" << PrintEntity(entity);
            }
            // A failed step is recorded and the walk goes on until the reader reports done.
            if (reader.Step() != FgnErrNone) out << "step failed\n";
        }
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        // The status of GetExtents is printed with the values, which stay zero when it has none to
        // give.
        out << "extents " << reader.GetExtents(x1, x2, y1, y2) << " " << x1 << " " << x2 << " "
            << y1 << " " << y2 << "\n";
        if (CFgnTbl* table = reader.GetCurrentTable(err)) {
            for (; table->DoneRow(err) == FgnFalse; table->StepRow()) {
                if (const auto* row = table->GetCurrentRow(err))
                    for (const CFgnTblData* v : *row) out << ValueText(v) << "|";
                out << "\n";
            }
        }
    }
    reader.UnloadData();
    // The error triple is taken after unloading, as a host would see it then.
    int kind = 0, offset = 0, line = 0;
    reader.GetError(kind, offset, line);
    out << "error " << kind << " " << offset << " " << line << "\n";
    return out.str();
}

// Writes a pair from host values derived from seed; its .MIF and .MID bytes.
std::string WriteGenerated(const fs::path& dir, int seed, const std::string& noIni) {
    // The names depend only on the seed, and each thread passes its own folder, so two writers
    // never share a file.
    const std::string mif = (dir / ("w" + std::to_string(seed) + ".mif")).string();
    const std::string mid = (dir / ("w" + std::to_string(seed) + ".mid")).string();
    {
        MIFWriter writer(mif.c_str(), mid.c_str(), noIni.c_str());
        TFgnFmtErr err = FgnErrNone;
        if (writer.LoadData() != FgnErrNone) return "load failed";
        CFgnTbl* table = writer.AddTable("t", FgnTrue, err);
        if (table == nullptr) return "no table";
        table->AddClmnChar("NAME", FgnFalse, FgnFalse, 20);
        table->AddClmnInt4("N", FgnFalse, FgnFalse);
        table->AddClmnDbl("V", FgnFalse, FgnFalse, 14, 4);
        table->AddClmnDte("D", FgnFalse, FgnFalse);
        table->AddClmnLgcl("OK", FgnFalse, FgnFalse);
        table->AddClmnChar("MAPKEY", FgnTrue, FgnFalse, 12);
        // The three styles are deleted here only after the writer has saved and unloaded.
        const CFgnStyleLine* pen = writer.AddLineStyle("solid", 0x00FF00 + seed, 2, err);
        const CFgnStylePly* fill = writer.AddPlyStyle("solid", "solid", 1, 2, 3, 1, err);
        const CFgnStyleText* font = writer.AddTextStyle("Arial", 12, 0, 0xFFFFFF, FgnTrue, FgnFalse,
                                                        FgnFalse, FgnJustLeft, 10, 1, err);
        // Sixty objects cycle through five kinds by i % 5, each followed by one row. The key is
        // seed * 1000 + i, so seed 25 and i 3 give "25003".
        for (int i = 0; i < 60; i++) {
            const std::string key = std::to_string(seed * 1000 + i);
            const double x = seed + i * 0.125, y = seed * 2 - i * 0.25;
            switch (i % 5) {
            case 0:
                writer.AddPnt(key.c_str(), nullptr, x, y, nullptr);
                break;
            case 1:
                writer.AddLine(key.c_str(), nullptr, x, x + 1, y, y + 1, pen);
                break;
            case 2:
                if (CFgnPline* pl = writer.AddPline(key.c_str(), nullptr, FgnFalse, pen, err))
                    for (int k = 0; k < 5 + i; k++) pl->AddPt(x + k, y - k * 0.5);
                break;
            case 3:
                if (CFgnPly* ply = writer.AddPly(key.c_str(), nullptr, x, y, 0, fill, err))
                    for (int k = 0; k < 4 + i % 7; k++) ply->AddPt(x + k % 2, y + k / 2);
                break;
            default:
                writer.AddText(key.c_str(), nullptr, ("text " + key).c_str(), x, y, font);
                break;
            }
            table->AddRow();
            table->SetCharField("NAME", ("name " + key).c_str());
            table->SetInt4Field("N", seed * i);
            table->SetDblField("V", seed + i / 8.0);
            // Dates alternate between two spellings, so both are written.
            table->SetDteField("D", i % 2 ? "20170824" : "12/31/1999");
            table->SetLgclField("OK", i % 3 ? 'T' : 'F');
            table->SetCharField("MAPKEY", key.c_str());
            table->UpdateRow();
        }
        err = writer.SaveData();
        writer.UnloadData();
        delete pen;
        delete fill;
        delete font;
        if (err != FgnErrNone) return "save " + std::to_string(err);
    }
    // Both files' bytes with a separator, so a difference in either the .MIF or the .MID fails the
    // comparison.
    return FileBytes(mif) + "\n--\n" + FileBytes(mid);
}

// Equal results, or where they first differ (the results are long).
::testing::AssertionResult SameResult(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
    const size_t from = at > 80 ? at - 80 : 0;
    return ::testing::AssertionFailure()
           << "sizes " << got.size() << " and " << want.size() << ", first difference at " << at
           << "\n got: ..." << got.substr(from, 160) << "\nwant: ..." << want.substr(from, 160);
}

// Each test gets a fresh temporary folder, removed afterwards with errors ignored.
class Threads : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mifthreads.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        noIni_ = (dir_ / "none.ini").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path dir_;
    std::string noIni_;
};

TEST_F(Threads, ReadersAndWritersMatchOneThreadAlone) {
    // The pairs to read: the example, every corpus pair, and generated ones.
    std::vector<Pair> pairs = {{std::string(MIFDRIVER_SOURCE_DIR) + "/examples/example.mif",
                                std::string(MIFDRIVER_SOURCE_DIR) + "/examples/example.mid"}};
    // Passing ec makes an unreadable corpus folder end the listing instead of throwing.
    std::error_code ec;
    if (corpus::Present()) {
        std::vector<Pair> corpus;
        for (const auto& entry : fs::directory_iterator(corpus::Dir(), ec)) {
            if (entry.path().extension() != ".mif") continue;
            fs::path mid = entry.path();
            mid.replace_extension(".mid");
            corpus.push_back({entry.path().string(), fs::exists(mid) ? mid.string() : ""});
        }
        // Directory order is unspecified; sorting gives each corpus pair a fixed job number.
        std::sort(corpus.begin(), corpus.end(),
                  [](const Pair& a, const Pair& b) { return a.mif < b.mif; });
        pairs.insert(pairs.end(), corpus.begin(), corpus.end());
    }
    const long generatedBytes = kSanitized ? 60000 : 400000;
    for (int i = 0; i < 4; i++)
        pairs.push_back(Generate(dir_, "g" + std::to_string(i), 1000 + i, generatedBytes));

    // Jobs: every read, and one write per seed; each alone first.
    const int kWrites = 8;
    // Jobs below pairs.size() are reads; the rest are writes, whose job number is also their seed.
    const int jobs = static_cast<int>(pairs.size()) + kWrites;
    auto run = [&](int job, const fs::path& dir) {
        if (job < static_cast<int>(pairs.size())) return ReadAll(pairs[job], noIni_);
        return WriteGenerated(dir, job, noIni_);
    };
    std::vector<std::string> alone(jobs);
    fs::create_directory(dir_ / "alone");
    // The reference results come from the main thread before any other thread starts.
    for (int job = 0; job < jobs; job++) alone[job] = run(job, dir_ / "alone");
    // The example's first object must carry key 1, so an empty or failed read cannot pass as a
    // match.
    EXPECT_NE(alone[0].find("key 1\n"), std::string::npos) << alone[0];

    // Each thread runs every job, starting at its own offset, so different
    // threads work on different pairs at the same time; writers use folders
    // of their own.
    const int kThreads = 4;
    const int kRounds = kSanitized ? 1 : 3;
    std::vector<std::vector<std::string>> got(kThreads, std::vector<std::string>(jobs));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        // Reads share the same pair files; writes go to a folder per thread.
        fs::path dir = dir_ / ("t" + std::to_string(t));
        fs::create_directory(dir);
        // t and dir are captured by value; got[t] is written only by thread t, so the threads
        // share no result slot.
        threads.emplace_back([&, t, dir] {
            for (int round = 0; round < kRounds; round++)
                for (int k = 0; k < jobs; k++) {
                    // Thread t starts at job t * jobs / kThreads: with 16 jobs, thread 2 begins at
                    // job 8 and wraps around.
                    int job = (k + t * jobs / kThreads) % jobs;
                    std::string result = run(job, dir);
                    // The first round stores the result, and later rounds append only a result
                    // that differs. A stable result thus stays equal to the reference, while any
                    // change makes the string longer and fails the comparison.
                    if (round == 0 || result != got[t][job]) got[t][job] += result;
                }
        });
    }
    // Every thread is joined before the results are compared.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; t++)
        for (int job = 0; job < jobs; job++) {
            SCOPED_TRACE("thread " + std::to_string(t) + ", job " + std::to_string(job) +
                         (job < static_cast<int>(pairs.size()) ? " " + pairs[job].mif : " write"));
            EXPECT_TRUE(SameResult(got[t][job], alone[job]));
        }
}

TEST_F(Threads, TwoReadersAtOnceRunSideBySide) {
    const long bytes = kSanitized ? 500000 : 5000000;
    const Pair big = Generate(dir_, "big", 20261212, bytes);
    // As a host reads: every entity built, every row of the table read.
    auto count = [&] {
        MIFReader reader(big.mif.c_str(), big.mid.c_str(), noIni_.c_str());
        long n = reader.LoadData() == FgnErrNone ? 0 : -1000000;
        TFgnFmtErr err = FgnErrNone;
        for (; reader.Done(err) == FgnFalse; reader.Step())
            if (const CFgnEntity* entity = reader.GetCurrent(err))
                n += entity->GetKey(err) != nullptr;
        if (CFgnTbl* table = reader.GetCurrentTable(err))
            for (; table->DoneRow(err) == FgnFalse; table->StepRow())
                if (const auto* row = table->GetCurrentRow(err))
                    n += static_cast<long>(row->size());
        return n;
    };
    auto seconds = [](auto&& body) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    // CPU time of the whole process, summed over all its threads.
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec + t.tv_nsec / 1e9;
    };
    // The first run gives the expected count and warms the file cache for the timed runs.
    const long expected = count();
    EXPECT_GT(expected, 1000);
    // Wall times, and the processor time each read took: a machine busy with
    // other work stretches the first, contention between the readers the second.
    double alone = 1e30, both = 1e30, aloneCpu = 1e30, bothCpu = 1e30;
    for (int i = 0; i < 5; i++) {
        long first = 0, second = 0;
        double cpu0 = cpu();
        alone = std::min(alone, seconds([&] { first = count(); }));
        aloneCpu = std::min(aloneCpu, cpu() - cpu0);
        EXPECT_EQ(first, expected);
        cpu0 = cpu();
        both = std::min(both, seconds([&] {
                            std::thread other([&] { second = count(); });
                            first = count();
                            other.join();
                        }));
        // Two readers ran, so the process CPU time is halved to give the time per read.
        bothCpu = std::min(bothCpu, (cpu() - cpu0) / 2);
        EXPECT_EQ(first, expected);
        EXPECT_EQ(second, expected);
    }
    // Only printed, never asserted. The size uses the generator's target for the .MIF, which it
    // may slightly exceed, plus the actual .MID size.
    std::printf("two readers of the same %.1f MB pair at once: %.3f s, one alone: %.3f s, "
                "ratio %.2f (%u cores); processor time per read %.3f s at once, %.3f s alone%s\n",
                (bytes + static_cast<double>(fs::file_size(big.mid))) / 1e6, both, alone,
                both / alone, std::thread::hardware_concurrency(), bothCpu, aloneCpu,
                kSanitized ? " (sanitized build: not a measure)" : "");
}

// Counts how often count_cleanup has run.
int g_cleanups_run = 0;

int count_cleanup(int) {
    ++g_cleanups_run;
    return 1;
}

// A stop unwinds only the thread that hit it: the other thread keeps its
// messages and its clean-ups, and its stop number is its own.
TEST(ThreadsRuntime, StopsAndMessagesStayOnTheirThread) {
    // Collects the runtime's printed output for the checks below.
    output_capture out;
    g_cleanups_run = 0;
    F_Message(ZEV_FACILITY, ZEV_MSG_LOOP_START, "", "kept on the first thread");
    // The clean-up is registered on the main thread only.
    F_OnDone("first thread only", count_cleanup);
    int stop = 0;
    int seen = -1, left = -1;
    std::thread other([&] {
        // 0 shows that the new thread does not see the main thread's message.
        seen = F_MessageCount();
        F_Message(ZEV_FACILITY, ZEV_MSG_LOOP_STEP, "", "dropped by this thread's stop");
        try {
            // The stop arrives as a zev_stop exception carrying its message number; zev_recover is
            // called before the thread goes on.
            F_Fatal(ZEV_FACILITY, ZEV_MSG_FATAL_TROUBLE, "TEST STOP");
        } catch (const zev_stop& s) {
            stop = s.number;
            zev_recover();
        }
        left = F_MessageCount();
    });
    other.join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(stop, ZEV_MSG_FATAL_TROUBLE);
    EXPECT_EQ(left, 0);
    // The other thread's stop ran none of the main thread's clean-ups, and the main thread still
    // holds its own message.
    EXPECT_EQ(g_cleanups_run, 0);
    EXPECT_EQ(F_MessageCount(), 1);
    // The stop printed the other thread's pending message but not the main thread's.
    EXPECT_NE(out.text().find("dropped by this thread's stop"), std::string::npos);
    EXPECT_EQ(out.text().find("kept on the first thread"), std::string::npos);

    // This thread's own end of job still has both.
    F_Done(0);
    // F_Done runs the main thread's clean-up and prints its message, leaving none pending.
    EXPECT_EQ(g_cleanups_run, 1);
    EXPECT_NE(out.text().find("kept on the first thread"), std::string::npos);
    EXPECT_EQ(F_MessageCount(), 0);
}

} // namespace

// Packing an SQLite R-tree (see rtree_pack.h). The node layout is SQLite's:
// a node is a blob of the table's node size holding a big-endian 16-bit depth
// of the tree (read in the root only), a 16-bit count of cells, then each
// cell: a 64-bit id and four 32-bit floats, all big-endian. Boxes are rounded
// outwards to floats, as the R-tree does itself.
#include "rtree_pack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace formats::gpkg {

namespace {

float Down(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) > v) f = std::nextafter(f, -HUGE_VALF);
    return f;
}

float Up(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) < v) f = std::nextafter(f, HUGE_VALF);
    return f;
}

void Put16(std::string& s, size_t at, unsigned v) {
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

void Put64(std::string& s, size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>((v >> (56 - 8 * i)) & 0xFF);
}

void PutFloat(std::string& s, size_t at, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

std::uint32_t Hilbert(std::uint32_t x, std::uint32_t y) {
    std::uint32_t d = 0;
    for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
        std::uint32_t rx = (x & s) > 0, ry = (y & s) > 0;
        d += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - (x & (s - 1)) + (x & ~(s - 1));
                y = s - 1 - (y & (s - 1)) + (y & ~(s - 1));
            }
            std::swap(x, y);
        }
    }
    return d;
}

} // namespace

std::uint32_t HilbertKey(const mifdriver::Box& box, const mifdriver::Box& extent) {
    auto cell = [](double v, double lo, double hi) {
        double t = hi > lo ? (v - lo) / (hi - lo) : 0;
        if (!(t >= 0)) t = 0;
        if (t > 1) t = 1;
        return static_cast<std::uint32_t>(t * 65535);
    };
    return Hilbert(cell((box.xmin + box.xmax) / 2, extent.xmin, extent.xmax),
                   cell((box.ymin + box.ymax) / 2, extent.ymin, extent.ymax));
}

bool RtreePacker::Begin(sqlite3* db, const std::string& rtree, std::string& error) {
    m_Db = db;
    m_Rtree = rtree;
    Statement size(db, "SELECT length(data) FROM " + Quote(rtree + "_node") + " WHERE nodeno = 1");
    if (!size || size.Step() != SQLITE_ROW) {
        error = sqlite3_errmsg(db);
        return false;
    }
    m_NodeSize = static_cast<size_t>(sqlite3_column_int(size.get(), 0));
    m_Capacity = (m_NodeSize - 4) / 24;
    if (m_Capacity < 2) {
        error = "an R-tree node of " + std::to_string(m_NodeSize) + " bytes";
        return false;
    }
    if (m_Node.Prepare(db, "INSERT OR REPLACE INTO " + Quote(rtree + "_node") +
                               " (nodeno, data) VALUES (?, ?)") != SQLITE_OK ||
        !Exec(db,
              "DROP TABLE IF EXISTS temp.mifkit_rowid; CREATE TEMP TABLE mifkit_rowid (id, "
              "nodeno)",
              error) ||
        m_Rowid.Prepare(db, "INSERT INTO temp.mifkit_rowid VALUES (?, ?)") != SQLITE_OK ||
        m_Parent.Prepare(db, "INSERT INTO " + Quote(rtree + "_parent") +
                                 " (nodeno, parentnode) VALUES (?, ?)") != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    m_Levels.assign(1, {});
    m_Written.assign(1, 0);
    return true;
}

bool RtreePacker::Add(std::int64_t id, const mifdriver::Box& b, std::string& error) {
    return Push(0, Entry{id, {Down(b.xmin), Up(b.xmax), Down(b.ymin), Up(b.ymax)}}, error);
}

bool RtreePacker::Push(size_t level, const Entry& e, std::string& error) {
    if (m_Levels.size() <= level) {
        m_Levels.resize(level + 1);
        m_Written.resize(level + 1, 0);
    }
    m_Levels[level].push_back(e);
    if (m_Levels[level].size() < m_Capacity) return true;
    // A full node: written, and its box goes up a level.
    return WriteNode(level, m_NextNode++, error);
}

bool RtreePacker::WriteNode(size_t level, std::int64_t nodeno, std::string& error) {
    std::vector<Entry>& cells = m_Levels[level];
    m_Blob.assign(m_NodeSize, '\0');
    const bool root = nodeno == 1;
    Put16(m_Blob, 0, root ? static_cast<unsigned>(level) : 0);
    Put16(m_Blob, 2, static_cast<unsigned>(cells.size()));
    Entry up{nodeno, {HUGE_VALF, -HUGE_VALF, HUGE_VALF, -HUGE_VALF}};
    size_t at = 4;
    for (const Entry& c : cells) {
        Put64(m_Blob, at, static_cast<std::uint64_t>(c.id));
        for (int k = 0; k < 4; ++k) PutFloat(m_Blob, at + 8 + 4 * k, c.box[k]);
        at += 24;
        up.box[0] = std::min(up.box[0], c.box[0]);
        up.box[1] = std::max(up.box[1], c.box[1]);
        up.box[2] = std::min(up.box[2], c.box[2]);
        up.box[3] = std::max(up.box[3], c.box[3]);
        Statement& map = level == 0 ? m_Rowid : m_Parent;
        map.Int(1, c.id);
        map.Int(2, nodeno);
        if (map.Step() != SQLITE_DONE) {
            error = sqlite3_errmsg(m_Db);
            return false;
        }
        map.Reset();
    }
    sqlite3_bind_int64(m_Node.get(), 1, nodeno);
    sqlite3_bind_blob(m_Node.get(), 2, m_Blob.data(), static_cast<int>(m_Blob.size()),
                      SQLITE_STATIC);
    if (m_Node.Step() != SQLITE_DONE) {
        error = sqlite3_errmsg(m_Db);
        return false;
    }
    m_Node.Reset();
    cells.clear();
    ++m_Written[level];
    return root || Push(level + 1, up, error);
}

bool RtreePacker::Finish(std::string& error) {
    // From the leaves up: the last, partial node of each level, until a level
    // holds no more than the root's cells and nothing above it was written.
    for (size_t level = 0; level < m_Levels.size(); ++level) {
        const bool top = level + 1 == m_Levels.size() && m_Written[level] == 0;
        if (top) {
            if (!WriteNode(level, 1, error)) return false; // the root (empty for no boxes)
            break;
        }
        if (!m_Levels[level].empty() && !WriteNode(level, m_NextNode++, error)) return false;
    }
    // Rows to their leaves, in the order of the rows: appended to the end of
    // the table each time, where the order of the boxes would insert all over it.
    m_Rowid = Statement();
    const std::string rowid = Quote(m_Rtree + "_rowid");
    if (!Exec(m_Db,
              "INSERT INTO " + rowid +
                  " (rowid, nodeno) SELECT id, nodeno FROM temp.mifkit_rowid ORDER BY id; "
                  "DROP TABLE temp.mifkit_rowid",
              error))
        return false;
    return true;
}

} // namespace formats::gpkg

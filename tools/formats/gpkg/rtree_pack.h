// Fills a new SQLite R-tree by packing: boxes given in a spatial order (a
// Hilbert curve's) fill its leaves in turn, and each level of nodes above is
// built from the one below, written straight into the R-tree's own tables.
// Inserting row by row costs some fifteen microseconds a box, for its
// R*-tree splits and reinsertions; packing costs one row write a box and
// gives full nodes, so searches read fewer of them too. SQLite's
// rtreecheck() accepts the result, and later inserts and deletes through the
// virtual table keep working on it as on any other.
#ifndef MIFKIT_FORMATS_GPKG_RTREE_PACK_H
#define MIFKIT_FORMATS_GPKG_RTREE_PACK_H

#include "gpkg_sql.h"

#include <mifdriver/feature.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace formats::gpkg {

// The distance along a Hilbert curve of order 16 of the centre of box within extent.
std::uint32_t HilbertKey(const mifdriver::Box& box, const mifdriver::Box& extent);

class RtreePacker {
  public:
    // rtree: the name of a 2-D R-tree virtual table just created, still empty.
    bool Begin(sqlite3* db, const std::string& rtree, std::string& error);
    bool Add(std::int64_t id, const mifdriver::Box& box, std::string& error);
    bool Finish(std::string& error);

  private:
    struct Entry {
        std::int64_t id;          // a row's id in a leaf, a child node's number above
        std::array<float, 4> box; // minx, maxx, miny, maxy
    };
    bool Push(size_t level, const Entry& e, std::string& error);
    bool WriteNode(size_t level, std::int64_t nodeno, std::string& error);

    sqlite3* m_Db = nullptr;
    std::string m_Rtree;
    Statement m_Node, m_Rowid, m_Parent;
    size_t m_NodeSize = 0, m_Capacity = 0;
    std::int64_t m_NextNode = 2; // node 1 is the root
    std::vector<std::vector<Entry>> m_Levels;
    std::vector<long long> m_Written; // nodes written at each level
    std::string m_Blob;
};

} // namespace formats::gpkg

#endif

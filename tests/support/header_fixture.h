// Test support: a header record built by hand, with its columns and, when
// asked, an Index list.
#ifndef MIFDRIVER_TESTS_HEADER_FIXTURE_H
#define MIFDRIVER_TESTS_HEADER_FIXTURE_H

#include "parser/records.h"

#include <string>
#include <vector>

struct ColSpec {
    const char* name;
    int type;
    int width;
    int decimals;
};

class Header {
  public:
    // Named "roads", without an Index clause.
    explicit Header(const std::vector<ColSpec>& cols) : Header(cols, {}, false) {}
    // With an Index clause listing index (none when hasIndex is false).
    Header(const std::vector<ColSpec>& cols, const std::vector<int>& index, bool hasIndex = true)
        : m_name("roads"), m_index(index) {
        for (const ColSpec& c : cols) m_names.push_back(c.name);
        for (size_t i = 0; i < cols.size(); ++i)
            m_cols.push_back({&m_names[i][0], cols[i].type, cols[i].width, cols[i].decimals});
        for (mif_col_t& c : m_cols) m_ptrs.push_back(&c);
        m_ptrs.push_back(nullptr);
        m_list.count = static_cast<int>(m_index.size());
        m_list.values = m_index.data();
        m_hdr.name = &m_name[0];
        m_hdr.ncols = static_cast<int>(cols.size());
        m_hdr.cols = m_ptrs.data();
        m_hdr.index = hasIndex ? &m_list : nullptr;
    }
    Header(const Header&) = delete;
    Header& operator=(const Header&) = delete;
    mif_hdr_t* get() { return &m_hdr; }
    int ncols() const { return m_hdr.ncols; }

  private:
    std::string m_name;
    std::vector<std::string> m_names;
    std::vector<mif_col_t> m_cols;
    std::vector<mif_col_t*> m_ptrs;
    std::vector<int> m_index;
    mif_intlist_t m_list{};
    mif_hdr_t m_hdr{};
};

#endif

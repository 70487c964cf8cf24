// Layers and features: names are found as the format compares them.
#include "mifdriver/feature.h"

#include "common/text.h"

namespace mifdriver {

// Returns the index of the first column whose name equals name ignoring ASCII case, or -1 when
// none does; names of different length are skipped without comparing characters.
int Schema::find(std::string_view name) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string& c = columns[i].name;
        if (c.size() != name.size()) continue;
        size_t k = 0;
        while (k < c.size() && ascii_lower(c[k]) == ascii_lower(name[k])) ++k;
        if (k == c.size()) return static_cast<int>(i);
    }
    return -1;
}

const Value& Feature::value(std::string_view name) const {
    // One shared empty Value stands for a missing schema or an unknown column, so callers always
    // get a reference and never a null.
    static const Value null{};
    if (!m_Schema) return null;
    int i = m_Schema->find(name);
    return i < 0 ? null : value(static_cast<size_t>(i));
}

const Value& Feature::value(size_t column) const {
    static const Value null{};
    // An index past the stored values, such as a column beyond those the feature holds, yields the
    // empty Value.
    return column < m_Values.size() ? m_Values[column] : null;
}

} // namespace mifdriver

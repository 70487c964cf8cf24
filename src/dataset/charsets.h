// Internal header: the one table of MIF Charset names and their code pages.
#ifndef MIFDRIVER_DATASET_CHARSETS_H
#define MIFDRIVER_DATASET_CHARSETS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace mifdriver::charsets {

// The table's index of a Charset name (1-based; 0 for an unknown or empty name).
std::uint16_t Index(std::string_view charset);
// The name at index as the table spells it; "" for 0 or out of range.
std::string_view Name(std::uint16_t index);
// The iconv code page at index; null for 0, for "Neutral" and out of range.
const char* CodePage(std::uint16_t index);
// text in the Charset at index as UTF-8 (see mifdriver::to_utf8).
std::string ToUtf8(std::string_view text, std::uint16_t index);

} // namespace mifdriver::charsets

#endif

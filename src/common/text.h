// Internal header: small text helpers every layer uses, written once.
//
// Text copies are new[] arrays the caller deletes with delete[]. Case folding
// is ASCII only, whatever the locale: names and keys compare the same on
// every host.
#ifndef MIFDRIVER_COMMON_TEXT_H
#define MIFDRIVER_COMMON_TEXT_H

#include <algorithm>
#include <cstring>
#include <ios>
#include <new>
#include <string>

namespace mifdriver {

// A new[] copy of text; null stays null. May throw std::bad_alloc.
inline char* text_copy(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// The same without throwing: null also when memory runs out.
inline char* text_copy_nothrow(const char* text) noexcept {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

inline char ascii_lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte by byte, ASCII letters without regard to case; null counts as "".
// < 0, 0 or > 0 as the bytes (unsigned) compare.
inline int ascii_compare_nocase(const char* a, const char* b) noexcept {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (;; ++a, ++b) {
        auto ca = static_cast<unsigned char>(ascii_lower(*a));
        auto cb = static_cast<unsigned char>(ascii_lower(*b));
        if (ca != cb || ca == 0) return ca < cb ? -1 : (ca > cb ? 1 : 0);
    }
}

// Restores a stream's format flags when the scope ends.
class stream_flags_restorer {
  public:
    explicit stream_flags_restorer(std::ios_base& s) : m_stream(s), m_flags(s.flags()) {}
    ~stream_flags_restorer() { m_stream.flags(m_flags); }
    stream_flags_restorer(const stream_flags_restorer&) = delete;
    stream_flags_restorer& operator=(const stream_flags_restorer&) = delete;

  private:
    std::ios_base& m_stream;
    std::ios_base::fmtflags m_flags;
};

// A stored date, eight digits "YYYYMMDD", in the .MID form "MM/DD/YYYY"
// (each part cut short where a shorter text ends). May throw std::bad_alloc.
inline std::string mid_date(const char* yyyymmdd) {
    if (yyyymmdd == nullptr) return std::string();
    size_t len = std::strlen(yyyymmdd);
    auto part = [&](size_t off, size_t n) {
        return off >= len ? std::string() : std::string(yyyymmdd + off, std::min(n, len - off));
    };
    return part(4, 2) + "/" + part(6, 2) + "/" + part(0, 4);
}

} // namespace mifdriver

#endif

// Internal header: OwnedText, a NUL-terminated text an object owns.
//
// One pointer, null or a new[] array, freed with its owner. Copies copy the
// text, so a class whose only resources are OwnedText members keeps the
// compiler's copy, assignment and destructor. Null and "" stay apart: an
// entity's missing layer is not its empty one.
#ifndef MIFDRIVER_COMMON_OWNED_TEXT_H
#define MIFDRIVER_COMMON_OWNED_TEXT_H

#include "common/text.h"

#include <utility>

namespace mifdriver {

class OwnedText {
  public:
    // Null.
    OwnedText() noexcept = default;
    // A copy of text; null stays null. May throw std::bad_alloc.
    explicit OwnedText(const char* text) : m_text(text_copy(text)) {}
    // May throw std::bad_alloc.
    OwnedText(const OwnedText& other) : m_text(text_copy(other.m_text)) {}
    OwnedText(OwnedText&& other) noexcept : m_text(other.release()) {}
    // Copies before it frees: on std::bad_alloc the text is unchanged.
    OwnedText& operator=(const OwnedText& other) {
        assign(other.m_text);
        return *this;
    }
    OwnedText& operator=(OwnedText&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~OwnedText() { delete[] m_text; }

    // Replaces the text with a copy of text (null: none). May throw
    // std::bad_alloc; the text is unchanged then.
    void assign(const char* text) { reset(text_copy(text)); }
    // The same without throwing: false, the text unchanged, when memory runs out.
    bool assign_nothrow(const char* text) noexcept {
        char* copy = text_copy_nothrow(text);
        if (copy == nullptr && text != nullptr) return false;
        reset(copy);
        return true;
    }
    // Takes ownership of owned (a new[] array, or null) and frees the text held.
    void reset(char* owned = nullptr) noexcept { delete[] std::exchange(m_text, owned); }
    // Gives up ownership: the caller delete[]s the result.
    char* release() noexcept { return std::exchange(m_text, nullptr); }
    void swap(OwnedText& other) noexcept { std::swap(m_text, other.m_text); }

    // The text, or null; valid until the text changes or goes.
    const char* get() const noexcept { return m_text; }
    // Writable, for a buffer filled in place.
    char* data() noexcept { return m_text; }

  private:
    char* m_text = nullptr;
};

} // namespace mifdriver

#endif

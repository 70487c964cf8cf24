// What a style's pattern or symbol number is called.
#ifndef MIFKIT_FEATURES_PATTERNS_H
#define MIFKIT_FEATURES_PATTERNS_H

#include <functional>
#include <string>

namespace features {

// The numbered things a style names: pen patterns, brush patterns, symbols.
enum class Pattern { Line, Fill, Symbol };

// The name of number: a settings file may map numbers to names; without one
// (null), a number's name is its decimal text.
using PatternNames = std::function<std::string(Pattern kind, int number)>;

// names(kind, number), or the number's decimal text when names is null.
inline std::string PatternName(const PatternNames& names, Pattern kind, int number) {
    return names ? names(kind, number) : std::to_string(number);
}

} // namespace features

#endif

// Numbers, colours and texts as mifkit prints them, whatever the locale.
#ifndef MIFKIT_FEATURES_TEXT_FORMAT_H
#define MIFKIT_FEATURES_TEXT_FORMAT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace features {

// The shortest text that reads back as the same double, in plain notation
// for everyday magnitudes: "0.1", "-3", "500000", "1e+300", "inf", "nan".
std::string FormatDouble(double value);
// The same for a float.
std::string FormatFloat(float value);
// The double that FormatFloat's text stands for (0.1f gives 0.1).
double FloatAsShortestDouble(float value);
// A colour 0xRRGGBB as "#rrggbb".
std::string FormatRgb(std::uint32_t rgb);
// A text on one line: each line break with the blanks around it becomes one blank.
std::string OneLine(const std::string& text);
// Appends text quoted, with backslash escapes for the quote, the backslash,
// line feed, carriage return and tab, and for the other control characters
// JSON's (\b, \f, \u00XX; the text must be UTF-8) or the dump's (\xXX, also
// for DEL); other bytes as they are.
enum class Escapes { Json, Dump };
void AppendQuoted(std::string& out, std::string_view text, Escapes escapes);
// A JSON string, quoted and escaped.
inline void AppendJsonString(std::string& out, std::string_view text) {
    AppendQuoted(out, text, Escapes::Json);
}
// The dump's quoted text.
std::string Quote(const std::string& text);

// Appends the shortest text that reads back as the same double (std::to_chars's
// choice, without an exponent for everyday magnitudes), or "null" for
// infinity and not-a-number (JSON has no words for them).
void AppendNumber(std::string& out, double value);
void AppendInteger(std::string& out, long long value);

// ASCII lower case.
std::string Lower(std::string text);

} // namespace features

#endif

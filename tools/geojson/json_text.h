// JSON string text, shared by convert's writers and the GeoJSON reader (which
// keeps nested property values as compact JSON text).
#ifndef MIFKIT_GEOJSON_JSON_TEXT_H
#define MIFKIT_GEOJSON_JSON_TEXT_H

#include <string>
#include <string_view>

namespace geojson {

// Appends text as a JSON string, quoted and escaped (the text must be UTF-8).
void AppendJsonString(std::string& out, std::string_view text);

} // namespace geojson

#endif

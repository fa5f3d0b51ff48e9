// Private to text/: charset labels as web pages write them, mapped the way browsers map
// them (the WHATWG Encoding Standard's label table) to the converter that decodes them.
// "GB2312" on a page means code page 936, "iso-8859-1" means windows-1252.
//
//   ConverterNameForLabel(" GB2312 ") == "windows-936"
#pragma once

#include <string_view>

namespace lirato::icu {

// ICU's converter name for a label (ASCII white space around it ignored, any letter
// case); empty when the table has no such label.
[[nodiscard]] std::string_view ConverterNameForLabel(std::string_view label);

}  // namespace lirato::icu

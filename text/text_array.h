// TextArray: an ordered list of Text elements. The system's routines speak of
// elements 1..count; in C++ element i is array[i - 1].
#pragma once

#include <cstdint>
#include <vector>

#include "text/text.h"

namespace lirato {

using TextArray = std::vector<Text>;

// Appends a copy of text as the new last element.
inline void TextArrayAppend(TextArray& array, const Text& text) { array.push_back(text); }
// Number of elements.
[[nodiscard]] inline int32_t TextArrayCount(const TextArray& array) { return static_cast<int32_t>(array.size()); }

}  // namespace lirato

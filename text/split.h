// Splitting GBK text at a separator, character-aware and case-sensitive.
//
//   TextSplit("a,,b", ",") == {"a", "", "b"};  TextSplit("a,", ",") == {"a"}
#pragma once

#include <string_view>

#include "text/text_array.h"

namespace lirato {

// Empty text: no elements. Empty separator: the whole text as one element. Empty pieces
// between separators and a leading empty piece stay; a trailing separator adds no piece.
[[nodiscard]] TextArray TextSplit(std::string_view text, std::string_view separator);

}  // namespace lirato

// Distinct pieces of a text, in first-seen order: split at a separator or cut into
// characters, repeats dropped, joined again with the separator. Comparisons are exact.
//
//   RemoveDuplicateTexts("x=1; y=2; x=1", "; ", true) == "x=1; y=2"
//   RemoveDuplicateTexts("abca", "", false) == "abc"
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"
#include "text/text_array.h"

namespace lirato {

// The pieces of text (split at separator, or its characters when splitAtSeparator is
// false) without repeats, each followed by separator, less the final separator. Empty
// text gives empty.
[[nodiscard]] Text RemoveDuplicateTexts(std::string_view text, std::string_view separator, bool splitAtSeparator);

// Replaces *items by the characters of text: a byte of 0x81 or above takes the next byte
// with it, as does CR before LF; a final byte always stands alone. Returns the count.
int32_t SplitIntoCharacters(std::string_view text, TextArray* items);

// 1-based index of the first item equal to value, or -1 (also for an empty array).
[[nodiscard]] int32_t FindInTextArray(const TextArray& items, std::string_view value);

}  // namespace lirato

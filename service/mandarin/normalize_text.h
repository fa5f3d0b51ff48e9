// First stage of the Mandarin front-end: the text made safe and uniform for the stages
// after it.
//
//   NormalizeText(U"价格：１００元") == U"价格:100元"
#pragma once

#include <string>
#include <string_view>

namespace lirato::service::mandarin {

// What stands in for a character that has no reading: a short pause.
inline constexpr char32_t kPauseMark = U'、';

// Folds the full-width forms U+FF01..U+FF5E to ASCII and U+3000 to a space; drops C0 and
// C1 control characters (and DEL) except tab, CR and LF; replaces each run of characters
// with no reading (emoji, symbols outside the few that are read, private use, unassigned,
// other scripts, and U+FFFD, which stands for malformed bytes once decoded) by one
// kPauseMark. Everything else is kept as it is.
[[nodiscard]] std::u32string NormalizeText(std::u32string_view text);

// True for the code points the front-end can read or use as punctuation: ASCII, Latin-1,
// general punctuation, currency signs (€, ₩), letter-like symbols, CJK punctuation and
// ideographs, full-width forms.
[[nodiscard]] bool HasReadingOrIsPunctuation(char32_t point);

// False when text holds nothing but white space (the Unicode spaces, zero-width ones
// included), control characters and characters with no reading (emoji): a text with nothing
// to read. Punctuation counts as something: a text of "。" alone is a pause.
[[nodiscard]] bool HasSomethingToRead(std::u32string_view text);

// True for CJK unified ideographs (the basic block, extensions A to G) and compatibility ideographs.
[[nodiscard]] bool IsIdeograph(char32_t point);

}  // namespace lirato::service::mandarin

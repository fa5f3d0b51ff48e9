/*
 * Folds case in GBK text by stepping one character at a time, so only one-byte characters change.
 * Half-width folding finds A1 or A3 lead bytes at character starts and copies the runs between
 * replaced pairs.
 */
#include "text/case_fold.h"

#include <string>

#include "text/gbk_scan.h"

namespace lirato {
namespace {

template <typename Fold>
Text FoldSingleByteCharacters(std::string_view text, Fold fold) {
  // Case folding keeps the length, so the copy is rewritten in place at single-byte offsets.
  std::string folded(text);
  gbk::ForEachCharacter(text, 0, [&](std::size_t at, std::size_t width) {
    if (width == 1) folded[at] = static_cast<char>(fold(gbk::ByteAt(text, at)));
  });
  return Text(std::move(folded));
}

}  // namespace

Text TextToUpper(std::string_view text) { return FoldSingleByteCharacters(text, gbk::ToAsciiUpper); }

Text TextToLower(std::string_view text) { return FoldSingleByteCharacters(text, gbk::ToAsciiLower); }

Text TextToHalfWidth(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  // Every foldable character leads with A1 or A3.
  gbk::CharacterSeeker candidates(text, 0, text.size(), 0xA1, 0xA3);
  std::size_t copied = 0;
  // Next(at + 2) resumes after the two-byte character, whether or not it was folded.
  for (std::size_t at = candidates.Next(0); at != gbk::kNotFound; at = candidates.Next(at + 2)) {
    if (at + 1 == text.size()) break;  // a lead byte without its trail
    const int half = gbk::HalfWidthOf(gbk::ByteAt(text, at), gbk::ByteAt(text, at + 1));
    // A character with no half-width form stays, because copied is not advanced past it.
    if (half < 0) continue;
    // For "x" then A3 C1, this appends "x" and 0xC1 minus 0x80, which is 'A', and then copied
    // becomes 3.
    folded.append(text, copied, at - copied).push_back(static_cast<char>(half));
    copied = at + 2;
  }
  folded.append(text, copied);
  return Text(std::move(folded));
}

}  // namespace lirato

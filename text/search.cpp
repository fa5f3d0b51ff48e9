/*
 * Each search builds a gbk::MatchFinder over the searched bytes and asks it for match offsets,
 * which gbk::PositionOfOffset turns into the returned position. TextLeftOf and TextBetween are
 * built from TextFind and the byte cutters of slice.h. TextBetween first runs TextReplace over its
 * own markers.
 */
#include "text/search.h"

#include <algorithm>
#include <string>

#include "text/gbk_scan.h"
#include "text/slice.h"

namespace lirato {
namespace {

// "#引号" in GBK: callers write it in markers where a double quote would be awkward.
constexpr std::string_view kQuoteWord = "#\xD2\xFD\xBA\xC5";

}  // namespace

int32_t TextFind(std::string_view text, std::string_view sought, int32_t start, bool ignoreCase) {
  const std::size_t offset = gbk::OffsetOfStart(start);
  // The range check comes before the empty-sought check, so an empty sought text past the end of
  // the text gives -1, not 1.
  if (offset >= text.size()) return -1;
  if (sought.empty()) return 1;
  gbk::MatchFinder finder(text, sought, offset, ignoreCase);
  const std::size_t at = finder.Next(offset);
  return at == gbk::kNotFound ? -1 : gbk::PositionOfOffset(at);
}

int32_t TextFindLast(std::string_view text, std::string_view sought, std::optional<int32_t> start,
                     bool ignoreCase) {
  std::size_t window = text.size();
  if (start) {
    if (*start <= 1) return -1;
    // Here *start is at least 2, so the cast never wraps; start 5 keeps the first 4 bytes, so a
    // match must lie within bytes 1..4.
    window = std::min(window, static_cast<std::size_t>(*start) - 1);
  }
  if (window == 0) return -1;
  if (sought.empty()) return 1;
  // Character starts depend only on the bytes before them, so the window can stand alone.
  const std::string_view range = text.substr(0, window);
  gbk::MatchFinder finder(range, sought, 0, ignoreCase);
  std::size_t last = gbk::kNotFound;
  // Each step resumes one character after the last start, so overlapping matches are seen and the
  // last starting one wins.
  for (std::size_t at = finder.Next(0); at != gbk::kNotFound; at = finder.Next(gbk::NextCharacter(range, at))) {
    last = at;
  }
  return last == gbk::kNotFound ? -1 : gbk::PositionOfOffset(last);
}

Text TextReplace(std::string_view text, std::string_view sought, std::string_view replacement, bool ignoreCase) {
  // Text(text) still drops any bytes from a zero byte on.
  if (text.empty() || sought.empty()) return Text(text);
  gbk::MatchFinder finder(text, sought, 0, ignoreCase);
  std::string result;
  // A longer replacement usually grows the text a little; room for a quarter more saves
  // copying a long text when the result outgrows it.
  result.reserve(replacement.size() > sought.size() ? text.size() + text.size() / 4 : text.size());
  std::size_t copied = 0;
  // Searches run over the original text only, resuming at copied, so inserted replacements are
  // never searched and matches cannot overlap.
  for (std::size_t at = finder.Next(0); at != gbk::kNotFound; at = finder.Next(copied)) {
    result.append(text, copied, at - copied).append(replacement);
    copied = finder.RestartAfterMatch(at);
  }
  result.append(text, copied);
  return Text(std::move(result));
}

bool TextStartsWith(std::string_view text, std::string_view prefix, bool ignoreCase) {
  // The length check comes first, so MatchesAt is asked only about a prefix that fits within text.
  return prefix.size() <= text.size() && (prefix.empty() || gbk::MatchesAt(text, 0, prefix, ignoreCase));
}

Text TextLeftOf(std::string_view text, std::string_view marker, int32_t start, bool ignoreCase) {
  const int32_t at = TextFind(text, marker, start, ignoreCase);
  if (at == -1) return {};
  // TextLeftOf("key=value", "=") finds 4 and keeps 3 bytes, "key"; a marker at position 1 gives
  // empty, the same as no marker.
  return TextLeft(text, at - 1);
}

Text TextBetween(std::string_view text, std::string_view leftMarker, std::string_view rightMarker, int32_t start,
                 bool ignoreCase) {
  const Text left = TextReplace(leftMarker, kQuoteWord, "\"");
  const Text right = TextReplace(rightMarker, kQuoteWord, "\"");
  const int32_t leftAt = TextFind(text, left, start, ignoreCase);
  if (leftAt == -1) return {};
  const int32_t innerStart = leftAt + left.length();
  // The right marker is sought only after the whole left marker, so the two never overlap.
  const int32_t rightAt = TextFind(text, right, innerStart, ignoreCase);
  if (rightAt == -1) return {};
  // TextBetween("[ab]", "[", "]") gives innerStart 2 and rightAt 4, so 2 bytes "ab"; adjacent
  // markers give n 0 and so empty.
  return TextMid(text, innerStart, rightAt - innerStart);
}

}  // namespace lirato

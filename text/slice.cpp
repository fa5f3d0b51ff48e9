/*
 * Byte-level operations on Text: length, joining, three-way comparison, ASCII case-folded equality
 * and cutting by byte counts. Only TextEqualsIgnoreCase walks characters through
 * gbk::ForEachCharacter; the cutters count raw bytes.
 */
#include "text/slice.h"

#include <algorithm>
#include <cstring>

#include "text/gbk_scan.h"

namespace lirato {

int32_t TextLength(std::string_view text) { return static_cast<int32_t>(text.size()); }

Text TextConcat(std::initializer_list<std::string_view> parts) {
  std::size_t total = 0;
  // Summing first lets one reservation hold every part, so appends never reallocate.
  for (std::string_view part : parts) total += part.size();
  std::string joined;
  joined.reserve(total);
  for (std::string_view part : parts) joined.append(part);
  return Text(std::move(joined));
}

int TextCompare(std::string_view a, std::string_view b) {
  // string_view compares as unsigned char through char_traits<char>.
  const int order = a.compare(b);
  // std::string_view::compare only promises a sign, so it is reduced to exactly -1, 0 or 1.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool TextEqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Equal sizes also keep every offset taken from a in range for b.
  if (a.size() != b.size()) return false;
  bool equal = true;
  gbk::ForEachCharacter(a, 0, [&](std::size_t at, std::size_t width) {
    if (!equal) return;
    // Only single-byte characters that are not lead bytes are folded; a lone lead byte and
    // two-byte characters compare exactly.
    if (width == 1 && !gbk::IsLeadByte(gbk::ByteAt(a, at))) {
      equal = gbk::ToAsciiLower(gbk::ByteAt(a, at)) == gbk::ToAsciiLower(gbk::ByteAt(b, at));
    } else {
      equal = a.compare(at, width, b, at, width) == 0;
    }
  });
  return equal;
}

Text TextLeft(std::string_view text, int32_t n) {
  if (n <= 0) return {};
  return Text(text.substr(0, static_cast<std::size_t>(n)));
}

Text TextRight(std::string_view text, int32_t n) {
  if (n <= 0) return {};
  // Clamping count keeps the start offset from wrapping: TextRight("abc", 5) takes all 3 bytes.
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(n));
  return Text(text.substr(text.size() - count));
}

Text TextMid(std::string_view text, int32_t start, int32_t n) {
  // substr clamps n, so TextMid("abc", 3, 5) gives "c".
  if (start < 1 || static_cast<std::size_t>(start) > text.size() || n <= 0) return {};
  return Text(text.substr(gbk::OffsetOfStart(start), static_cast<std::size_t>(n)));
}

}  // namespace lirato

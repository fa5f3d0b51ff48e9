// Plain, slow versions of the character-aware text routines, written step by step from
// their rules, for the fuzz targets to compare the fast ones with. A lead byte (0x80 and
// above) and the byte after it are one character; a lead byte with no byte after it ends
// a scan. Offsets here are 0-based; results that the routines give as positions are 1-based.
//
//   std::vector<std::string> pieces = ref::Split("a,,b", ",");   // "a", "", "b"
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lirato::fuzz::ref {

[[nodiscard]] inline bool IsLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }
[[nodiscard]] inline unsigned char Fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : b;
}

// The offset after the character at `at`; past the end for a lead byte without its trail.
[[nodiscard]] inline std::size_t Step(std::string_view text, std::size_t at) { return at + (IsLead(text[at]) ? 2 : 1); }

// Whether stepping from `from` lands exactly on `offset`.
[[nodiscard]] inline bool IsCharacterStart(std::string_view text, std::size_t from, std::size_t offset) {
  std::size_t at = from;
  while (at < offset) at = Step(text, at);
  return at == offset;
}

// Whether stepping from `from` meets a lead byte that is the last byte of the text.
[[nodiscard]] inline bool EndsInLoneLead(std::string_view text, std::size_t from = 0) {
  std::size_t at = from;
  while (at < text.size()) at = Step(text, at);
  return at > text.size();
}

// At a character start. Ignoring case folds only letters that are characters of their
// own: the two bytes of a two-byte character must match exactly.
[[nodiscard]] inline bool MatchesAt(std::string_view text, std::size_t at, std::string_view sought, bool ignoreCase) {
  if (at + sought.size() > text.size()) return false;
  bool trail = false;
  for (std::size_t i = 0; i < sought.size(); ++i) {
    const bool fold = ignoreCase && !trail && !IsLead(text[at + i]);
    const bool same = fold ? Fold(text[at + i]) == Fold(sought[i]) : text[at + i] == sought[i];
    if (!same) return false;
    trail = !trail && IsLead(text[at + i]);
  }
  return true;
}

[[nodiscard]] inline int32_t Find(std::string_view text, std::string_view sought, int32_t start = 1,
                                  bool ignoreCase = false) {
  const std::size_t offset = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (offset >= text.size()) return -1;
  if (sought.empty()) return 1;
  for (std::size_t at = offset; at + sought.size() <= text.size(); at = Step(text, at)) {
    if (MatchesAt(text, at, sought, ignoreCase)) return static_cast<int32_t>(at + 1);
  }
  return -1;
}

[[nodiscard]] inline int32_t FindLast(std::string_view text, std::string_view sought,
                                      std::optional<int32_t> start = std::nullopt, bool ignoreCase = false) {
  std::size_t window = text.size();
  if (start) {
    const int64_t w = static_cast<int64_t>(*start) - 1;
    window = w <= 0 ? 0 : (static_cast<std::size_t>(w) > text.size() ? text.size() : static_cast<std::size_t>(w));
  }
  if (window == 0) return -1;
  if (sought.empty()) return 1;
  int32_t last = -1;
  for (std::size_t at = 0; at + sought.size() <= window; at = Step(text, at)) {
    if (MatchesAt(text, at, sought, ignoreCase)) last = static_cast<int32_t>(at + 1);
  }
  return last;
}

[[nodiscard]] inline std::string Replace(std::string_view text, std::string_view sought, std::string_view replacement,
                                         bool ignoreCase = false) {
  if (text.empty() || sought.empty()) return std::string(text);
  std::string out;
  std::size_t at = 0;
  while (at + sought.size() <= text.size()) {
    if (MatchesAt(text, at, sought, ignoreCase)) {
      out += replacement;
      at += sought.size();
    } else {
      out += text.substr(at, Step(text, at) - at);
      at = Step(text, at);
    }
  }
  if (at < text.size()) out += text.substr(at);
  return out;
}

[[nodiscard]] inline std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) return {std::string(text)};
  std::size_t segment = 0;
  std::size_t at = 0;
  while (at + separator.size() <= text.size()) {
    if (MatchesAt(text, at, separator, false)) {
      pieces.emplace_back(text.substr(segment, at - segment));
      at += separator.size();
      segment = at;
    } else {
      at = Step(text, at);
    }
  }
  if (segment < text.size()) pieces.emplace_back(text.substr(segment));
  return pieces;
}

// Width of the space character at a character start: 1, 2 (A1 A1) or 0 for none.
[[nodiscard]] inline std::size_t SpaceWidth(std::string_view text, std::size_t at) {
  if (text[at] == ' ') return 1;
  if (static_cast<unsigned char>(text[at]) == 0xA1 && at + 1 < text.size() &&
      static_cast<unsigned char>(text[at + 1]) == 0xA1) {
    return 2;
  }
  return 0;
}

// Meaningful only for texts that do not end in a lone lead byte.
[[nodiscard]] inline std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && SpaceWidth(text, begin) != 0) begin += SpaceWidth(text, begin);
  std::size_t runStart = std::string_view::npos;
  for (std::size_t at = begin; at < text.size(); at = Step(text, at)) {
    if (SpaceWidth(text, at) != 0) {
      if (runStart == std::string_view::npos) runStart = at;
    } else {
      runStart = std::string_view::npos;
    }
  }
  const std::size_t end = runStart == std::string_view::npos ? text.size() : runStart;
  return std::string(text.substr(begin, end - begin));
}

[[nodiscard]] inline std::string RemoveSpaces(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); at = Step(text, at)) {
    if (SpaceWidth(text, at) == 0) out += text.substr(at, Step(text, at) - at);
  }
  return out;
}

[[nodiscard]] inline std::string FoldCase(std::string_view text, bool upper) {
  std::string out(text);
  for (std::size_t at = 0; at < text.size(); at = Step(text, at)) {
    if (IsLead(text[at])) continue;
    const auto b = static_cast<unsigned char>(text[at]);
    if (upper && b >= 'a' && b <= 'z') out[at] = static_cast<char>(b - 32);
    if (!upper && b >= 'A' && b <= 'Z') out[at] = static_cast<char>(b + 32);
  }
  return out;
}

// Meaningful only for texts that do not end in a lone lead byte.
[[nodiscard]] inline std::string HalfWidth(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); at = Step(text, at)) {
    if (!IsLead(text[at]) || at + 1 >= text.size()) {
      out += text.substr(at, 1);
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto trail = static_cast<unsigned char>(text[at + 1]);
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      out += static_cast<char>(trail - 0x80);
    } else if (lead == 0xA1 && trail == 0xA1) {
      out += ' ';
    } else if (lead == 0xA1 && trail == 0xAB) {
      out += '~';
    } else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) {
      out += '*';
    } else {
      out += text.substr(at, 2);
    }
  }
  return out;
}

[[nodiscard]] inline int32_t ToInt(std::string_view text) {
  const std::string half = HalfWidth(text);
  std::size_t at = 0;
  while (at < half.size() && (half[at] == ' ' || (half[at] >= 0x09 && half[at] <= 0x0D))) ++at;
  bool negative = false;
  if (at < half.size() && (half[at] == '+' || half[at] == '-')) negative = half[at++] == '-';
  uint32_t value = 0;
  while (at < half.size() && half[at] >= '0' && half[at] <= '9') value = value * 10u + static_cast<uint32_t>(half[at++] - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

[[nodiscard]] inline std::string Left(std::string_view text, int64_t n) {
  if (n <= 0) return {};
  return std::string(text.substr(0, static_cast<std::size_t>(n)));
}
[[nodiscard]] inline std::string Right(std::string_view text, int64_t n) {
  if (n <= 0) return {};
  const auto count = static_cast<std::size_t>(n) < text.size() ? static_cast<std::size_t>(n) : text.size();
  return std::string(text.substr(text.size() - count));
}
[[nodiscard]] inline std::string Mid(std::string_view text, int64_t start, int64_t n) {
  if (start < 1 || static_cast<std::size_t>(start) > text.size() || n <= 0) return {};
  return std::string(text.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n)));
}

[[nodiscard]] inline std::string LeftOf(std::string_view text, std::string_view marker, int32_t start = 1,
                                        bool ignoreCase = false) {
  const int32_t at = Find(text, marker, start < 1 ? 1 : start, ignoreCase);
  return at == -1 ? std::string() : Left(text, at - 1);
}

// Equal after folding ASCII letters, stepping through a: two-byte characters whole.
[[nodiscard]] inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); at = Step(a, at)) {
    const std::size_t width = Step(a, at) > a.size() ? 1 : Step(a, at) - at;
    if (width == 1 && !IsLead(a[at])) {
      if (Fold(a[at]) != Fold(b[at])) return false;
    } else if (a.substr(at, width) != b.substr(at, width)) {
      return false;
    }
  }
  return true;
}

inline constexpr std::string_view kQuoteWord = "#\xD2\xFD\xBA\xC5";  // "#引号" in GBK

[[nodiscard]] inline std::string Between(std::string_view text, std::string_view leftMarker,
                                         std::string_view rightMarker, int32_t start = 1, bool ignoreCase = false) {
  const std::string left = Replace(leftMarker, kQuoteWord, "\"");
  const std::string right = Replace(rightMarker, kQuoteWord, "\"");
  const int32_t leftAt = Find(text, left, start, ignoreCase);
  if (leftAt == -1) return {};
  const int64_t inner = static_cast<int64_t>(leftAt) + static_cast<int64_t>(left.size());
  const int32_t rightAt = Find(text, right, static_cast<int32_t>(inner), ignoreCase);
  if (rightAt == -1) return {};
  return Mid(text, inner, rightAt - inner);
}

// Everything after the last marker that ends before start.
[[nodiscard]] inline std::string RightOfLast(std::string_view text, std::string_view marker,
                                             std::optional<int32_t> start = std::nullopt, bool ignoreCase = false) {
  const int32_t at = FindLast(text, marker, start, ignoreCase);
  if (at == -1) return {};
  return Right(text, static_cast<int64_t>(text.size()) - static_cast<int64_t>(marker.size()) - at + 1);
}

}  // namespace lirato::fuzz::ref

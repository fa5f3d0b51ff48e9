// Slow, literal versions of the character-aware text routines (one candidate at a time,
// one byte at a time) and a generator of awkward GBK texts, to check the fast scanners of
// text/ against.
//
//   EXPECT_EQ(TextFind(t, s), reference::Find(t, s, 1, false));
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace lirato::reference {

inline unsigned char At(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

inline unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// At a character start: ignoring case folds only letters that are characters of their
// own, so a lead byte and the trail byte after it must match exactly.
inline bool Matches(std::string_view text, std::size_t at, std::string_view sought, bool ignoreCase) {
  bool trail = false;
  for (std::size_t i = 0; i < sought.size(); ++i) {
    const unsigned char a = At(text, at + i);
    const unsigned char b = At(sought, i);
    const bool fold = ignoreCase && !trail && a < 0x80;
    if (fold ? Fold(a) != Fold(b) : a != b) return false;
    trail = !trail && a >= 0x80;
  }
  return true;
}

// The offset after the character at `at`, or nothing when a lead byte ends the text.
inline std::optional<std::size_t> Step(std::string_view text, std::size_t at) {
  if (At(text, at) < 0x80) return at + 1;
  if (at + 1 >= text.size()) return std::nullopt;
  return at + 2;
}

inline int32_t Find(std::string_view text, std::string_view sought, int64_t start, bool ignoreCase) {
  const int64_t offset = start - 1 < 0 ? 0 : start - 1;
  if (offset >= static_cast<int64_t>(text.size())) return -1;
  if (sought.empty()) return 1;
  std::optional<std::size_t> at = static_cast<std::size_t>(offset);
  while (at && *at + sought.size() <= text.size()) {
    if (Matches(text, *at, sought, ignoreCase)) return static_cast<int32_t>(*at + 1);
    at = Step(text, *at);
  }
  return -1;
}

inline int32_t FindLast(std::string_view text, std::string_view sought, std::optional<int64_t> start,
                        bool ignoreCase) {
  int64_t window = static_cast<int64_t>(text.size());
  if (start) {
    window = *start - 1;
    if (window <= 0) window = 0;
    if (window > static_cast<int64_t>(text.size())) window = static_cast<int64_t>(text.size());
  }
  if (sought.empty()) return window > 0 ? 1 : -1;
  int32_t last = -1;
  std::optional<std::size_t> at = 0;
  while (at && static_cast<int64_t>(*at + sought.size()) <= window) {
    if (Matches(text, *at, sought, ignoreCase)) last = static_cast<int32_t>(*at + 1);
    at = Step(text, *at);
  }
  return last;
}

inline std::string Replace(std::string_view text, std::string_view sought, std::string_view replacement,
                           bool ignoreCase) {
  if (text.empty() || sought.empty()) return std::string(text);
  std::string result;
  std::size_t at = 0;
  while (at + sought.size() <= text.size()) {
    if (Matches(text, at, sought, ignoreCase)) {
      result.append(replacement);
      at += sought.size();
      continue;
    }
    const std::optional<std::size_t> next = Step(text, at);
    if (!next) break;  // the lone lead byte is kept with the rest below
    result.append(text.substr(at, *next - at));
    at = *next;
  }
  result.append(text.substr(at));
  return result;
}

inline std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) return {std::string(text)};
  std::size_t pieceStart = 0;
  std::optional<std::size_t> at = 0;
  while (at && *at + separator.size() <= text.size()) {
    if (Matches(text, *at, separator, false)) {
      pieces.emplace_back(text.substr(pieceStart, *at - pieceStart));
      pieceStart = *at + separator.size();
      at = pieceStart;
      continue;
    }
    at = Step(text, *at);
  }
  if (pieceStart < text.size()) pieces.emplace_back(text.substr(pieceStart));
  return pieces;
}

inline bool IsSpaceAt(std::string_view text, std::size_t at) {
  return At(text, at) == 0x20 || (At(text, at) == 0xA1 && at + 1 < text.size() && At(text, at + 1) == 0xA1);
}

inline std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsSpaceAt(text, begin)) begin += At(text, begin) == 0x20 ? 1 : 2;
  std::size_t end = begin;  // just after the last character that is not a space
  for (std::optional<std::size_t> at = begin; at && *at < text.size();) {
    const std::optional<std::size_t> next = Step(text, *at);
    if (!IsSpaceAt(text, *at)) end = next.value_or(text.size());
    at = next;
  }
  return std::string(text.substr(begin, end - begin));
}

inline std::string RemoveSpaces(std::string_view text) {
  std::string kept;
  for (std::optional<std::size_t> at = 0; at && *at < text.size();) {
    const std::optional<std::size_t> next = Step(text, *at);
    if (!IsSpaceAt(text, *at)) kept.append(text.substr(*at, next.value_or(text.size()) - *at));
    at = next;
  }
  return kept;
}

// Texts from a small alphabet that is dense in traps: lead bytes whose trail is an ASCII
// letter or another lead byte, ideographic spaces split across characters, lone lead bytes.
class AwkwardTexts {
 public:
  explicit AwkwardTexts(uint32_t seed) : random_(seed) {}

  std::string Next(std::size_t maxLength) {
    static constexpr unsigned char kAlphabet[] = {'a', 'A', 'b', ',', ' ', '\t', 0x81, 0xA1, 0xA3, 0xB0, 0xC1, 0xE1};
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
    std::string text(length(random_), ' ');
    for (char& c : text) c = static_cast<char>(kAlphabet[pick(random_)]);
    return text;
  }

  // Usually a piece of text (so that it occurs, often straddling characters), else fresh bytes.
  std::string SoughtIn(std::string_view text, std::size_t maxLength) {
    std::uniform_int_distribution<int> coin(0, 3);
    if (text.empty() || coin(random_) == 0) return Next(maxLength);
    std::uniform_int_distribution<std::size_t> from(0, text.size() - 1);
    std::uniform_int_distribution<std::size_t> length(1, maxLength);
    const std::size_t start = from(random_);
    return std::string(text.substr(start, length(random_)));
  }

  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::mt19937 random_;
};

}  // namespace lirato::reference

// Character stepping shared by the character-aware text routines; private to text/.
// A byte of 0x80 or above leads a two-byte character whatever its trail byte is, so an
// ASCII letter can be the second half of a Chinese character. A lead byte that is the
// last byte of a text is a character of its own that ends the scan.
//
//   MatchFinder finder(text, "\xA1\xA3", 0, false);   // finds "。" only at character starts
//   for (auto at = finder.Next(0); at != kNotFound; at = finder.Next(finder.RestartAfterMatch(at))) ...
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lirato::gbk {

inline constexpr std::size_t kNotFound = std::string_view::npos;
inline constexpr unsigned char kIdeographicSpaceByte = 0xA1;  // both bytes of A1 A1

[[nodiscard]] constexpr bool IsLeadByte(unsigned char c) { return c >= 0x80; }
[[nodiscard]] constexpr bool IsAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
[[nodiscard]] constexpr bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
[[nodiscard]] constexpr unsigned char ToAsciiLower(unsigned char c) {
  return IsAsciiUpper(c) ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
[[nodiscard]] constexpr unsigned char ToAsciiUpper(unsigned char c) {
  return IsAsciiLower(c) ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}
// The white space that number parsing skips: 0x09..0x0D and the ASCII space.
[[nodiscard]] constexpr bool IsNumberWhiteSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The ASCII byte a two-byte full-width form folds to, or -1 when the character has none.
[[nodiscard]] constexpr int HalfWidthOf(unsigned char lead, unsigned char trail) {
  if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) return trail - 0x80;
  if (lead != 0xA1) return -1;
  switch (trail) {
    case 0xA1: return ' ';
    case 0xAB: return '~';
    case 0xEE:
    case 0xEF: return '*';
    default: return -1;
  }
}

[[nodiscard]] inline unsigned char ByteAt(std::string_view text, std::size_t offset) {
  return static_cast<unsigned char>(text[offset]);
}

// Offset of the character after the one that begins at offset; a lead byte without its
// trail ends the text.
[[nodiscard]] inline std::size_t NextCharacter(std::string_view text, std::size_t offset) {
  const std::size_t next = offset + (IsLeadByte(ByteAt(text, offset)) ? 2 : 1);
  return next < text.size() ? next : text.size();
}

// Calls visit(offset, width) for each character from start, where one is taken to begin.
template <typename Visit>
void ForEachCharacter(std::string_view text, std::size_t start, Visit&& visit) {
  for (std::size_t at = start; at < text.size();) {
    const std::size_t next = NextCharacter(text, at);
    visit(at, next - at);
    at = next;
  }
}

// The one place where 1-based positions meet 0-based offsets: a start below 1 means 1.
[[nodiscard]] constexpr std::size_t OffsetOfStart(int32_t start) {
  return start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
}
[[nodiscard]] constexpr int32_t PositionOfOffset(std::size_t offset) { return static_cast<int32_t>(offset + 1); }

// Whether sought lies at offset, a character start (sought must fit). The one ignore-case
// rule of every search: an ASCII letter that is a character of its own matches its other
// case; a two-byte character matches only itself, even where its trail byte is a letter.
[[nodiscard]] inline bool MatchesAt(std::string_view text, std::size_t offset, std::string_view sought,
                                    bool ignoreCase) {
  assert(offset + sought.size() <= text.size());
  const char* candidate = text.data() + offset;
  // Separators and markers are short; a call to memcmp would cost more than the compare.
  if (sought.size() <= 8) {
    std::size_t same = 0;
    while (same < sought.size() && candidate[same] == sought[same]) ++same;
    if (same == sought.size()) return true;
  } else if (std::memcmp(candidate, sought.data(), sought.size()) == 0) {
    return true;
  }
  if (!ignoreCase) return false;
  for (std::size_t i = 0; i < sought.size(); ++i) {
    const unsigned char have = ByteAt(text, offset + i);
    if (IsLeadByte(have)) {
      // Lead and trail byte alike must be the sought ones.
      if (have != ByteAt(sought, i)) return false;
      if (++i < sought.size() && ByteAt(text, offset + i) != ByteAt(sought, i)) return false;
    } else if (ToAsciiLower(have) != ToAsciiLower(ByteAt(sought, i))) {
      return false;
    }
  }
  return true;
}

// Start of the run of bytes >= 0x80 that ends just before offset, not going below floor.
[[nodiscard]] inline std::size_t StartOfHighRun(std::string_view text, std::size_t floor, std::size_t offset) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t at = offset;
  while (at - floor >= 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at - 8, sizeof word);
    if ((word & kHighBits) != kHighBits) break;
    at -= 8;
  }
  while (at > floor && IsLeadByte(ByteAt(text, at - 1))) --at;
  return at;
}

// Answers whether an offset begins a character when stepping from a known character
// start, without stepping there byte by byte. An ASCII byte always ends a character
// (alone or as a trail byte), so only the parity of the run of high bytes just before
// the offset decides. Offsets asked about must not go back past what was learnt.
class CharacterStarts {
 public:
  CharacterStarts(std::string_view text, std::size_t start) : text_(text), known_(start) {}

  // Stepping starts over at offset, as though a character began there.
  void RestartAt(std::size_t offset) { known_ = offset; }

  [[nodiscard]] bool BeginsAt(std::size_t offset) {
    assert(offset >= known_);
    const std::size_t runStart = StartOfHighRun(text_, known_, offset);
    const bool begins = (offset - runStart) % 2 == 0;
    // Inside a character, the offset is a trail byte and the next character follows it.
    known_ = begins ? offset : offset + 1;
    return begins;
  }

 private:
  std::string_view text_;
  std::size_t known_;
};

// The next offset in [from, end) holding one of two byte values. Each value's last hit
// is kept, so a left-to-right scan reads the text once per value.
class ByteSeeker {
 public:
  ByteSeeker(std::string_view text, std::size_t end, unsigned char first, unsigned char second)
      : text_(text), end_(end), targets_{{first}, {second}}, targetCount_(first == second ? 1 : 2) {}

  [[nodiscard]] std::size_t Next(std::size_t from) {
    std::size_t nearest = kNotFound;
    for (std::size_t i = 0; i < targetCount_; ++i) {
      Target& target = targets_[i];
      if (!target.known || (target.hit != kNotFound && target.hit < from)) {
        target.known = true;
        target.hit = Find(target.value, from);
      }
      if (target.hit < nearest) nearest = target.hit;
    }
    return nearest;
  }

 private:
  struct Target {
    unsigned char value;
    bool known = false;
    std::size_t hit = kNotFound;
  };

  [[nodiscard]] std::size_t Find(unsigned char value, std::size_t from) const {
    if (from >= end_) return kNotFound;
    const void* hit = std::memchr(text_.data() + from, value, end_ - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) : kNotFound;
  }

  std::string_view text_;
  std::size_t end_;
  Target targets_[2];
  std::size_t targetCount_;
};

// Character starts in [start, end) whose first byte is one of two values, left to right.
class CharacterSeeker {
 public:
  CharacterSeeker(std::string_view text, std::size_t start, std::size_t end, unsigned char first,
                  unsigned char second)
      : bytes_(text, end, first, second), starts_(text, start) {}

  // The first such character start at or after from; from must be a character start or
  // lie beyond the last offset returned.
  [[nodiscard]] std::size_t Next(std::size_t from) {
    for (std::size_t at = bytes_.Next(from); at != kNotFound; at = bytes_.Next(at + 1)) {
      if (starts_.BeginsAt(at)) return at;
    }
    return kNotFound;
  }

  void RestartAt(std::size_t offset) { starts_.RestartAt(offset); }

 private:
  ByteSeeker bytes_;
  CharacterStarts starts_;
};

// Finds a non-empty sought text at character starts the way the character-aware
// searches step: from start, one character at a time, while sought still fits.
class MatchFinder {
 public:
  MatchFinder(std::string_view text, std::string_view sought, std::size_t start, bool ignoreCase)
      : text_(text),
        sought_(sought),
        ignoreCase_(ignoreCase),
        characters_(text, start, LastCandidateEnd(text, sought), FirstByte(sought, ignoreCase, false),
                    FirstByte(sought, ignoreCase, true)) {
    assert(!sought.empty());
  }

  // The first match at or after from (a character start), or kNotFound.
  [[nodiscard]] std::size_t Next(std::size_t from) {
    for (std::size_t at = characters_.Next(from); at != kNotFound; at = characters_.Next(NextCharacter(text_, at))) {
      if (MatchesAt(text_, at, sought_, ignoreCase_)) return at;
    }
    return kNotFound;
  }

  // Stepping goes on right after the match at offset; returns where.
  std::size_t RestartAfterMatch(std::size_t offset) {
    characters_.RestartAt(offset + sought_.size());
    return offset + sought_.size();
  }

 private:
  static std::size_t LastCandidateEnd(std::string_view text, std::string_view sought) {
    return text.size() >= sought.size() ? text.size() - sought.size() + 1 : 0;
  }
  static unsigned char FirstByte(std::string_view sought, bool ignoreCase, bool upper) {
    const unsigned char first = ByteAt(sought, 0);
    if (!ignoreCase) return first;
    return upper ? ToAsciiUpper(first) : ToAsciiLower(first);
  }

  std::string_view text_;
  std::string_view sought_;
  bool ignoreCase_;
  CharacterSeeker characters_;
};

}  // namespace lirato::gbk

/*
 * Builds the progress line's text without any I/O. ClockText formats durations, and TerminalWidth
 * counts cells by decoding UTF-8 one code point at a time. ProgressLine joins the name with the
 * counts and times, trimming the name from its left until the whole line fits the terminal.
 */
#include "cli/progress_line.h"

#include <cmath>
#include <cstdio>

namespace lirato::cli {
namespace {

// The code point at utf8[*at], moving *at past it; a stray byte counts as one character.
char32_t NextCodePoint(std::string_view utf8, std::size_t* at) {
  const auto lead = static_cast<unsigned char>(utf8[*at]);
  // Length comes from the lead byte alone: below 0xC0 it is one byte, continuation bytes standing
  // alone included, then two, three or four. The following bytes are taken as they come.
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A sequence cut off by the end of the text yields its lead byte as a character of its own, so
  // the scan always moves forward.
  if (*at + length > utf8.size()) {
    ++*at;
    return lead;
  }
  // The mask keeps the lead's payload bits: for length 3, 0x7F >> 3 = 0x0F keeps the low four.
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(utf8[*at + i]) & 0x3F);
  *at += length;
  return code;
}

[[nodiscard]] bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string ClockText(double seconds) {
  // NaN, infinities and values at or below zero become 0, and the cast truncates, so 59.9 shows
  // "0:59".
  const auto whole = static_cast<int64_t>(std::isfinite(seconds) && seconds > 0 ? seconds : 0);
  char buffer[32];
  // 3725 seconds gives "1:02:05" and 125 gives "2:05", with the leading field not padded.
  if (whole >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
  }
  return buffer;
}

int TerminalWidth(std::string_view utf8) {
  int width = 0;
  for (std::size_t at = 0; at < utf8.size();) width += IsWide(NextCodePoint(utf8, &at)) ? 2 : 1;
  return width;
}

std::string ProgressLine(Language language, std::string_view name, int32_t done, int32_t total,
                         double elapsedSeconds, int columns) {
  const bool chinese = language == Language::Chinese;
  const std::string counts = std::to_string(done) + "/" + std::to_string(total);
  std::string numbers = chinese ? "：" + counts + " 段，已用 " + ClockText(elapsedSeconds)
                                : ": " + counts + " chunks, " + ClockText(elapsedSeconds) + " elapsed";
  if (done > 0 && done < total) {
    // Time per finished chunk times chunks left: 12 s for 3 of 10 gives 4 × 7 = 28 s. The check on
    // done > 0 keeps this from dividing by zero.
    const double left = elapsedSeconds / done * (total - done);
    numbers += chinese ? "，约剩 " + ClockText(left) : ", about " + ClockText(left) + " left";
  }
  std::string shown(name);
  if (columns > 0) {
    // One column is held back: with 80 columns and numbers 40 cells wide, the name gets at most 39
    // cells.
    const int room = columns - 1 - TerminalWidth(numbers);
    if (TerminalWidth(shown) > room) {
      // Keep the end of the name, where the file's own name stands.
      std::size_t from = 0;
      // Drops code points from the front until the rest, plus one cell for the ellipsis, fits.
      // Each pass measures the remaining text again.
      while (from < shown.size() && TerminalWidth(std::string_view(shown).substr(from)) + 1 > room) {
        NextCodePoint(shown, &from);
      }
      // When the numbers alone leave no room, the name is dropped entirely rather than shown as a
      // bare ellipsis.
      shown = room > 0 ? "…" + shown.substr(from) : std::string();
    }
  }
  return shown + numbers;
}

}  // namespace lirato::cli

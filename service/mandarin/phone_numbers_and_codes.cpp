/*
 * Reads digit strings that are to be said digit by digit rather than as values: dash-joined phone
 * groups, dialled numbers, country codes after '+', and codes after capital letters. Each scanner
 * starts at index i, appends the spoken form to out and returns the index just past what it used,
 * or 0 with out left unchanged when the text does not fit, so the caller can try another reading.
 */
#include "service/mandarin/phone_numbers_and_codes.h"

#include <utility>
#include <vector>

#include "service/mandarin/normalize_text.h"
#include "service/mandarin/number_contexts.h"

namespace lirato::service::mandarin {
namespace {

bool IsCapital(char32_t c) { return c >= U'A' && c <= U'Z'; }

}  // namespace

std::size_t ScanDigitGroups(std::u32string_view in, std::size_t i, std::u32string* out) {
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  std::size_t at = i;
  std::size_t total = 0;
  bool leadingZero = false;
  while (true) {
    const std::size_t run = DigitRun(in, at);
    if (run == 0) break;
    groups.emplace_back(at, run);
    total += run;
    // Only a group of two digits or more that opens with 0 counts, as the 010 of an area code; a
    // lone 0 group does not.
    leadingZero = leadingZero || (run > 1 && in[at] == U'0');
    at += run;
    if (at + 1 < in.size() && in[at] == U'-' && IsAsciiDigit(in[at + 1])) {
      ++at;
      continue;
    }
    break;
  }
  // Two groups qualify only with a leading zero or seven digits in all: 010-1234 and 8888-666
  // pass, 12-34 does not.
  if (groups.size() < 2 || !(leadingZero || groups.size() >= 3 || total >= 7)) return 0;
  // 1500-2000元 is a range of amounts, 8888-6666 a phone number.
  if (groups.size() == 2 && !leadingZero && IsAmountEnd(in, at)) return 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Groups are parted by a kPauseMark, so 010-8888 reads 零一零、八八八八.
    if (g > 0) out->push_back(kPauseMark);
    *out += DigitNames(in.substr(groups[g].first, groups[g].second));
  }
  return at;
}

std::size_t ScanDialledNumber(std::u32string_view in, std::size_t i, DigitOne one, std::u32string* out) {
  std::size_t at = i;
  while (true) {
    const std::size_t run = DigitRun(in, at);
    if (run == 0) break;
    if (at != i) out->push_back(kPauseMark);
    *out += DigitNames(in.substr(at, run), one);
    at += run;
    // A space as well as a dash joins groups here, so 138 0000 0000 reads as one number in three
    // parts.
    if (at + 1 < in.size() && (in[at] == U' ' || in[at] == U'-') && IsAsciiDigit(in[at + 1])) {
      ++at;
      continue;
    }
    break;
  }
  return at == i ? 0 : at;
}

std::size_t ScanCountryCode(std::u32string_view in, std::size_t i, DigitOne one, std::u32string* out) {
  if (i >= in.size() || in[i] != U'+') return 0;
  // A '+' right after a digit, letter or ')' belongs to what comes before it, as in 1+86, so no
  // country code is read.
  if (i > 0 && (IsAsciiDigit(in[i - 1]) || IsAsciiLetter(in[i - 1]) || in[i - 1] == U')')) return 0;
  const std::size_t code = DigitRun(in, i + 1);
  if (code < 1 || code > 3) return 0;
  const std::size_t end = i + 1 + code;
  const bool numberFollows =
      end + 1 < in.size() && (in[end] == U' ' || in[end] == U'-') && IsAsciiDigit(in[end + 1]);
  const bool named = i >= 2 && (in.substr(i - 2, 2) == U"区号" || in.substr(i - 2, 2) == U"代码");
  const char32_t after = end < in.size() ? in[end] : U' ';
  // Without a number after it, the code stands alone only after 区号 or 代码 and before something
  // other than an ideograph, letter or '.': 区号+86。 qualifies, +86元 does not.
  if (!numberFollows && !(named && !IsIdeograph(after) && !IsAsciiLetter(after) && after != U'.')) return 0;
  *out += U'加';
  *out += DigitNames(in.substr(i + 1, code), one);
  if (!numberFollows) return end;
  out->push_back(kPauseMark);
  // The rest after the space or dash is read as a dialled number with the same reading of 1, and
  // its end becomes the end of the whole code.
  return ScanDialledNumber(in, end + 1, one, out);
}

std::size_t ScanLetterCode(std::u32string_view in, std::size_t i, std::u32string* out) {
  std::size_t letters = 0;
  while (letters < i && IsAsciiLetter(in[i - letters - 1])) ++letters;
  if (letters < 1 || letters > 3) return 0;
  for (std::size_t k = i - letters; k < i; ++k) {
    if (!IsCapital(in[k])) return 0;
  }
  const std::size_t run = DigitRun(in, i);
  const std::size_t end = i + run;
  // Fewer than three digits, or a '.' and digit right after them, leaves the number to the other
  // readers: D2456 qualifies, A12 and X100.5 do not.
  if (run < 3 || (end + 1 < in.size() && in[end] == U'.' && IsAsciiDigit(in[end + 1]))) return 0;
  *out += DigitNames(in.substr(i, run));
  return end;
}

}  // namespace lirato::service::mandarin

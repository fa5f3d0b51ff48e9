/*
 * Turns digit strings into Mandarin number words. ScanNumber reads a token of digits, comma groups
 * and decimals from the text; ReadNumber then chooses between the digit-by-digit reading of
 * DigitNames and the cardinal built by Cardinal, which splits off 亿 and 万 recursively and hands
 * each part below 10000 to BelowTenThousand.
 */
#include "service/mandarin/number_words.h"

#include <utility>

namespace lirato::service::mandarin {
namespace {

constexpr std::u32string_view kDigitNames = U"零一二三四五六七八九";

// Below 10000; `leading` when nothing is said before it (15 is 十五, but 115 is 一百一十五).
std::u32string BelowTenThousand(std::uint64_t n, bool leading) {
  static constexpr std::u32string_view kUnits = U"千百十";
  std::u32string out;
  bool zero = false;
  // Walks from thousands down to units; zero marks a gap only once a digit has been said, so
  // leading and trailing zeros say nothing and 1005 gives 一千零五 with one 零 for the run of two
  // zeros.
  for (int k = 0; k < 4; ++k) {
    static constexpr std::uint64_t kPlace[] = {1000, 100, 10, 1};
    const std::uint64_t digit = (n / kPlace[k]) % 10;
    if (digit == 0) {
      zero = !out.empty();
      continue;
    }
    if (zero) out.push_back(U'零');
    zero = false;
    // A bare 十 opens only a leading number from 10 to 19: 15 alone is 十五, but the 15 of 10015,
    // read with leading false, is 一十五.
    const bool saysOne = !(k == 2 && digit == 1 && leading && out.empty());
    // A number that opens with 2 thousand is said 两千, as 2万 and 2亿 are said 两万 and 两亿.
    const bool liang = k == 0 && digit == 2 && leading;
    if (saysOne) out.push_back(liang ? U'两' : kDigitNames[digit]);
    if (k < 3) out.push_back(kUnits[static_cast<std::size_t>(k)]);
  }
  return out;
}

std::u32string Cardinal(std::uint64_t n, bool leading) {
  if (n == 0) return U"零";
  for (const auto& [size, unit] : {std::pair<std::uint64_t, char32_t>{100000000, U'亿'}, {10000, U'万'}}) {
    if (n < size) continue;
    // 亿 is tried before 万; the high part keeps leading and the rest is read with leading false.
    // For 20000 the high part 2 is said 两, giving 两万.
    std::u32string out = (leading && n / size == 2 ? std::u32string(U"两") : Cardinal(n / size, leading)) + unit;
    const std::uint64_t rest = n % size;
    if (rest != 0) {
      // A 零 bridges the gap when the rest has fewer digits than the unit leaves room for: 10010
      // has rest 10, under 1000, so it reads 一万零一十.
      if (rest < size / 10) out.push_back(U'零');
      out += Cardinal(rest, false);
    }
    return out;
  }
  return BelowTenThousand(n, leading);
}

// Reads digits as a phone number or code would be: digit by digit.
bool ReadDigitByDigit(const NumberToken& token) {
  // Eleven digits or more, or a leading 0 in a number written without comma groups, read digit by
  // digit: 007 gives 零零七.
  return token.digits.size() >= 11 || (token.digits.size() >= 2 && token.digits[0] == U'0' && !token.separated);
}

}  // namespace

std::u32string DigitNames(std::u32string_view digits, DigitOne one) {
  std::u32string out;
  for (const char32_t d : digits) {
    if (!IsAsciiDigit(d)) continue;
    out.push_back(d == U'1' && one == DigitOne::Yao ? U'幺' : kDigitNames[d - U'0']);
  }
  return out;
}

std::uint64_t DigitValue(std::u32string_view digits) {
  std::uint64_t value = 0;
  for (const char32_t d : digits) value = value * 10 + (d - U'0');
  return value;
}

std::size_t DigitRun(std::u32string_view in, std::size_t i) {
  std::size_t j = i;
  while (j < in.size() && IsAsciiDigit(in[j])) ++j;
  return j - i;
}

std::size_t RangeDash(std::u32string_view in, std::size_t i) {
  if (i >= in.size()) return 0;
  // Two em dashes in a row make one joiner of length 2, as in 2020——2030.
  if (in[i] == U'—') return i + 1 < in.size() && in[i + 1] == U'—' ? 2 : 1;
  return in[i] == U'-' || in[i] == U'~' || in[i] == U'–' ? 1 : 0;
}

std::u32string CardinalNumber(std::uint64_t value) { return Cardinal(value, true); }

NumberToken ScanNumber(std::u32string_view in, std::size_t i) {
  NumberToken token;
  std::size_t j = i;
  while (j < in.size()) {
    if (IsAsciiDigit(in[j])) {
      token.digits.push_back(in[j++]);
      continue;
    }
    // "," then exactly three digits continues the number.
    if (in[j] == U',' && !token.digits.empty() && DigitRun(in, j + 1) == 3) {
      token.separated = true;
      ++j;
      continue;
    }
    break;
  }
  // Only one decimal point is taken, and only before a digit, so 2.4.1 yields digits 2, fraction 4
  // and end at the second '.'.
  if (j + 1 < in.size() && in[j] == U'.' && IsAsciiDigit(in[j + 1])) {
    ++j;
    while (j < in.size() && IsAsciiDigit(in[j])) token.fraction.push_back(in[j++]);
  }
  token.end = j;
  return token;
}

std::u32string ReadNumber(const NumberToken& token) {
  // Runs over 16 digits also go digit by digit, so DigitValue is never given more than 16.
  std::u32string out = ReadDigitByDigit(token) || token.digits.size() > 16 ? DigitNames(token.digits)
                                                                           : Cardinal(DigitValue(token.digits), true);
  if (!token.fraction.empty()) out += U'点' + DigitNames(token.fraction);
  return out;
}

}  // namespace lirato::service::mandarin

#include "service/mandarin/numbers_as_chinese.h"

#include <utility>
#include <vector>

#include "service/mandarin/normalize_text.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {
namespace {

constexpr std::u32string_view kDigitNames = U"零一二三四五六七八九";

// Measure words and units after which a lone 2 is said 两 (两个, 两点, 两万).
constexpr std::u32string_view kTakesLiang = U"个只本条张件位次天种点岁家辆台份项名人双杯块元斤米里周层排口头匹所间座把支根片句首部节场遍趟倍百千万亿克吨分秒";

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

std::u32string Digits(std::u32string_view digits) {
  std::u32string out;
  for (const char32_t d : digits) out.push_back(kDigitNames[d - U'0']);
  return out;
}

std::uint64_t Value(std::u32string_view digits) {
  std::uint64_t value = 0;
  for (const char32_t d : digits) value = value * 10 + (d - U'0');
  return value;
}

// Below 10000; `leading` when nothing is said before it (15 is 十五, but 115 is 一百一十五).
std::u32string BelowTenThousand(std::uint64_t n, bool leading) {
  static constexpr std::u32string_view kUnits = U"千百十";
  std::u32string out;
  bool zero = false;
  for (int k = 0; k < 4; ++k) {
    static constexpr std::uint64_t kPlace[] = {1000, 100, 10, 1};
    const std::uint64_t digit = (n / kPlace[k]) % 10;
    if (digit == 0) {
      zero = !out.empty();
      continue;
    }
    if (zero) out.push_back(U'零');
    zero = false;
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
    std::u32string out = (leading && n / size == 2 ? std::u32string(U"两") : Cardinal(n / size, leading)) + unit;
    const std::uint64_t rest = n % size;
    if (rest != 0) {
      if (rest < size / 10) out.push_back(U'零');
      out += Cardinal(rest, false);
    }
    return out;
  }
  return BelowTenThousand(n, leading);
}

// A run of digits with optional thousands separators and decimals, as found in the text.
struct NumberToken {
  std::u32string digits;    // the integer part, separators removed
  std::u32string fraction;  // after the decimal point, or empty
  bool separated = false;   // written with "," between thousands
  std::size_t end = 0;      // index just past the token
};

NumberToken ScanNumber(std::u32string_view in, std::size_t i) {
  NumberToken token;
  std::size_t j = i;
  while (j < in.size()) {
    if (IsDigit(in[j])) {
      token.digits.push_back(in[j++]);
      continue;
    }
    // "," then exactly three digits continues the number.
    if (in[j] == U',' && !token.digits.empty() && j + 3 < in.size() && IsDigit(in[j + 1]) && IsDigit(in[j + 2]) &&
        IsDigit(in[j + 3]) && (j + 4 >= in.size() || !IsDigit(in[j + 4]))) {
      token.separated = true;
      ++j;
      continue;
    }
    break;
  }
  if (j + 1 < in.size() && in[j] == U'.' && IsDigit(in[j + 1])) {
    ++j;
    while (j < in.size() && IsDigit(in[j])) token.fraction.push_back(in[j++]);
  }
  token.end = j;
  return token;
}

// Reads digits as a phone number or code would be: digit by digit.
bool ReadDigitByDigit(const NumberToken& token) {
  return token.digits.size() >= 11 || (token.digits.size() >= 2 && token.digits[0] == U'0' && !token.separated);
}

std::u32string ReadNumber(const NumberToken& token) {
  std::u32string out = ReadDigitByDigit(token) || token.digits.size() > 16 ? Digits(token.digits)
                                                                           : Cardinal(Value(token.digits), true);
  if (!token.fraction.empty()) out += U'点' + Digits(token.fraction);
  return out;
}

// The length of a run of digits at i (0 when none).
std::size_t DigitRun(std::u32string_view in, std::size_t i) {
  std::size_t j = i;
  while (j < in.size() && IsDigit(in[j])) ++j;
  return j - i;
}

// "2024-03-05", "2024/3/5", "2024.3.5": year, month and day; the end index or 0.
std::size_t ScanDate(std::u32string_view in, std::size_t i, std::u32string* out) {
  if (DigitRun(in, i) != 4) return 0;
  const std::size_t s1 = i + 4;
  if (s1 >= in.size() || (in[s1] != U'-' && in[s1] != U'/' && in[s1] != U'.')) return 0;
  const std::size_t m = DigitRun(in, s1 + 1);
  const std::size_t s2 = s1 + 1 + m;
  if (m < 1 || m > 2 || s2 >= in.size() || in[s2] != in[s1]) return 0;
  const std::size_t d = DigitRun(in, s2 + 1);
  const std::size_t end = s2 + 1 + d;
  if (d < 1 || d > 2 || (end < in.size() && IsDigit(in[end]))) return 0;
  const std::uint64_t month = Value(in.substr(s1 + 1, m));
  const std::uint64_t day = Value(in.substr(s2 + 1, d));
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  *out += Digits(in.substr(i, 4)) + U'年' + Cardinal(month, true) + U'月' + Cardinal(day, true) + U'日';
  return end;
}

// "10:30", "8:05:20": hours, minutes and seconds; the end index or 0.
std::size_t ScanTime(std::u32string_view in, std::size_t i, std::u32string* out) {
  const std::size_t h = DigitRun(in, i);
  if (h < 1 || h > 2 || i + h >= in.size() || in[i + h] != U':') return 0;
  std::size_t at = i + h;
  std::uint64_t parts[3] = {Value(in.substr(i, h)), 0, 0};
  int count = 1;
  while (count < 3 && at < in.size() && in[at] == U':' && DigitRun(in, at + 1) == 2) {
    parts[count++] = Value(in.substr(at + 1, 2));
    at += 3;
  }
  if (count == 1 || (at < in.size() && IsDigit(in[at])) || parts[0] > 24 || parts[1] > 59 || parts[2] > 59) return 0;
  *out += parts[0] == 2 ? std::u32string(U"两") : Cardinal(parts[0], true);
  out->push_back(U'点');
  if (parts[1] != 0 || count == 3) *out += (parts[1] < 10 ? U"零" : U"") + Cardinal(parts[1], true) + U'分';
  if (count == 3) *out += Cardinal(parts[2], true) + U'秒';
  return at;
}

// Digit groups joined by "-" (two or more): a phone number or a code when any group
// starts with 0, or there are three groups or more, or seven digits or more in all;
// read digit by digit with a short pause at each "-". The end index or 0.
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
    leadingZero = leadingZero || (run > 1 && in[at] == U'0');
    at += run;
    if (at + 1 < in.size() && in[at] == U'-' && IsDigit(in[at + 1])) {
      ++at;
      continue;
    }
    break;
  }
  if (groups.size() < 2 || !(leadingZero || groups.size() >= 3 || total >= 7)) return 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) out->push_back(kPauseMark);
    *out += Digits(in.substr(groups[g].first, groups[g].second));
  }
  return at;
}

// The words of a symbol that is read wherever it stands, or empty.
std::u32string_view SymbolWord(char32_t c) {
  switch (c) {
    case U'+': return U"加";
    case U'=': return U"等于";
    case U'<': return U"小于";
    case U'>': return U"大于";
    case U'×': return U"乘";
    case U'÷': return U"除以";
    case U'±': return U"正负";
    case U'℃': return U"摄氏度";
    case U'℉': return U"华氏度";
    case U'&': return U"和";
    default: return {};
  }
}

}  // namespace

std::u32string CardinalNumber(std::uint64_t value) { return Cardinal(value, true); }

std::string ReadNumbersAndSymbols(std::string_view text) {
  const std::u32string in = DecodeUtf8(text);
  std::u32string out;
  out.reserve(in.size() * 2);
  std::u32string currency;  // said after the number it stands before: ¥5 is 五元
  for (std::size_t i = 0; i < in.size();) {
    const char32_t c = in[i];
    const char32_t previous = i > 0 ? in[i - 1] : U' ';
    const char32_t next = i + 1 < in.size() ? in[i + 1] : U' ';
    if (IsDigit(c)) {
      const bool afterWord = IsAsciiLetter(previous) || previous == U'_';
      std::size_t end = 0;
      if (!afterWord && ((end = ScanDate(in, i, &out)) || (end = ScanTime(in, i, &out)) ||
                         (end = ScanDigitGroups(in, i, &out)))) {
        i = end;
        continue;
      }
      const NumberToken token = ScanNumber(in, i);
      std::size_t j = token.end;
      const char32_t after = j < in.size() ? in[j] : U' ';
      // 1/2: the denominator first, as 二分之一.
      if (token.fraction.empty() && after == U'/' && j + 1 < in.size() && IsDigit(in[j + 1])) {
        const NumberToken denominator = ScanNumber(in, j + 1);
        if (denominator.fraction.empty() && denominator.digits.size() <= 16 && Value(denominator.digits) != 0) {
          out += ReadNumber(denominator) + U"分之" + ReadNumber(token);
          i = denominator.end;
          continue;
        }
      }
      if (after == U'%' || after == U'‰') {
        out += after == U'%' ? U"百分之" : U"千分之";
        out += ReadNumber(token);
        i = j + 1;
      } else if (after == U'年' && token.digits.size() == 4 && token.fraction.empty() && !token.separated) {
        out += Digits(token.digits);
        i = j;
      } else if (token.digits == U"2" && token.fraction.empty() && previous != U'第' &&
                 kTakesLiang.find(after) != std::u32string_view::npos) {
        out.push_back(U'两');
        i = j;
      } else {
        out += ReadNumber(token);
        i = j;
      }
      if (!currency.empty()) {
        out += currency;
        currency.clear();
      }
      // 3-5 and 3~5: a range.
      if (i + 1 < in.size() && (in[i] == U'-' || in[i] == U'~') && IsDigit(in[i + 1])) {
        out.push_back(U'到');
        ++i;
      }
      continue;
    }
    if ((c == U'-' || c == U'−') && IsDigit(next) && !IsDigit(previous) && !IsAsciiLetter(previous)) {
      out.push_back(U'负');
      ++i;
      continue;
    }
    if ((c == U'¥' || c == U'￥' || c == U'$' || c == U'€') && IsDigit(next)) {
      currency = c == U'$' ? U"美元" : c == U'€' ? U"欧元" : U"元";
      ++i;
      continue;
    }
    if (c == U'°') {
      const bool celsius = next == U'C' || next == U'c';
      out += celsius ? U"摄氏度" : U"度";
      i += celsius ? 2 : 1;
      continue;
    }
    if (c == U'~' && IsDigit(next)) {
      out.push_back(U'到');
      ++i;
      continue;
    }
    if (c == U'/' && IsIdeograph(next)) {
      out.push_back(U'每');
      ++i;
      continue;
    }
    if (const std::u32string_view word = SymbolWord(c); !word.empty()) {
      out += word;
      ++i;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return EncodeUtf8(out);
}

}  // namespace lirato::service::mandarin

#include "service/mandarin/numbers_as_chinese.h"

#include "service/mandarin/clock_times_and_dates.h"
#include "service/mandarin/measure_units.h"
#include "service/mandarin/normalize_text.h"
#include "service/mandarin/number_contexts.h"
#include "service/mandarin/phone_numbers_and_codes.h"
#include "service/mandarin/web_addresses.h"

namespace lirato::service::mandarin {
namespace {

bool IsOneOf(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// The words of a currency sign, said after its amount (¥5 is 五元), or empty.
std::u32string_view CurrencyWord(char32_t c) {
  switch (c) {
    case U'¥':
    case U'￥': return U"元";
    case U'$': return U"美元";
    case U'€': return U"欧元";
    case U'£': return U"英镑";
    case U'₩': return U"韩元";
    default: return {};
  }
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
    case U'@': return U"艾特";
    default: return {};
  }
}

// True when a number, or a date or time word right after one, ends just before in[i]:
// what a dash or tilde there joins as a range (3-5, 9:00-17:30, 3月1日-3月5日).
bool EndsNumberPhrase(std::u32string_view in, std::size_t i) {
  if (i == 0) return false;
  if (IsAsciiDigit(in[i - 1])) return true;
  return i >= 2 && IsOneOf(in[i - 1], U"年月日号时点分秒天%℃") && IsAsciiDigit(in[i - 2]);
}

// "2.4.1", "17.4.1", "192.168.1.1": three groups of digits or more joined by ".", each
// said as a number (a group of three digits or more, or one opening with 0, digit by
// digit) with 点 between. Appends and gives the end index, or 0.
std::size_t ScanDottedNumber(std::u32string_view in, std::size_t i, std::u32string* out) {
  std::size_t at = i;
  std::size_t groups = 0;
  std::u32string said;
  while (true) {
    const std::size_t run = DigitRun(in, at);
    if (run == 0) break;
    if (groups++ > 0) said.push_back(U'点');
    const std::u32string_view group = in.substr(at, run);
    said += run >= 3 || (run > 1 && group[0] == U'0') ? DigitNames(group) : CardinalNumber(DigitValue(group));
    at += run;
    if (at + 1 < in.size() && in[at] == U'.' && IsAsciiDigit(in[at + 1])) {
      ++at;
      continue;
    }
    break;
  }
  if (groups < 3) return 0;
  *out += said;
  return at;
}

// "3:0", "16:9", "1:50000": numbers joined by ":" said with 比, when they cannot be a clock
// time or the words around make them a score or ratio (以2:1). A term other than 0 that
// opens with 0 (25:00) is no ratio. Appends and gives the end index, or 0.
std::size_t ScanRatio(std::u32string_view in, std::size_t i, std::u32string* out) {
  std::u32string said;
  std::size_t at = i;
  std::size_t terms = 0;
  while (true) {
    const NumberToken term = ScanNumber(in, at);
    if (term.digits.empty() || term.digits.size() > 16 || (term.digits.size() > 1 && term.digits[0] == U'0')) return 0;
    if (terms++ > 0) said.push_back(U'比');
    said += ReadNumber(term);
    at = term.end;
    if (at + 1 < in.size() && in[at] == U':' && IsAsciiDigit(in[at + 1])) {
      ++at;
      continue;
    }
    break;
  }
  if (terms < 2 || (IsClockTime(in, i) && !IsScore(in, i, at))) return 0;
  *out += said;
  return at;
}

// What a dash, tilde or dash pair between two numbers says: 减 in a sum, 比 in a score,
// 到 in a range.
std::u32string_view NumberJoin(std::u32string_view in, std::size_t dash, std::size_t dashLength) {
  if (in[dash] == U'-' && IsMinus(in, dash)) return U"减";
  std::size_t start = dash;
  while (start > 0 && IsAsciiDigit(in[start - 1])) --start;
  if (in[dash] == U'-' && start < dash && IsScore(in, start, ScanNumber(in, dash + dashLength).end)) return U"比";
  return U"到";
}

// Reads the number at in[i] with what follows it: a fraction, a percentage, a year, a
// unit, 万 or 亿 before a unit or currency; `currency` is said after it. Gives the end.
std::size_t ReadAmount(std::u32string_view in, std::size_t i, bool afterWord, std::u32string* currency,
                       std::u32string* out) {
  NumberToken token = ScanNumber(in, i);
  std::size_t j = token.end;
  const char32_t previous = i > 0 ? in[i - 1] : U' ';
  const char32_t after = j < in.size() ? in[j] : U' ';
  // 1/2: the denominator first, as 二分之一.
  if (token.fraction.empty() && after == U'/' && j + 1 < in.size() && IsAsciiDigit(in[j + 1])) {
    const NumberToken denominator = ScanNumber(in, j + 1);
    if (denominator.fraction.empty() && denominator.digits.size() <= 16 && DigitValue(denominator.digits) != 0) {
      *out += ReadNumber(denominator) + U"分之" + ReadNumber(token);
      return denominator.end;
    }
  }
  if (after == U'%' || after == U'‰') {
    *out += after == U'%' ? U"百分之" : U"千分之";
    *out += ReadNumber(token);
    return j + 1;
  }
  if (after == U'年' && token.digits.size() == 4 && token.fraction.empty() && !token.separated) {
    *out += DigitNames(token.digits);
    return j;
  }
  // 3.6万m², €1.5亿: the 万 or 亿 belongs to the number, the unit or currency comes after it.
  const bool bigUnit = after == U'万' || after == U'亿';
  const std::size_t unitAt = bigUnit ? j + 1 : j;
  std::u32string unit;
  const bool afterLatinWord = afterWord || (i >= 2 && previous == U' ' && IsAsciiLetter(in[i - 2]));
  const std::size_t unitEnd = ReadMeasureUnit(in, unitAt, &unit, afterLatinWord);
  if (!currency->empty() || IsMoneyAt(in, unitAt)) {
    while (!token.fraction.empty() && token.fraction.back() == U'0') token.fraction.pop_back();
  }
  const bool liang = token.digits == U"2" && token.fraction.empty() && previous != U'第' &&
                     ((unitEnd != 0 && !bigUnit) || !currency->empty() || IsOneOf(after, kMeasureWords));
  *out += liang ? std::u32string(U"两") : ReadNumber(token);
  if (bigUnit && (unitEnd != 0 || !currency->empty())) {
    out->push_back(after);
    j = unitAt;
  }
  if (unitEnd != 0) {
    *out += unit;
    j = unitEnd;
  }
  *out += *currency;
  currency->clear();
  return j;
}

}  // namespace

std::u32string ReadNumbersAndSymbols(std::u32string_view in) {
  std::u32string out;
  out.reserve(in.size() * 2);
  std::u32string currency;  // said after the number it stands before: ¥5 is 五元
  for (std::size_t i = 0; i < in.size();) {
    const char32_t c = in[i];
    const char32_t previous = i > 0 ? in[i - 1] : U' ';
    const char32_t next = i + 1 < in.size() ? in[i + 1] : U' ';
    const bool startsToken = !IsAsciiLetter(previous) && !IsAsciiDigit(previous) && previous != U'.' &&
                             previous != U'_' && previous != U'-' && previous != U'@';
    if ((IsAsciiLetter(c) || IsAsciiDigit(c)) && startsToken) {
      if (const std::size_t end = ScanWebAddress(in, i, &out)) {
        i = end;
        continue;
      }
    }
    if (IsAsciiDigit(c)) {
      const bool afterWord = IsAsciiLetter(previous) || previous == U'_';
      const std::size_t run = DigitRun(in, i);
      std::size_t end = 0;
      if (afterWord) {
        end = ScanLetterCode(in, i, &out);
        if (end == 0) end = ScanDottedNumber(in, i, &out);
      } else if (!(end = ScanDate(in, i, &out)) && !(end = ScanYearRange(in, i, &out)) &&
                 !(end = ScanRatio(in, i, &out)) && !(end = ScanClockTime(in, i, &out)) &&
                 !(end = ScanDottedNumber(in, i, &out))) {
        if (run >= 3 && !IsAmountEnd(in, i + run) && currency.empty()) {
          if (IsDialled(in, i, i + run)) {
            end = ScanDialledNumber(in, i, DigitOne::Yao, &out);
          } else if (IsCode(in, i)) {
            end = ScanDialledNumber(in, i, DigitOne::Yi, &out);
          }
        }
        if (end == 0) end = ScanDigitGroups(in, i, &out);
      }
      i = end != 0 ? end : ReadAmount(in, i, afterWord, &currency, &out);
      continue;
    }
    if (const std::size_t dash = RangeDash(in, i); dash != 0 && i + dash < in.size() &&
                                                   IsAsciiDigit(in[i + dash]) && EndsNumberPhrase(in, i)) {
      out += NumberJoin(in, i, dash);
      i += dash;
      continue;
    }
    if ((c == U'-' || c == U'−') && IsAsciiDigit(next) && !IsAsciiDigit(previous) && !IsAsciiLetter(previous)) {
      out.push_back(U'负');
      ++i;
      continue;
    }
    if (c == U'+') {
      const DigitOne one = IsDialled(in, i, i) ? DigitOne::Yao : DigitOne::Yi;
      if (const std::size_t end = ScanCountryCode(in, i, one, &out)) {
        i = end;
        continue;
      }
    }
    if (const std::u32string_view word = CurrencyWord(c); !word.empty() && IsAsciiDigit(next)) {
      currency = word;
      ++i;
      continue;
    }
    if (c == U'°') {
      const bool celsius = next == U'C' || next == U'c';
      out += celsius ? U"摄氏度" : U"度";
      i += celsius ? 2 : 1;
      continue;
    }
    if (c == U'~' && IsAsciiDigit(next)) {
      out.push_back(U'到');
      ++i;
      continue;
    }
    // 元/斤 and 元/kg: per.
    if (c == U'/' && IsIdeograph(previous)) {
      std::u32string unit;
      if (const std::size_t end = ReadMeasureUnit(in, i + 1, &unit)) {
        out += U'每' + unit;
        i = end;
        continue;
      }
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
  return out;
}

}  // namespace lirato::service::mandarin

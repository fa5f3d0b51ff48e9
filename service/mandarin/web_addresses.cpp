/*
 * Turns an email or web address in running text into the words a reader would say. ScanWebAddress
 * takes the longest run of address characters from i and trims a trailing "." or "-". It then
 * classifies the run as an email or web address. Only then does it append the spelled form to out.
 * IsTopLevelDomain checks the last label against a fixed list through EqualsIgnoringCase, whose
 * Lower folds ASCII capitals only.
 */
#include "service/mandarin/web_addresses.h"

#include <initializer_list>

#include "service/mandarin/number_words.h"

namespace lirato::service::mandarin {
namespace {

bool IsAddressCharacter(char32_t c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == U'.' || c == U'_' || c == U'-' || c == U'@';
}

char32_t Lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

bool EqualsIgnoringCase(std::u32string_view text, std::u32string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (Lower(text[k]) != lower[k]) return false;
  }
  return true;
}

// The common generic and Chinese-region domains: a name that ends in one is an address
// even without www. (github.com, news.sina.com.cn).
bool IsTopLevelDomain(std::u32string_view label) {
  for (const std::u32string_view domain : {U"com", U"cn", U"net", U"org", U"gov", U"edu", U"io", U"info", U"top",
                                           U"xyz", U"hk", U"tw", U"mo", U"uk", U"jp", U"de", U"fr", U"us", U"me",
                                           U"tv", U"cc", U"biz", U"app", U"dev", U"ai", U"co"}) {
    if (EqualsIgnoringCase(label, domain)) return true;
  }
  return false;
}

}  // namespace

std::size_t ScanWebAddress(std::u32string_view in, std::size_t i, std::u32string* out) {
  // Returns 0 and leaves out untouched unless in[i] is a letter or digit, so a run opening with
  // ".", "_", "-" or "@" never starts an address.
  if (i >= in.size() || !(IsAsciiLetter(in[i]) || IsAsciiDigit(in[i]))) return 0;
  std::size_t end = i;
  while (end < in.size() && IsAddressCharacter(in[end])) ++end;
  while (end > i && (in[end - 1] == U'.' || in[end - 1] == U'-')) --end;
  const std::u32string_view address = in.substr(i, end - i);
  const std::size_t at = address.find(U'@');
  const std::size_t lastDot = address.rfind(U'.');
  // A run with no dot is refused, so "localhost" or "abc123" gives 0.
  if (lastDot == std::u32string_view::npos || lastDot + 1 == address.size()) return 0;
  const bool email = at != std::u32string_view::npos && at > 0 && lastDot > at + 1 &&
                     address.find(U'@', at + 1) == std::u32string_view::npos;
  const bool web = at == std::u32string_view::npos &&
                   (EqualsIgnoringCase(address.substr(0, 4), U"www.") || IsTopLevelDomain(address.substr(lastDot + 1)));
  if (!email && !web) return 0;
  for (const char32_t c : address) {
    switch (c) {
      case U'.': out->push_back(U'点'); break;
      case U'@': *out += U"艾特"; break;
      case U'-': out->push_back(U'杠'); break;
      case U'_': *out += U"下划线"; break;
      // Letters keep their case, and each digit goes through DigitNames on its own, so "163" is
      // said as three digits.
      default: *out += IsAsciiDigit(c) ? DigitNames(std::u32string_view(&c, 1)) : std::u32string(1, c);
    }
  }
  // end is an index into in, past the trimmed address, so the caller resumes scanning there.
  return end;
}

}  // namespace lirato::service::mandarin

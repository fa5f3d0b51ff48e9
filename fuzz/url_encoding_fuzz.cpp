// UrlEncode and the code-page conversions: escapes are "%XX" triples that decode back to
// the bytes, GBK made of valid characters survives GBK -> UTF-16 -> GBK, UTF-8 output is
// well formed, UTF-16 carries exactly one terminating zero unit, no Text holds a zero byte.
//
// Input: options byte, a GBK text, a charset name, then raw bytes (zero bytes included)
// for the routines that take UTF-16, UTF-8 or another charset.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_text.h"
#include "text/code_page.h"
#include "text/url_encode.h"

using namespace lirato;
using namespace lirato::fuzz;

namespace {

bool IsKept(unsigned char b) {
  return b == '-' || b == '.' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

int UpperHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower-case digits are not written
}

// The bytes an encoded text stands for; fails the run on anything but kept bytes (when
// allowed) and "%" with two upper-case hex digits of a byte that is not kept.
std::string DecodeEscapes(std::string_view encoded, bool keptAllowed) {
  std::string bytes;
  for (std::size_t i = 0; i < encoded.size();) {
    const auto c = static_cast<unsigned char>(encoded[i]);
    if (c != '%') {
      FUZZ_CHECK(keptAllowed && IsKept(c));
      bytes.push_back(encoded[i]);
      ++i;
      continue;
    }
    FUZZ_CHECK(i + 2 < encoded.size());
    const int high = UpperHexValue(encoded[i + 1]);
    const int low = UpperHexValue(encoded[i + 2]);
    FUZZ_CHECK(high >= 0 && low >= 0);
    const auto b = static_cast<unsigned char>(high * 16 + low);
    FUZZ_CHECK(!(keptAllowed && IsKept(b)));
    bytes.push_back(static_cast<char>(b));
    i += 3;
  }
  return bytes;
}

// RFC 3629 UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

std::size_t UnitCount(const Bytes& utf16) { return utf16.size() / 2; }
bool HasZeroUnitBefore(const Bytes& utf16, std::size_t units) {
  for (std::size_t i = 0; i < units; ++i) {
    if (utf16.data()[2 * i] == 0 && utf16.data()[2 * i + 1] == 0) return true;
  }
  return false;
}

void CheckUrlEncode(std::string_view text, bool useUtf8) {
  const std::string bytes = useUtf8 ? AnsiToUtf8(text).str() : std::string(text);
  const Text all = UrlEncode(text, false, useUtf8);
  FUZZ_CHECK(all.size() == 3 * bytes.size());
  FUZZ_CHECK(DecodeEscapes(all.view(), false) == bytes);
  const Text kept = UrlEncode(text, true, useUtf8);
  FUZZ_CHECK(DecodeEscapes(kept.view(), true) == bytes);
  if (text.empty()) FUZZ_CHECK(all.empty() && kept.empty());
}

void CheckGbkConversions(std::string_view text) {
  const Text utf8 = AnsiToUtf8(text);
  FUZZ_CHECK(utf8.empty() == text.empty());
  FUZZ_CHECK(!HasZeroByte(utf8.view()));
  FUZZ_CHECK(IsWellFormedUtf8(utf8.view()));
  FUZZ_CHECK(utf8.view() == Utf16ToCodePage(CodePageToUtf16(text, kCodePageGbk), kCodePageUtf8).view());
  bool ascii = true;
  for (const char c : text) ascii = ascii && !ref::IsLead(c);
  if (ascii) FUZZ_CHECK(utf8.view() == text);

  const Bytes utf16 = AnsiToUtf16(text);
  const Bytes bare = AnsiToUtf16(text, true);
  if (text.empty()) {
    FUZZ_CHECK(utf16.empty() && bare.empty());
  } else {
    FUZZ_CHECK(utf16.size() % 2 == 0 && utf16.size() >= 4);
    FUZZ_CHECK(utf16.view().substr(utf16.size() - 2) == std::string_view("\0\0", 2));
    FUZZ_CHECK(bare.view() == utf16.view().substr(0, utf16.size() - 2));
    FUZZ_CHECK(!HasZeroUnitBefore(utf16, UnitCount(utf16) - 1));
    FUZZ_CHECK(UnitCount(bare) <= text.size());  // one unit per character at most
    FUZZ_CHECK(CodePageToUtf16(text, kCodePageGbk) == utf16);
  }

  // The valid GBK characters of the text, each one kept only when it survives the round
  // trip alone: together they must survive it too, whatever their neighbours.
  std::string valid;
  for (std::size_t at = 0; at < text.size(); at = ref::Step(text, at)) {
    const std::string_view character = text.substr(at, ref::Step(text, at) - at);
    if (character.size() == 1 && ref::IsLead(character[0])) continue;
    if (Utf16ToAnsi(AnsiToUtf16(character)).view() == character) valid += character;
  }
  FUZZ_CHECK(Utf16ToAnsi(AnsiToUtf16(valid)).view() == valid);
  FUZZ_CHECK(Utf8ToAnsi(AnsiToUtf8(valid)).view() == valid);
}

void CheckFromUnicode(std::string_view raw) {
  const Bytes utf16(raw);
  const Text gbk = Utf16ToAnsi(utf16);
  FUZZ_CHECK(!HasZeroByte(gbk.view()));
  // An odd last byte is ignored; a zero unit ends the text.
  FUZZ_CHECK(Utf16ToAnsi(Bytes(raw.substr(0, raw.size() & ~std::size_t{1}))) == gbk);
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    if (raw[i] == 0 && raw[i + 1] == 0) {
      FUZZ_CHECK(Utf16ToAnsi(Bytes(raw.substr(0, i))) == gbk);
      break;
    }
  }
  // What the converter writes, it reads back the same way.
  FUZZ_CHECK(Utf16ToAnsi(AnsiToUtf16(gbk)) == gbk);

  const Text fromUtf8 = Utf8ToAnsi(raw);
  FUZZ_CHECK(!HasZeroByte(fromUtf8.view()));
  FUZZ_CHECK(Utf8ToAnsi(AnsiToUtf8(fromUtf8)) == fromUtf8);
  const std::optional<Text> viaCharset = CharsetToAnsi(Bytes(raw), "UTF-8");
  FUZZ_CHECK(viaCharset && *viaCharset == fromUtf8);
}

void CheckCharset(std::string_view raw, std::string_view name) {
  const std::optional<Text> text = CharsetToAnsi(Bytes(raw), name);
  if (name.empty()) FUZZ_CHECK(!text);
  if (text) FUZZ_CHECK(!HasZeroByte(text->view()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const std::string_view text = in.Field();
  std::string_view name = in.Field();
  const std::string_view raw = in.Rest();

  CheckUrlEncode(text, options & 0x01);
  CheckGbkConversions(text);
  CheckFromUnicode(raw);
  static constexpr std::string_view kNames[] = {"gbk", "gb2312", "GB18030", "Big5", "Shift_JIS", "EUC-KR",
                                                "ISO-8859-1", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-7",
                                                "windows-1252", "KOI8-R", "HZ", "ISO-2022-JP", "x-unknown"};
  if (options & 0x02) name = kNames[(options >> 4) & 0x0F];
  if (name.size() <= 24) CheckCharset(raw, name);
  return 0;
}

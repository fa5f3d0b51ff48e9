#include "text/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/charset_label.h"
#include "text/icu_converter.h"

namespace lirato {
namespace icu {
namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Web pages name many charsets; keep the few most recent per thread.
constexpr std::size_t kCachedConverters = 16;

bool IsUnicodeConverter(UConverter* converter) {
  switch (ucnv_getType(converter)) {
    case UCNV_UTF8:
    case UCNV_CESU8:
    case UCNV_UTF16:
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF32:
    case UCNV_UTF32_BigEndian:
    case UCNV_UTF32_LittleEndian:
      return true;
    default:
      return false;
  }
}

// ICU's own substitute callback leaves out the default-ignorable characters (U+200B,
// U+FEFF, U+00AD, the variation selectors ...). Every character a code page cannot hold
// becomes its default character instead, so no character ever vanishes and byte counts
// stay one per character written.
void SubstituteEveryUnmappable(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                               UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close or clone: nothing to write
  *status = U_ZERO_ERROR;
  ucnv_cbFromUWriteSub(args, 0, status);
}

}  // namespace

UConverter* ConverterFor(std::string_view icuName) {
  // ICU reads an empty name as "the default converter"; here it names nothing.
  if (icuName.empty() || icuName.find('\0') != std::string_view::npos) return nullptr;
  // ucnv_open looks the name up in ICU's alias tables each time; a thread's converters
  // are reused instead, which also keeps them free of locks.
  thread_local std::vector<std::pair<std::string, ConverterPtr>> cache;
  for (std::size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].first == icuName) {
      UConverter* converter = cache[i].second.get();
      ucnv_reset(converter);
      return converter;
    }
  }
  const std::string name(icuName);
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || !converter) return nullptr;
  if (!IsUnicodeConverter(converter.get())) {
    // The default character of the legacy code pages.
    UErrorCode ignored = U_ZERO_ERROR;
    ucnv_setSubstChars(converter.get(), "?", 1, &ignored);
    ucnv_setFromUCallBack(converter.get(), SubstituteEveryUnmappable, nullptr, nullptr, nullptr, &ignored);
  }
  if (cache.size() >= kCachedConverters) {
    // The system's own two converters stay; callers may hold one while asking for another.
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->first != kGbkName && it->first != "UTF-8") {
        cache.erase(it);
        break;
      }
    }
  }
  cache.emplace_back(name, std::move(converter));
  return cache.back().second.get();
}

std::u16string Decode(UConverter* converter, std::string_view bytes, std::vector<int32_t>* sourceOffsets) {
  std::u16string units;
  if (sourceOffsets) sourceOffsets->clear();
  if (bytes.empty()) return units;
  // One unit per byte is enough for the double-byte charsets; others grow below.
  units.resize(bytes.size() + 16);
  if (sourceOffsets) sourceOffsets->resize(units.size());
  const char* source = bytes.data();
  const char* const sourceLimit = bytes.data() + bytes.size();
  std::size_t written = 0;
  for (;;) {
    UChar* const targetStart = units.data() + written;
    UChar* target = targetStart;
    int32_t* offsets = sourceOffsets ? sourceOffsets->data() + written : nullptr;
    const char* const chunkStart = source;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, units.data() + units.size(), &source, sourceLimit, offsets, true, &status);
    const std::size_t produced = static_cast<std::size_t>(target - targetStart);
    if (offsets) {
      // ICU counts offsets from the start of each call's input.
      const auto base = static_cast<int32_t>(chunkStart - bytes.data());
      for (std::size_t i = 0; i < produced; ++i) {
        if (offsets[i] >= 0) offsets[i] += base;
      }
    }
    written += produced;
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      units.resize(units.size() * 2);
      if (sourceOffsets) sourceOffsets->resize(units.size());
      continue;
    }
    if (U_FAILURE(status)) {
      units.clear();
      if (sourceOffsets) sourceOffsets->clear();
      return units;
    }
    break;
  }
  units.resize(written);
  if (sourceOffsets) sourceOffsets->resize(written);
  return units;
}

std::string Encode(UConverter* converter, std::u16string_view units) {
  std::string bytes;
  if (units.empty()) return bytes;
  bytes.resize(units.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter)) + 16);
  const UChar* source = units.data();
  const UChar* const sourceLimit = units.data() + units.size();
  std::size_t written = 0;
  for (;;) {
    char* const targetStart = bytes.data() + written;
    char* target = targetStart;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(converter, &target, bytes.data() + bytes.size(), &source, sourceLimit, nullptr, true, &status);
    written += static_cast<std::size_t>(target - targetStart);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      bytes.resize(bytes.size() * 2);
      continue;
    }
    if (U_FAILURE(status)) return {};
    break;
  }
  bytes.resize(written);
  return bytes;
}

}  // namespace icu

namespace {

// ICU's name for a Windows code page number; empty when the number names none.
std::string IcuNameForCodePage(int32_t codePage) {
  switch (codePage) {
    case kCodePageAnsi:
    case 1:  // the OEM code page, also 936 on the target system
    case 3:  // the thread's ANSI code page
    case kCodePageGbk:
      return icu::kGbkName;
    case kCodePageUtf8:
      return "UTF-8";
    case 65000:
      return "UTF-7";
    case 20127:
      return "US-ASCII";
    case 54936:
      return "GB18030";
    case 932:
    case 949:
    case 950:
    case 874:
      return "windows-" + std::to_string(codePage);
    case 10000:
      return "macintosh";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 51932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    case 50220:
      return "ISO-2022-JP";
    case 52936:
      return "HZ";
    case 2:      // the Macintosh code page of the locale: no ICU equivalent
    case 1200:   // UTF-16 and UTF-32 are not multi-byte code pages
    case 1201:
    case 12000:
    case 12001:
      return {};
    default:
      break;
  }
  if (codePage >= 1250 && codePage <= 1258) return "windows-" + std::to_string(codePage);
  if (codePage >= 28591 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
  if (codePage > 0) return "ibm-" + std::to_string(codePage);
  return {};
}

UConverter* ConverterForCodePage(int32_t codePage) {
  const std::string name = IcuNameForCodePage(codePage);
  return name.empty() ? nullptr : icu::ConverterFor(name);
}

// UTF-16LE bytes of units, followed by a zero unit when asked.
Bytes UnitsToBytes(std::u16string_view units, bool terminate) {
  std::string bytes((units.size() + (terminate ? 1 : 0)) * 2, '\0');
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes.data(), units.data(), units.size() * 2);
  } else {
    for (std::size_t i = 0; i < units.size(); ++i) {
      bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
  }
  return Bytes(std::move(bytes));
}

// The UTF-16LE units of bytes before the first zero unit; an odd last byte is ignored.
std::u16string BytesToUnits(const Bytes& utf16) {
  const std::size_t count = utf16.size() / 2;
  std::u16string units(count, u'\0');
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(units.data(), utf16.data(), count * 2);
  } else {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf16.data());
    for (std::size_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  units.resize(std::min(count, units.find(u'\0')));
  return units;
}

const UNormalizer2* Nfc() {
  static const UNormalizer2* const nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* instance = unorm2_getNFCInstance(&status);
    return U_SUCCESS(status) ? instance : nullptr;
  }();
  return nfc;
}

struct SetCloser {
  void operator()(USet* set) const { uset_close(set); }
};

// The characters code page 936 holds both ways.
const USet* GbkRepertoire() {
  static const std::unique_ptr<USet, SetCloser> repertoire = [] {
    std::unique_ptr<USet, SetCloser> set(uset_openEmpty());
    UErrorCode status = U_ZERO_ERROR;
    UConverter* gbk = icu::ConverterFor(icu::kGbkName);
    if (gbk) ucnv_getUnicodeSet(gbk, set.get(), UCNV_ROUNDTRIP_SET, &status);
    uset_freeze(set.get());
    return set;
  }();
  return repertoire.get();
}

// Whether c can never join the character before it; true for the bulk of real text
// (ASCII, Latin-1, CJK ideographs, Hangul syllables) without asking ICU.
bool StartsFresh(UChar32 c, const UNormalizer2* nfc) {
  if (c < 0x300 || (c >= 0x3400 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4)) return true;
  return unorm2_hasBoundaryBefore(nfc, c);
}

// Joins a base character and the combining marks after it into the precomposed
// character wherever code page 936 has one, so that "e" and a combining acute give é.
// Full NFC would go further (it rewrites compatibility ideographs that GBK holds as
// they are), so only base + mark pairs are composed. Returns false when nothing changed.
bool ComposeForGbk(std::u16string& units) {
  const UNormalizer2* nfc = Nfc();
  if (!nfc) return false;
  std::size_t i = 0;
  const std::size_t n = units.size();
  // Most text needs no change: find the first mark that might join its base.
  std::size_t previousStart = 0;
  bool found = false;
  while (i < n) {
    const std::size_t start = i;
    UChar32 c;
    U16_NEXT(units.data(), i, n, c);
    if (start > 0 && !StartsFresh(c, nfc)) {
      found = true;
      i = previousStart;
      break;
    }
    previousStart = start;
  }
  if (!found) return false;

  const USet* repertoire = GbkRepertoire();
  std::u16string out(units.data(), i);
  UChar32 base = -1;  // the character written last, still open to a combining mark
  std::size_t baseAt = 0;
  bool changed = false;
  while (i < n) {
    UChar32 c;
    U16_NEXT(units.data(), i, n, c);
    if (base >= 0 && !StartsFresh(c, nfc)) {
      const UChar32 composite = unorm2_composePair(nfc, base, c);
      if (composite >= 0 && uset_contains(repertoire, composite)) {
        out.resize(baseAt);
        base = composite;
        UChar buffer[2];
        int32_t length = 0;
        U16_APPEND_UNSAFE(buffer, length, composite);
        out.append(buffer, static_cast<std::size_t>(length));
        changed = true;
        continue;
      }
    }
    base = c;
    baseAt = out.size();
    UChar buffer[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(buffer, length, c);
    out.append(buffer, static_cast<std::size_t>(length));
  }
  if (changed) units = std::move(out);
  return changed;
}

// GBK text of UTF-16 units, ending at the first zero unit.
Text UnitsToGbk(std::u16string units) {
  UConverter* gbk = icu::ConverterFor(icu::kGbkName);
  if (!gbk || units.empty()) return {};
  ComposeForGbk(units);
  return Text(icu::Encode(gbk, units));
}

}  // namespace

Text AnsiToUtf8(std::string_view text) {
  if (text.empty()) return {};
  UConverter* gbk = icu::ConverterFor(icu::kGbkName);
  UConverter* utf8 = icu::ConverterFor("UTF-8");
  if (!gbk || !utf8) return {};
  // Straight through ICU's pivot; the same result as going via a UTF-16 value. Every
  // GBK byte gives at most three UTF-8 bytes (a replacement character at worst).
  std::string out(text.size() * 3 + 16, '\0');
  char* target = out.data();
  const char* source = text.data();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_convertEx(utf8, gbk, &target, out.data() + out.size(), &source, text.data() + text.size(), nullptr,
                 nullptr, nullptr, nullptr, true, true, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(target - out.data()));
  return Text(std::move(out));
}

Bytes CodePageToUtf16(std::string_view text, int32_t codePage) {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return {};
  UConverter* converter = ConverterForCodePage(codePage);
  if (!converter) return {};
  return UnitsToBytes(icu::Decode(converter, text), true);
}

Text Utf16ToCodePage(const Bytes& utf16, int32_t codePage) {
  if (utf16.empty()) return {};
  UConverter* converter = ConverterForCodePage(codePage);
  if (!converter) return {};
  return Text(icu::Encode(converter, BytesToUnits(utf16)));
}

Bytes AnsiToUtf16(std::string_view text, bool dropTerminator) {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return {};
  UConverter* gbk = icu::ConverterFor(icu::kGbkName);
  if (!gbk) return {};
  return UnitsToBytes(icu::Decode(gbk, text), !dropTerminator);
}

Text Utf16ToAnsi(const Bytes& utf16) { return UnitsToGbk(BytesToUnits(utf16)); }

Text WellFormedAnsi(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  UConverter* gbk = icu::ConverterFor(icu::kGbkName);
  if (!gbk || bytes.empty()) return {};
  std::vector<int32_t> offsets;
  const std::u16string units = icu::Decode(gbk, bytes, &offsets);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto from = static_cast<std::size_t>(offsets[i]);
    const std::size_t to = i + 1 < units.size() ? static_cast<std::size_t>(offsets[i + 1]) : bytes.size();
    // One-byte codes of 0x80 and above (the euro sign, F8F5 at FF) would lead a pair
    // when the text is stepped through, so they cannot stand either.
    const bool readable = units[i] != u'\uFFFD' && (to - from == 2 || static_cast<unsigned char>(bytes[from]) < 0x80);
    if (readable) {
      out.append(bytes, from, to - from);
    } else {
      out.push_back('?');
    }
  }
  return Text(std::move(out));
}

Text Utf8ToAnsi(std::string_view utf8) {
  if (utf8.empty()) return {};
  UConverter* converter = icu::ConverterFor("UTF-8");
  if (!converter) return {};
  std::u16string units = icu::Decode(converter, utf8);
  units.resize(std::min(units.size(), units.find(u'\0')));
  return UnitsToGbk(std::move(units));
}

std::optional<Text> CharsetToAnsi(const Bytes& bytes, std::string_view charsetName) {
  // A label of the web's table names what browsers decode ("GB2312" is code page 936);
  // any other name is ICU's to know.
  const std::string_view label = icu::ConverterNameForLabel(charsetName);
  UConverter* converter = icu::ConverterFor(label.empty() ? charsetName : label);
  if (!converter) return std::nullopt;
  std::u16string units = icu::Decode(converter, bytes.view());
  units.resize(std::min(units.size(), units.find(u'\0')));
  // A byte-order mark says how the page was stored; it is not part of the text.
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  return UnitsToGbk(std::move(units));
}

}  // namespace lirato

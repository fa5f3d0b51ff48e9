#include "app/body_text_gbk.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "text/bytes.h"
#include "text/code_page.h"

namespace lirato {

namespace {

// Blocks where no character can be the second of a canonical composition pair, so each
// character converts on its own: Latin-1 and spacing modifiers, Greek and Cyrillic
// letters, punctuation and symbols, the CJK blocks, Hangul syllables, private use,
// compatibility ideographs and the full- and half-width forms. Everything else (the
// combining marks, conjoining jamo, kana voicing marks, surrogates) takes the full path.
bool ConvertsAlone(char16_t c) {
  return (c >= 0x0001 && c < 0x0300) || (c >= 0x0370 && c < 0x0483) || (c >= 0x048A && c < 0x0530) ||
         (c >= 0x2000 && c < 0x20D0) || (c >= 0x2100 && c < 0x2C00) || (c >= 0x2E80 && c < 0x3099) ||
         (c >= 0x309B && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4) || (c >= 0xE000 && c < 0xFB00) ||
         (c >= 0xFE30 && c < 0xFFFE);
}

// GBK code of each BMP character: a byte value below 0x100, lead << 8 | trail for two
// bytes, 0 for a character that needs the full converter. The converter writes every
// character as one or two bytes ("?" for those GBK lacks), so no entry is empty.
using GbkTable = std::array<uint16_t, 0x10000>;

std::unique_ptr<GbkTable> BuildTable() {
  auto table = std::make_unique<GbkTable>();
  table->fill(0);
  // Every character that converts alone, each followed by a line feed, through the text
  // layer's converter in one call. No GBK trail byte is a line feed, so the reply splits
  // cleanly at them.
  std::string utf16le;
  utf16le.reserve(0x10000 * 4);
  auto append = [&](char16_t unit) {
    utf16le += static_cast<char>(unit & 0xFF);
    utf16le += static_cast<char>(unit >> 8);
  };
  for (uint32_t c = 1; c < 0x10000; ++c) {
    if (c == u'\n' || !ConvertsAlone(static_cast<char16_t>(c))) continue;
    append(static_cast<char16_t>(c));
    append(u'\n');
  }
  const Text gbk = Utf16ToAnsi(Bytes(std::move(utf16le)));
  const std::string_view out = gbk.view();
  std::size_t at = 0;
  for (uint32_t c = 1; c < 0x10000; ++c) {
    if (c == u'\n' || !ConvertsAlone(static_cast<char16_t>(c))) continue;
    const std::size_t end = out.find('\n', at);
    if (end == std::string_view::npos) return nullptr;
    const std::string_view bytes = out.substr(at, end - at);
    at = end + 1;
    if (bytes.size() == 1) {
      (*table)[c] = static_cast<unsigned char>(bytes[0]);
    } else if (bytes.size() == 2) {
      (*table)[c] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]));
    } else {
      return nullptr;  // not the shape expected: leave everything to the converter
    }
  }
  (*table)[u'\n'] = u'\n';
  return at == out.size() ? std::move(table) : nullptr;
}

const GbkTable* Table() {
  static const std::unique_ptr<GbkTable> table = BuildTable();
  return table.get();
}

Text FullConversion(std::u16string_view units) {
  std::string utf16le;
  utf16le.reserve(units.size() * 2 + 16);
  for (const char16_t unit : units) {
    if (unit == u'\n') {
      utf16le += '\r';
      utf16le += '\0';
    }
    utf16le += static_cast<char>(unit & 0xFF);
    utf16le += static_cast<char>(unit >> 8);
  }
  return Utf16ToAnsi(Bytes(std::move(utf16le)));
}

}  // namespace

Text BodyTextToGbk(std::u16string_view units) {
  const GbkTable* table = Table();
  if (table == nullptr) return FullConversion(units);
  std::string out(units.size() * 2, '\0');  // no unit gives more than two bytes
  std::size_t length = 0;
  for (const char16_t unit : units) {
    const uint16_t code = (*table)[unit];
    if (code == 0) return FullConversion(units);
    if (code == u'\n') {
      out[length++] = '\r';
      out[length++] = '\n';
    } else if (code < 0x100) {
      out[length++] = static_cast<char>(code);
    } else {
      out[length++] = static_cast<char>(code >> 8);
      out[length++] = static_cast<char>(code & 0xFF);
    }
  }
  out.resize(length);
  return Text(std::move(out));
}

}  // namespace lirato

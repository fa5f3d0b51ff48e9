/*
 * Decodes application/x-www-form-urlencoded text. PercentDecode turns escapes, and "+" under
 * PlusMeans::Space, into bytes. DecodeForm splits on "&" and the first "=" and runs each name and
 * value through PercentDecode. CountFields and FieldValue then search the resulting ordered list
 * by exact, case-sensitive name, and IsFormContentType checks a Content-Type value for this media
 * type.
 */
#include "service/protocol/form_decoding.h"

#include "text/case_fold.h"

namespace lirato::service {
namespace {

// Gives the value 0..15 of a hex digit of either case; -1 marks any other char, which
// PercentDecode treats as a bad escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, PlusMeans plus) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Two chars must follow the "%": for "%4" (size 2) at i 0, i + 2 is 2, not below 2, so it
      // fails; "%41" passes.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      // Skips the two digits just consumed; the loop's ++i then moves past the last one.
      i += 2;
    } else if (c == '+' && plus == PlusMeans::Space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<FormFields> DecodeForm(std::string_view text, PlusMeans plus) {
  FormFields fields;
  std::size_t start = 0;
  // The test is <= so that a trailing "&" yields one more, empty, item that is skipped. For empty
  // text the single empty item is skipped and no fields result.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    if (!item.empty()) {
      // Only the first "=" splits, so "a=b=c" gives name "a" and value "b=c".
      const std::size_t equals = item.find('=');
      const std::string_view rawName = item.substr(0, equals);
      const std::string_view rawValue =
          equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
      auto name = PercentDecode(rawName, plus);
      auto value = PercentDecode(rawValue, plus);
      if (!name || !value) return std::nullopt;
      fields.push_back({std::move(*name), std::move(*value)});
    }
    start = end + 1;
  }
  return fields;
}

int CountFields(const FormFields& fields, std::string_view name) {
  int count = 0;
  for (const auto& field : fields) count += field.name == name ? 1 : 0;
  return count;
}

std::optional<std::string> FieldValue(const FormFields& fields, std::string_view name) {
  for (const auto& field : fields) {
    if (field.name == name) return field.value;
  }
  return std::nullopt;
}

bool IsFormContentType(std::string_view contentType) {
  // The media type is everything before the first ";", so parameters such as charset are ignored.
  std::string_view media = contentType.substr(0, contentType.find(';'));
  const auto first = media.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  media = media.substr(first, media.find_last_not_of(" \t") - first + 1);
  return TextToLower(media) == Text("application/x-www-form-urlencoded");
}

}  // namespace lirato::service

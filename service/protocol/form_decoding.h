// Decoding of URL-encoded forms and query strings: percent escapes, "+" as space in
// form bodies, and the split into name/value fields.
//
//   auto fields = DecodeForm("tex=%E4%BD%A0&lan=zh", PlusMeans::Space);
//   // fields->at(0) == {"tex", "\xE4\xBD\xA0"}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lirato::service {

enum class PlusMeans { Space, Plus };

struct FormField {
  std::string name;
  std::string value;
  friend bool operator==(const FormField&, const FormField&) = default;
};
using FormFields = std::vector<FormField>;

// text with every "%XY" (hex digits of either case) turned into its byte; nullopt when a
// "%" is not followed by two hex digits. The result may hold any byte, zero included.
[[nodiscard]] std::optional<std::string> PercentDecode(std::string_view text, PlusMeans plus);

// The "&"-separated fields of a form or query, in order, names and values decoded. An
// empty input gives no fields; empty items ("a=1&&b=2") are skipped; an item without
// "=" is a name with an empty value. nullopt when any escape is bad.
[[nodiscard]] std::optional<FormFields> DecodeForm(std::string_view text, PlusMeans plus);

// How many fields carry name.
[[nodiscard]] int CountFields(const FormFields& fields, std::string_view name);

// Whether a Content-Type value names a URL-encoded form: its media type (before any ";",
// spaces and tabs around it dropped) is application/x-www-form-urlencoded in any case.
[[nodiscard]] bool IsFormContentType(std::string_view contentType);

// Value of the first field named name, or nullopt.
[[nodiscard]] std::optional<std::string> FieldValue(const FormFields& fields, std::string_view name);

}  // namespace lirato::service

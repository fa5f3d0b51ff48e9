// Character-aware searching in GBK text: a lead byte (0x80 and above) and its trail
// byte are one step, so a match never starts inside a two-byte character. Every
// search has the shape (text, sought, start, ignoreCase) and gives a 1-based
// position or -1. ignoreCase folds ASCII letters only.
//
//   TextFind("abcabc", "c", 4) == 6
//   TextBetween(reply, "access_token#引号:#引号", "#引号") is the JSON string value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace lirato {

// First occurrence at or after start (start < 1 counts as 1), or -1. An empty sought
// text gives 1 when the searched range is non-empty, else -1.
[[nodiscard]] int32_t TextFind(std::string_view text, std::string_view sought, int32_t start = 1,
                               bool ignoreCase = false);
// Last occurrence that ends at or before start - 1 (omitted start: the whole text; start <= 1:
// none), or -1. Calling again with the position found gives the occurrence before it.
[[nodiscard]] int32_t TextFindLast(std::string_view text, std::string_view sought,
                                   std::optional<int32_t> start = std::nullopt, bool ignoreCase = false);
// Every occurrence replaced, left to right, never overlapping; inserted text is not searched again.
[[nodiscard]] Text TextReplace(std::string_view text, std::string_view sought,
                               std::string_view replacement = {}, bool ignoreCase = false);
// Whether text begins with prefix (an empty prefix always fits).
[[nodiscard]] bool TextStartsWith(std::string_view text, std::string_view prefix, bool ignoreCase = false);
// The text before the first marker at or after start (start <= 0 counts as 1); empty when absent.
[[nodiscard]] Text TextLeftOf(std::string_view text, std::string_view marker, int32_t start = 1,
                              bool ignoreCase = false);
// The bytes strictly between the first leftMarker at or after start and the next rightMarker;
// empty when either is missing. "#引号" in either marker stands for a double quote.
[[nodiscard]] Text TextBetween(std::string_view text, std::string_view leftMarker, std::string_view rightMarker,
                               int32_t start = 1, bool ignoreCase = false);

}  // namespace lirato

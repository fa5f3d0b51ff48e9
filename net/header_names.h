// Header-block helpers shared by both request routines: capitalising header names and
// looking up one header's value. A header block is header lines joined by CR LF; a line's
// name is every byte before its first ':'. Names and markers compare case-sensitively.
//
//   NormalizeHeaderNames("accept: */*\r\nx-requested-with: y") == "Accept: */*\r\nX-Requested-With: y"
//   GetHeaderValue("Location: /next", "Location") == "/next"
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace lirato {

// Each line with its name's first letter and every letter after a '-' in the name made
// upper case (a-z only); every other byte and every line length stay as they were. Lines
// without ':' (empty ones included) are dropped; the result never ends with CR LF.
[[nodiscard]] Text NormalizeHeaderNames(std::string_view headerBlock);

// The word with its first byte upper-cased when it is a-z; empty stays empty.
[[nodiscard]] Text CapitalizeFirst(std::string_view word);

// The text after the last "name: " on the first line that starts with name (a prefix
// match: "Connection" matches "Connection-Info: x" and yields empty); empty when no line
// starts with name.
[[nodiscard]] Text GetHeaderValue(std::string_view headerBlock, std::string_view name);

// Everything after the last occurrence of marker that ends before start (omitted: the
// whole text); empty when there is none. ignoreCase folds ASCII letters only.
[[nodiscard]] Text TextRightOfLast(std::string_view text, std::string_view marker,
                                   std::optional<int32_t> start = std::nullopt, bool ignoreCase = false);

}  // namespace lirato

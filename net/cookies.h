// Cookie strings: items "name=value" separated by ';'. Strings made here join items with
// "; " and have no trailing separator. An item ending in "=deleted" is a deletion marker.
//
//   Text sent = "a=1; b=2", set = "a=3";
//   MergeCookies(&sent, &set) == "a=3; b=2"   // and sent becomes "a=3; b=2", set "a=3"
#pragma once

#include <string_view>

#include "text/text.h"
#include "text/text_array.h"

namespace lirato {

// The cookies of *newCookies first (they win over old ones of the same name), then the old
// cookies it does not name, in their old order; deletion markers are dropped and remove
// the old cookie of their name; exact duplicates collapse to the first. Every space is
// removed from both strings first, and both variables are rewritten: *newCookies gets its
// space-free form, *oldCookies the result. A null pointer reads as empty and is not written.
Text MergeCookies(Text* oldCookies, Text* newCookies);

// The bytes before the first '=' (the whole item when there is none), trimmed of spaces.
[[nodiscard]] Text CookieName(std::string_view item);

// True when some item's CookieName equals name exactly; false for an empty list.
[[nodiscard]] bool CookieListHasName(const TextArray& items, std::string_view name);

}  // namespace lirato

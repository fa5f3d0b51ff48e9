/*
 * Merges two cookie strings by item name. After all spaces are removed, both strings are split on
 * ';'. The new items come first, then each old item whose name is not yet present. Deletion
 * markers are dropped when joining, and the joined string then loses its trailing separator and
 * its exact duplicates.
 */
#include "net/cookies.h"

#include <string>

#include "net/distinct_pieces.h"
#include "text/search.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"

namespace lirato {
namespace {

constexpr std::string_view kDeletionMark = "=deleted";

bool IsDeletionMarker(std::string_view item) {
  // An item is a deletion marker when its last eight bytes are "=deleted", whatever comes before
  // them.
  return TextRight(item, TextLength(kDeletionMark)).view() == kDeletionMark;
}

}  // namespace

Text MergeCookies(Text* oldCookies, Text* newCookies) {
  const Text oldSpaceFree = TextRemoveSpaces(oldCookies ? oldCookies->view() : std::string_view{});
  const Text newSpaceFree = TextRemoveSpaces(newCookies ? newCookies->view() : std::string_view{});
  // Both caller variables get their space-free forms before merging, and the old one is
  // overwritten again with the result.
  if (oldCookies) *oldCookies = oldSpaceFree;
  if (newCookies) *newCookies = newSpaceFree;

  TextArray merged = TextSplit(newSpaceFree, ";");
  // merged grows here, so of several old items with one name only the first gets in.
  for (const Text& item : TextSplit(oldSpaceFree, ";")) {
    if (!CookieListHasName(merged, CookieName(item))) merged.push_back(item);
  }

  std::string joined;
  for (const Text& item : merged) {
    if (IsDeletionMarker(item)) continue;
    joined += item.view();
    joined += "; ";
  }
  // Cuts the final "; " that the loop leaves after the last item.
  Text result = RemoveDuplicateTexts(TextLeft(joined, TextLength(joined) - 2), "; ", true);
  if (oldCookies) *oldCookies = result;
  return result;
}

Text CookieName(std::string_view item) {
  const int32_t equals = TextFind(item, "=");
  // TextFind is 1-based, so equals − 1 bytes are exactly those before the '='.
  return TextTrim(equals == -1 ? Text(item) : TextLeft(item, equals - 1));
}

bool CookieListHasName(const TextArray& items, std::string_view name) {
  for (const Text& item : items) {
    if (CookieName(item).view() == name) return true;
  }
  return false;
}

}  // namespace lirato

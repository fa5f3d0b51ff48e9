/*
 * Rewrites a raw header block's names into dash-capitalized form and looks up a header's value,
 * using the text layer's 1-based positions where -1 means not found. NormalizeHeaderNames
 * capitalizes each dash-separated piece with CapitalizeFirst; GetHeaderValue cuts with
 * TextRightOfLast.
 */
#include "net/header_names.h"

#include <string>

#include "text/case_fold.h"
#include "text/search.h"
#include "text/slice.h"
#include "text/split.h"

namespace lirato {

Text NormalizeHeaderNames(std::string_view headerBlock) {
  std::string result;
  result.reserve(headerBlock.size() + 2);
  for (const Text& line : TextSplit(headerBlock, "\r\n")) {
    const int32_t colon = TextFind(line, ":");
    // Lines without a colon, such as the blank line ending the block, are left out.
    if (colon == -1) continue;
    const Text name = TextLeft(line, colon - 1);
    Text newName;
    if (TextFind(name, "-") == -1) {
      newName = CapitalizeFirst(name);
    } else {
      bool first = true;
      for (const Text& piece : TextSplit(name, "-")) {
        if (!first) newName += "-";
        newName += CapitalizeFirst(piece);
        first = false;
      }
    }
    // The rest is taken from the line itself, so a trailing '-' that the split dropped
    // from the name comes back and the line keeps its length.
    result += newName.view();
    result += TextRight(line, line.length() - newName.length()).view();
    result += "\r\n";
  }
  // Drops the CR LF after the last kept line.
  return TextLeft(result, TextLength(result) - 2);
}

Text CapitalizeFirst(std::string_view word) {
  // Only the first byte is upper-cased and the rest keeps its case: "eTag" gives "ETag".
  return TextToUpper(TextLeft(word, 1)) + TextMid(word, 2, TextLength(word) - 1);
}

Text GetHeaderValue(std::string_view headerBlock, std::string_view name) {
  for (const Text& line : TextSplit(headerBlock, "\r\n")) {
    // A case-exact prefix match, so "Content" also matches a Content-Type line; the first such
    // line wins.
    if (TextLeft(line, TextLength(name)).view() == name) {
      return TextRightOfLast(line, TextConcat({name, ": "}));
    }
  }
  return {};
}

Text TextRightOfLast(std::string_view text, std::string_view marker, std::optional<int32_t> start,
                     bool ignoreCase) {
  const int32_t at = TextFindLast(text, marker, start, ignoreCase);
  if (at == -1) return {};
  // For "Host: a" and marker "Host: " found at 1: 7 - 6 - 1 + 1 = 1 byte, "a".
  return TextRight(text, TextLength(text) - TextLength(marker) - at + 1);
}

}  // namespace lirato

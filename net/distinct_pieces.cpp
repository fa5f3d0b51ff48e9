#include "net/distinct_pieces.h"

#include <string>

#include "text/slice.h"
#include "text/split.h"

namespace lirato {
namespace {

// GBK's lead bytes run from 0x81; unlike the text layer's stepping, which pairs every byte
// of 0x80 and above, cutting into characters here leaves 0x80 (the euro sign) alone.
constexpr unsigned char kFirstLeadByte = 0x81;

}  // namespace

Text RemoveDuplicateTexts(std::string_view text, std::string_view separator, bool splitAtSeparator) {
  TextArray pieces;
  if (splitAtSeparator) {
    pieces = TextSplit(text, separator);
  } else {
    SplitIntoCharacters(text, &pieces);
  }
  TextArray taken;
  std::string output;
  for (const Text& piece : pieces) {
    if (FindInTextArray(taken, piece) != -1) continue;
    taken.push_back(piece);
    output += piece.view();
    output += separator;
  }
  return TextLeft(output, TextLength(output) - TextLength(separator));
}

int32_t SplitIntoCharacters(std::string_view text, TextArray* items) {
  items->clear();
  const std::size_t n = text.size();
  for (std::size_t at = 0; at < n;) {
    const auto current = static_cast<unsigned char>(text[at]);
    const bool moreFollows = at + 1 < n;
    const bool pair = moreFollows && (current >= kFirstLeadByte || (current == '\r' && text[at + 1] == '\n'));
    const std::size_t width = pair ? 2 : 1;
    items->emplace_back(text.substr(at, width));
    at += width;
  }
  return static_cast<int32_t>(items->size());
}

int32_t FindInTextArray(const TextArray& items, std::string_view value) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].view() == value) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

}  // namespace lirato

#include "text/spaces.h"

#include <string>

#include "text/gbk_scan.h"

namespace lirato {
namespace {

// Width of the space character at offset (a character start), or 0 when it is none.
std::size_t SpaceWidthAt(std::string_view text, std::size_t offset) {
  const unsigned char c = gbk::ByteAt(text, offset);
  if (c == ' ') return 1;
  if (c == gbk::kIdeographicSpaceByte && offset + 1 < text.size() &&
      gbk::ByteAt(text, offset + 1) == gbk::kIdeographicSpaceByte) {
    return 2;
  }
  return 0;
}

}  // namespace

Text TextTrim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t width = SpaceWidthAt(text, begin);
    if (width == 0) break;
    begin += width;
  }
  if (begin == text.size()) return {};

  // Trailing spaces lie within the final stretch of 0x20 and 0xA1 bytes; find the first
  // character start in that stretch, then step through it.
  std::size_t stretch = text.size();
  while (stretch > begin && (gbk::ByteAt(text, stretch - 1) == ' ' ||
                             gbk::ByteAt(text, stretch - 1) == gbk::kIdeographicSpaceByte)) {
    --stretch;
  }
  std::size_t end = text.size();
  if (stretch < text.size()) {
    gbk::CharacterStarts starts(text, begin);
    end = starts.BeginsAt(stretch) ? stretch : stretch + 1;
    gbk::ForEachCharacter(text, end, [&](std::size_t at, std::size_t width) {
      if (SpaceWidthAt(text, at) == 0) end = at + width;
    });
  }
  return Text(text.substr(begin, end - begin));
}

Text TextRemoveSpaces(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  gbk::CharacterSeeker candidates(text, 0, text.size(), ' ', gbk::kIdeographicSpaceByte);
  std::size_t copied = 0;
  for (std::size_t at = candidates.Next(0); at != gbk::kNotFound;) {
    const std::size_t width = SpaceWidthAt(text, at);
    if (width == 0) {
      at = candidates.Next(gbk::NextCharacter(text, at));
      continue;
    }
    kept.append(text, copied, at - copied);
    copied = at + width;
    at = candidates.Next(copied);
  }
  kept.append(text, copied);
  return Text(std::move(kept));
}

Text BlankText(int32_t n) {
  if (n <= 0) return {};
  return Text(std::string(static_cast<std::size_t>(n), ' '));
}

}  // namespace lirato

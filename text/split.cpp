/*
 * Splits GBK text at every non-overlapping separator match. Each search resumes at the start of
 * the next piece, so "a,,b" yields an empty middle piece. Only a non-empty tail is kept.
 */
#include "text/split.h"

#include "text/gbk_scan.h"

namespace lirato {

TextArray TextSplit(std::string_view text, std::string_view separator) {
  TextArray pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  gbk::MatchFinder finder(text, separator, 0, false);
  std::size_t pieceStart = 0;
  for (std::size_t at = finder.Next(0); at != gbk::kNotFound; at = finder.Next(pieceStart)) {
    pieces.emplace_back(text.substr(pieceStart, at - pieceStart));
    pieceStart = finder.RestartAfterMatch(at);
  }
  if (pieceStart < text.size()) pieces.emplace_back(text.substr(pieceStart));
  return pieces;
}

}  // namespace lirato

// Cutting a long UTF-8 text into the pieces espeak-ng speaks one after another, so that
// no clause grows past what it handles well and a cancelled job stops soon: a piece ends
// after the last sentence end that fits, else after the last clause mark, else at the last
// character boundary.
//
//   SpeechPieces("你好。再见。", 9) == {"你好。", "再见。"}
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lirato::service {

// Sentence ends: 。！？.!?… and line feeds (the front-end's pinyin ends its sentences in "."); clause marks: ，、；：,;: (full- or half-width).
// Pieces are views into text; joined they give text back. None is empty or longer than
// maxBytes, except that a single character longer than maxBytes stands alone. Empty text:
// no pieces. Invalid UTF-8 is cut at maxBytes.
[[nodiscard]] std::vector<std::string_view> SpeechPieces(std::string_view text, std::size_t maxBytes);

}  // namespace lirato::service

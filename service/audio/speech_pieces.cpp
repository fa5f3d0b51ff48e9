/*
 * Cuts text greedily from the front: each piece is the longest prefix within maxBytes that ends
 * after a sentence end, else after a clause mark, else at the start of a UTF-8 character.
 */
#include "service/audio/speech_pieces.h"

#include <array>

namespace lirato::service {
namespace {

constexpr std::array<std::string_view, 8> kSentenceEnds = {"。", "！", "？", ".", "!", "?", "…", "\n"};
constexpr std::array<std::string_view, 7> kClauseMarks = {"，", "、", "；", "：", ",", ";", ":"};

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The end of the last mark of marks that lies wholly inside window, or 0.
template <std::size_t N>
std::size_t AfterLastMark(std::string_view window, const std::array<std::string_view, N>& marks) {
  std::size_t best = 0;
  for (const auto mark : marks) {
    const auto at = window.rfind(mark);
    if (at != std::string_view::npos && at + mark.size() > best) best = at + mark.size();
  }
  return best;
}

}  // namespace

std::vector<std::string_view> SpeechPieces(std::string_view text, std::size_t maxBytes) {
  if (maxBytes == 0) maxBytes = 1;
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    if (text.size() <= maxBytes) {
      pieces.push_back(text);
      break;
    }
    const std::string_view window = text.substr(0, maxBytes);
    // A sentence end anywhere in the window wins over a later clause mark.
    std::size_t cut = AfterLastMark(window, kSentenceEnds);
    if (cut == 0) cut = AfterLastMark(window, kClauseMarks);
    // No mark: back off from maxBytes until text[cut] starts a character; text is longer than
    // maxBytes here, so text[cut] exists.
    if (cut == 0) {
      cut = maxBytes;
      while (cut > 0 && IsContinuation(text[cut])) --cut;
      if (cut == 0) {
        // One character wider than maxBytes: it goes alone.
        cut = 1;
        while (cut < text.size() && IsContinuation(text[cut])) ++cut;
      }
    }
    // With "你好。再见。" and 9, the window is the first 9 bytes, "。" ends at 9, and the 9 bytes left
    // then fit whole.
    pieces.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  return pieces;
}

}  // namespace lirato::service

/*
 * Walks a comma-separated Transfer-Encoding value one member at a time. It checks each name
 * against the token grammar and counts bare chunked members, then sorts the list into one of four
 * outcomes. Malformed wins over Unsupported, and Unsupported wins over Chunked.
 */
#include "service/protocol/transfer_coding.h"

#include <string>

namespace lirato::service {
namespace {

// RFC 9110 tchar.
bool IsTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Case is folded for ASCII letters only: "Chunked" and "CHUNKED" match, and other bytes compare as
// they are.
bool IsChunked(std::string_view name) {
  constexpr std::string_view kChunked = "chunked";
  if (name.size() != kChunked.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != kChunked[i]) return false;
  }
  return true;
}

}  // namespace

TransferCodings CheckTransferCodings(std::string_view fieldValue, bool present) {
  if (!present) return TransferCodings::None;
  bool other = false;
  bool chunkedLast = false;
  int chunked = 0;
  std::size_t at = 0;
  do {
    const auto comma = fieldValue.find(',', at);
    // When comma is npos, substr clamps to the end of the value and takes the last member.
    const std::string_view member = TrimSpace(fieldValue.substr(at, comma - at));
    // Moving past the end stops the loop after the last member. A trailing comma ("chunked,")
    // leaves at equal to size, so one more, empty member is read and the list is Malformed.
    at = comma == std::string_view::npos ? fieldValue.size() + 1 : comma + 1;
    if (member.empty()) return TransferCodings::Malformed;
    const auto semicolon = member.find(';');
    const std::string_view name = TrimSpace(member.substr(0, semicolon));
    if (name.empty()) return TransferCodings::Malformed;
    for (const char c : name) {
      if (!IsTokenChar(static_cast<unsigned char>(c))) return TransferCodings::Malformed;
    }
    // Only chunked with no parameters counts; "chunked;x=1" is treated as another coding. After
    // the loop, chunkedLast describes the final member.
    chunkedLast = IsChunked(name) && semicolon == std::string_view::npos;
    if (chunkedLast) {
      ++chunked;
    } else {
      other = true;
    }
  } while (at <= fieldValue.size());
  // A request body must end in chunked, and chunked applies once (RFC 9112 section 6.1).
  if (chunked > 1 || (chunked == 1 && !chunkedLast)) return TransferCodings::Malformed;
  if (other) return TransferCodings::Unsupported;
  return TransferCodings::Chunked;
}

}  // namespace lirato::service

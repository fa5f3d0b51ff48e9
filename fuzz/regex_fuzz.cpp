// RegexObject on any pattern and GBK text: it never crashes or hangs (the run's time-out
// catches a pattern that backtracks without end), matches start and end on character
// boundaries, come in order without overlapping ("$&" as replacement gives the text
// back), every match and group is a piece of the text, positions point at it.
//
// Input: options byte, then a pattern (at most 64 bytes are used), a text (at most 1024,
// the size of the charset window) and a replacement, separated by zero bytes.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_text.h"
#include "text/regex_object.h"

using namespace lirato;
using namespace lirato::fuzz;

namespace {

constexpr std::size_t kMaxPattern = 64;
constexpr std::size_t kMaxText = 1024;

// Each match wrapped in marker bytes that the text does not hold.
constexpr char kOpen = '\x01';
constexpr char kClose = '\x02';

void CheckMarkedMatches(const RegexObject& re, std::string_view text, int32_t count) {
  if (text.find(kOpen) != std::string_view::npos || text.find(kClose) != std::string_view::npos) return;
  const Text marked = re.Replace(std::string{kOpen} + "$&" + kClose);
  std::size_t offset = 0;  // in the text
  int32_t opened = 0;
  bool inside = false;
  for (const char c : marked.view()) {
    if (c == kOpen || c == kClose) {
      FUZZ_CHECK(inside == (c == kClose));
      inside = !inside;
      if (c == kOpen) ++opened;
      FUZZ_CHECK(offset == text.size() || ref::IsCharacterStart(text, 0, offset));
      continue;
    }
    FUZZ_CHECK(offset < text.size() && text[offset] == c);
    ++offset;
  }
  FUZZ_CHECK(!inside && offset == text.size() && opened == count);
}

void CheckCompiled(const RegexObject& re, std::string_view text, std::string_view replacement, bool ignoreCase,
                   bool globalMatch) {
  const int32_t count = re.MatchCount();
  FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= text.size() + 1);
  if (!globalMatch) FUZZ_CHECK(count <= 1);

  std::size_t matched = 0;
  for (int32_t i = 1; i <= count; ++i) {
    int32_t position = 0;
    const Text value = re.MatchText(i, &position);
    FUZZ_CHECK(!HasZeroByte(value.view()));
    matched += value.size();
    if (value.empty()) continue;
    FUZZ_CHECK(position >= 0 && static_cast<std::size_t>(position) + value.size() <= text.size());
    FUZZ_CHECK(ref::IsCharacterStart(text, 0, static_cast<std::size_t>(position)));
    // The search starts a character early, so it may stop on a neighbour equal to the
    // match (ignoring the case of one-byte letters when the object does).
    FUZZ_CHECK(ref::MatchesAt(text, static_cast<std::size_t>(position), value.view(), ignoreCase));

    const int32_t groups = re.SubMatchCount();
    for (int32_t g = 1; g <= groups && g <= 8; ++g) {
      int32_t groupPosition = 0;
      const Text group = re.SubMatchText(i, g, &groupPosition);
      FUZZ_CHECK(text.find(group.view()) != std::string_view::npos);
      FUZZ_CHECK(groupPosition == -2 || groupPosition >= 0);
    }
  }
  int32_t position = 0;
  FUZZ_CHECK(re.MatchText(count + 1, &position).empty() && position == -2);
  FUZZ_CHECK(re.MatchText(0, &position).empty() && position == -2);
  FUZZ_CHECK(re.SubMatchText(1, 0).empty());

  FUZZ_CHECK(re.Replace("$&").view() == text);
  FUZZ_CHECK(re.Replace().size() == text.size() - matched);
  FUZZ_CHECK(re.Replace("$$").size() == text.size() - matched + static_cast<std::size_t>(count));
  FUZZ_CHECK(!HasZeroByte(re.Replace(replacement).view()));
  CheckMarkedMatches(re, text, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const std::string_view pattern = in.Field().substr(0, kMaxPattern);
  const std::string_view text = in.Field().substr(0, kMaxText);
  const std::string_view replacement = in.Field();

  const bool caseSensitive = options & 0x01;
  const bool multiline = !(options & 0x02);
  const bool globalMatch = !(options & 0x04);
  const bool quoteMarkers = options & 0x08;

  RegexObject re;
  FUZZ_CHECK(re.MatchCount() == 0 && re.Replace("x").empty() && re.GetPattern().empty());
  const bool compiled = re.Create(pattern, text, caseSensitive, multiline, globalMatch, quoteMarkers);
  const std::string expectedPattern = quoteMarkers ? ref::Replace(pattern, ref::kQuoteWord, "\"") : std::string(pattern);
  FUZZ_CHECK(re.GetPattern().view() == expectedPattern);
  if (!compiled) {
    FUZZ_CHECK(re.MatchCount() == 0 && re.SubMatchCount() == 0);
    FUZZ_CHECK(re.Replace("x").empty());
    int32_t position = 0;
    FUZZ_CHECK(re.MatchText(1, &position).empty() && position == -2);
    return 0;
  }
  CheckCompiled(re, text, replacement, !caseSensitive, globalMatch);

  // A copy answers the same; a new Create replaces everything.
  const RegexObject copy = re;
  FUZZ_CHECK(copy.MatchCount() == re.MatchCount() && copy.Replace("$&").view() == text);
  RegexObject again = re;
  FUZZ_CHECK(again.Create("(", text) == false && again.MatchCount() == 0);
  return 0;
}

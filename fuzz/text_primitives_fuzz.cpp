// The character-aware text routines against plain step-by-step versions of their rules,
// plus the properties callers lean on: split pieces join back, positions fall on
// character starts, trimming leaves a substring, folding keeps lengths.
//
// Input: options byte, start byte, count byte, then text, sought and replacement
// separated by zero bytes.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_text.h"
#include "text/case_fold.h"
#include "text/number_text.h"
#include "text/search.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"

using namespace lirato;
using namespace lirato::fuzz;

namespace {

// Maps the options and start bytes to a start position. Bit 0x10 gives INT32_MAX and is checked
// before 0x20, which gives INT32_MIN, so setting both gives INT32_MAX. Otherwise the start byte is
// read as signed, from −128 to 127; for example 0xFE gives −2. Only the main routine calls this,
// and only when a start is given.
int32_t StartFrom(uint8_t options, uint8_t startByte) {
  if (options & 0x10) return INT32_MAX;
  if (options & 0x20) return INT32_MIN;
  return static_cast<int8_t>(startByte);
}

// Each search routine must match its reference version, and each found position must also meet the
// properties checked below. Positions are 1-based, and −1 means not found.
void CheckSearches(std::string_view text, std::string_view sought, std::string_view replacement, int32_t start,
                   bool ignoreCase, bool startGiven) {
  const int32_t found = TextFind(text, sought, start, ignoreCase);
  FUZZ_CHECK(found == ref::Find(text, sought, start, ignoreCase));
  if (found != -1 && !sought.empty()) {
    // A start below 1 is checked as if the search began at the first byte. For example, start 5
    // gives byte offset 4, and start −3 gives 0.
    const std::size_t offset = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
    // The 1-based match must lie wholly inside the text: for a 10-byte text and a 3-byte sought,
    // found ≤ 8.
    FUZZ_CHECK(found >= 1 && static_cast<std::size_t>(found) + sought.size() - 1 <= text.size());
    FUZZ_CHECK(static_cast<std::size_t>(found) - 1 >= offset);
    // The match begins on a character boundary counted from offset, never on the trail byte of a
    // two-byte character.
    FUZZ_CHECK(ref::IsCharacterStart(text, offset, static_cast<std::size_t>(found) - 1));
    FUZZ_CHECK(ref::MatchesAt(text, static_cast<std::size_t>(found) - 1, sought, ignoreCase));
  }

  // FindLast is given no start at all unless the options asked for one.
  const std::optional<int32_t> lastStart = startGiven ? std::optional<int32_t>(start) : std::nullopt;
  const int32_t last = TextFindLast(text, sought, lastStart, ignoreCase);
  FUZZ_CHECK(last == ref::FindLast(text, sought, lastStart, ignoreCase));
  if (last != -1 && !sought.empty()) {
    FUZZ_CHECK(ref::IsCharacterStart(text, 0, static_cast<std::size_t>(last) - 1));
    FUZZ_CHECK(ref::MatchesAt(text, static_cast<std::size_t>(last) - 1, sought, ignoreCase));
    // With a start given, the whole match ends before it. For start 10 and a 3-byte sought, last ≤
    // 7. The sum is taken in 64 bits because start may be INT32_MAX.
    if (startGiven) FUZZ_CHECK(static_cast<int64_t>(last) + static_cast<int64_t>(sought.size()) <= start);
    // Asking again from the occurrence found gives the one before it.
    const int32_t previous = TextFindLast(text, sought, last, ignoreCase);
    FUZZ_CHECK(previous == -1 || previous < last);
  }

  const Text replaced = TextReplace(text, sought, replacement, ignoreCase);
  // The replacement result must hold no zero byte.
  FUZZ_CHECK(!HasZeroByte(replaced.view()));
  FUZZ_CHECK(replaced.view() == ref::Replace(text, sought, replacement, ignoreCase));
  // Replacing sought with itself, case-sensitively, must give the text back unchanged.
  FUZZ_CHECK(TextReplace(text, sought, sought, false).view() == text);
  // With a non-empty sought that never occurs from position 1, the replacement must leave the text
  // as it was.
  if (!sought.empty() && TextFind(text, sought, 1, ignoreCase) == -1) FUZZ_CHECK(replaced.view() == text);

  // The replacement field also serves as the closing marker for TextBetween.
  FUZZ_CHECK(TextLeftOf(text, sought, start, ignoreCase).view() == ref::LeftOf(text, sought, start, ignoreCase));
  FUZZ_CHECK(TextBetween(text, sought, replacement, start, ignoreCase).view() ==
             ref::Between(text, sought, replacement, start, ignoreCase));
}

// The fuzz driver passes the sought field as the separator. Each piece must equal the reference
// split and hold no zero byte.
void CheckSplit(std::string_view text, std::string_view separator) {
  const TextArray pieces = TextSplit(text, separator);
  std::vector<std::string> expected = ref::Split(text, separator);
  FUZZ_CHECK(pieces.size() == expected.size());
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    FUZZ_CHECK(pieces[i].view() == expected[i]);
    FUZZ_CHECK(!HasZeroByte(pieces[i].view()));
    if (i > 0) joined += separator;
    joined += pieces[i].view();
  }
  // Joined with the separator the pieces give the text back, less one final separator.
  FUZZ_CHECK(joined == text || (!separator.empty() && joined + std::string(separator) == text));
  // An empty text splits into no pieces, not into one empty piece.
  if (text.empty()) FUZZ_CHECK(pieces.empty());
  // An empty separator never splits a non-empty text: the one piece is the whole text.
  if (!text.empty() && separator.empty()) FUZZ_CHECK(pieces.size() == 1);
}

void CheckSpacesAndFolding(std::string_view text) {
  // When the text ends in a lead byte with no trail byte, the checks below skip the reference
  // comparisons and the idempotence checks.
  const bool loneLead = ref::EndsInLoneLead(text);

  const Text trimmed = TextTrim(text);
  // Trimming only cuts bytes away, so the result occurs somewhere in the text.
  FUZZ_CHECK(text.find(trimmed.view()) != std::string_view::npos);
  // A non-empty trimmed result has no space width left at its front.
  if (!trimmed.empty()) FUZZ_CHECK(ref::SpaceWidth(trimmed.view(), 0) == 0);
  if (!loneLead) {
    FUZZ_CHECK(trimmed.view() == ref::Trim(text));
    FUZZ_CHECK(TextTrim(trimmed).view() == trimmed.view());
  }

  const Text spaceless = TextRemoveSpaces(text);
  FUZZ_CHECK(spaceless.size() <= text.size());
  if (!loneLead) {
    FUZZ_CHECK(spaceless.view() == ref::RemoveSpaces(text));
    FUZZ_CHECK(TextRemoveSpaces(spaceless).view() == spaceless.view());
  }

  const Text upper = TextToUpper(text);
  const Text lower = TextToLower(text);
  // Case folding changes bytes in place and never changes the length.
  FUZZ_CHECK(upper.size() == text.size() && lower.size() == text.size());
  FUZZ_CHECK(upper.view() == ref::FoldCase(text, true));
  FUZZ_CHECK(lower.view() == ref::FoldCase(text, false));
  // The loop steps character by character; when a character starts with a lead byte, its two bytes
  // must come through upper-casing unchanged.
  for (std::size_t at = 0; at < text.size(); at = ref::Step(text, at)) {
    if (ref::IsLead(text[at])) FUZZ_CHECK(upper.view().substr(at, 2) == text.substr(at, 2));
  }
  // Upper and lower forms of the same text compare equal when case is ignored.
  FUZZ_CHECK(TextEqualsIgnoreCase(upper, lower));
  FUZZ_CHECK(TextEqualsIgnoreCase(text, upper));

  const Text half = TextToHalfWidth(text);
  // Half-width conversion can shrink the text but never lengthen it.
  FUZZ_CHECK(half.size() <= text.size());
  FUZZ_CHECK(!HasZeroByte(half.view()));
  FUZZ_CHECK(half.view() == ref::HalfWidth(text));

  FUZZ_CHECK(TextToInt(text) == ref::ToInt(text));
}

void CheckSlices(std::string_view a, std::string_view b, int32_t start, int32_t count) {
  // TextLength counts bytes, so a two-byte character counts as 2.
  FUZZ_CHECK(TextLength(a) == static_cast<int32_t>(a.size()));
  FUZZ_CHECK(TextLeft(a, count).view() == ref::Left(a, count));
  FUZZ_CHECK(TextRight(a, count).view() == ref::Right(a, count));
  FUZZ_CHECK(TextMid(a, start, count).view() == ref::Mid(a, start, count));
  FUZZ_CHECK(TextConcat({a, b}).view() == std::string(a) + std::string(b));

  const int order = TextCompare(a, b);
  const int bytewise = a.compare(b);  // unsigned bytes, through char_traits<char>
  // TextCompare must give the sign of the bytewise comparison as exactly −1, 0 or 1.
  FUZZ_CHECK(order == (bytewise < 0 ? -1 : (bytewise > 0 ? 1 : 0)));
  // Swapping the arguments negates the result.
  FUZZ_CHECK(TextCompare(b, a) == -order);

  const bool same = TextEqualsIgnoreCase(a, b);
  FUZZ_CHECK(same == ref::EqualsIgnoreCase(a, b));
  FUZZ_CHECK(same == TextEqualsIgnoreCase(b, a));
  FUZZ_CHECK(TextEqualsIgnoreCase(a, a));

  // CharCode gives the first byte as a signed value, so 0xB0 gives −80, and an empty text gives 0.
  FUZZ_CHECK(CharCode(a) == (a.empty() ? 0 : static_cast<int8_t>(a[0])));
  const Text hex = HexText(start);
  // HexText writes the 32-bit unsigned value of start in upper-case hex; for example, −1 must
  // parse back to 0xFFFFFFFF.
  FUZZ_CHECK(std::strtoul(hex.c_str(), nullptr, 16) == static_cast<uint32_t>(start));
  FUZZ_CHECK(hex.view().find_first_not_of("0123456789ABCDEF") == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const uint8_t startByte = in.Byte();
  // The count is signed, from −128 to 127, so negative counts reach the slicing routines.
  const auto count = static_cast<int8_t>(in.Byte());
  const std::string_view text = in.Field();
  const std::string_view sought = in.Field();
  const std::string_view replacement = in.Field();

  // Bit 0x01 ignores case and bit 0x02 marks a start as given. Without bit 0x02 the start is 1.
  const bool ignoreCase = options & 0x01;
  const bool startGiven = options & 0x02;
  const int32_t start = startGiven ? StartFrom(options, startByte) : 1;

  CheckSearches(text, sought, replacement, start, ignoreCase, startGiven);
  CheckSplit(text, sought);
  CheckSpacesAndFolding(text);
  // The sought field is reused as the second string for concatenation and comparison.
  CheckSlices(text, sought, start, count);
  return 0;
}

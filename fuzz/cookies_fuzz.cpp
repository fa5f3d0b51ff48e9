// Cookie merging and the distinct-pieces helpers: the merge follows its rule step by step,
// rewrites both variables as promised, and its result has no duplicate items, no deletion
// markers and no spaces inside items; splitting into characters loses no byte.
//
// Input: options byte, then old cookies, new cookies and a separator separated by zero bytes.
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_text.h"
#include "net/cookies.h"
#include "net/distinct_pieces.h"
#include "text/spaces.h"

using namespace lirato;
using namespace lirato::fuzz;

namespace {

constexpr std::string_view kDeleted = "=deleted";

// Trimming and space removal are the text layer's own, checked by their own target; what
// they keep of a text that ends in a lone lead byte is theirs to choose.
std::string CookieNameByRule(std::string_view item) {
  const int32_t equals = ref::Find(item, "=");
  return TextTrim(equals == -1 ? std::string(item) : ref::Left(item, equals - 1)).str();
}

bool HasNameByRule(const std::vector<std::string>& items, std::string_view name) {
  for (const std::string& item : items) {
    if (CookieNameByRule(item) == name) return true;
  }
  return false;
}

std::vector<std::string> CharactersByRule(std::string_view text) {
  std::vector<std::string> units;
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const bool pair = at + 1 < text.size() && (c >= 0x81 || (c == '\r' && text[at + 1] == '\n'));
    units.emplace_back(text.substr(at, pair ? 2 : 1));
    at += pair ? 2 : 1;
  }
  return units;
}

std::string RemoveDuplicatesByRule(std::string_view text, std::string_view separator, bool splitAtSeparator) {
  const std::vector<std::string> pieces = splitAtSeparator ? ref::Split(text, separator) : CharactersByRule(text);
  std::set<std::string> taken;
  std::string out;
  for (const std::string& piece : pieces) {
    if (!taken.insert(piece).second) continue;
    out += piece;
    out += separator;
  }
  return ref::Left(out, static_cast<int64_t>(out.size()) - static_cast<int64_t>(separator.size()));
}

std::string MergeByRule(std::string_view oldCookies, std::string_view newCookies) {
  const std::string oldFree = TextRemoveSpaces(oldCookies).str();
  const std::string newFree = TextRemoveSpaces(newCookies).str();
  std::vector<std::string> merged = ref::Split(newFree, ";");
  for (const std::string& item : ref::Split(oldFree, ";")) {
    if (!HasNameByRule(merged, CookieNameByRule(item))) merged.push_back(item);
  }
  std::string joined;
  for (const std::string& item : merged) {
    if (ref::Right(item, kDeleted.size()) == kDeleted) continue;
    joined += item + "; ";
  }
  return RemoveDuplicatesByRule(ref::Left(joined, static_cast<int64_t>(joined.size()) - 2), "; ", true);
}

void CheckMerge(std::string_view oldIn, std::string_view newIn) {
  Text oldCookies(oldIn);
  Text newCookies(newIn);
  const Text merged = MergeCookies(&oldCookies, &newCookies);
  FUZZ_CHECK(!HasZeroByte(merged.view()));
  FUZZ_CHECK(merged.view() == MergeByRule(oldIn, newIn));
  FUZZ_CHECK(oldCookies == merged);
  FUZZ_CHECK(newCookies == TextRemoveSpaces(newIn));
  if (oldIn.empty() && newIn.empty()) FUZZ_CHECK(merged.empty());

  // Null pointers read as empty.
  Text newAgain(newIn);
  FUZZ_CHECK(MergeCookies(nullptr, &newAgain) == MergeCookies(nullptr, &newAgain));
  Text oldAgain(oldIn);
  FUZZ_CHECK(MergeCookies(&oldAgain, nullptr).view() == MergeByRule(oldIn, {}));

  const std::vector<std::string> items = ref::Split(merged.view(), "; ");
  std::set<std::string> seen;
  for (const std::string& item : items) {
    FUZZ_CHECK(seen.insert(item).second);
    FUZZ_CHECK(ref::Right(item, kDeleted.size()) != kDeleted);
  }
  // Items are space-free, unless a lone lead byte at the end of an input swallowed the
  // separator after it (such a text is not GBK; what it becomes is not specified).
  if (!ref::EndsInLoneLead(TextRemoveSpaces(oldIn).view()) && !ref::EndsInLoneLead(newCookies.view())) {
    for (const std::string& item : items) FUZZ_CHECK(ref::RemoveSpaces(item) == item);
  }

  // A new cookie wins over an old one of its name: every non-empty new item that is no
  // deletion marker is in the result, and the old items named by the new string are not.
  if (!ref::EndsInLoneLead(newCookies.view()) && !ref::EndsInLoneLead(TextRemoveSpaces(oldIn).view())) {
    const std::vector<std::string> newItems = ref::Split(newCookies.view(), ";");
    for (const std::string& item : newItems) {
      // An empty item that ends the joined string goes with its separator.
      if (item.empty() || ref::Right(item, kDeleted.size()) == kDeleted) continue;
      FUZZ_CHECK(seen.count(item) == 1);
    }
    for (const std::string& item : ref::Split(TextRemoveSpaces(oldIn).view(), ";")) {
      if (HasNameByRule(newItems, CookieNameByRule(item)) && seen.count(item) == 1) {
        bool alsoNew = false;
        for (const std::string& n : newItems) alsoNew = alsoNew || n == item;
        FUZZ_CHECK(alsoNew);
      }
    }
  }
}

void CheckPieces(std::string_view text, std::string_view separator) {
  TextArray units;
  const int32_t count = SplitIntoCharacters(text, &units);
  FUZZ_CHECK(count == static_cast<int32_t>(units.size()));
  const std::vector<std::string> expected = CharactersByRule(text);
  FUZZ_CHECK(units.size() == expected.size());
  std::string joined;
  for (std::size_t i = 0; i < units.size(); ++i) {
    FUZZ_CHECK(units[i].view() == expected[i]);
    joined += units[i].view();
  }
  FUZZ_CHECK(joined == text);

  for (const bool split : {true, false}) {
    const Text distinct = RemoveDuplicateTexts(text, separator, split);
    FUZZ_CHECK(distinct.view() == RemoveDuplicatesByRule(text, separator, split));
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    const int32_t at = FindInTextArray(units, units[i]);
    FUZZ_CHECK(at >= 1 && static_cast<std::size_t>(at) <= i + 1 && units[static_cast<std::size_t>(at) - 1] == units[i]);
  }
  FUZZ_CHECK(FindInTextArray({}, text) == -1);

  const Text name = CookieName(text);
  FUZZ_CHECK(name.view() == CookieNameByRule(text));
  FUZZ_CHECK(CookieListHasName(units, name) == HasNameByRule(expected, name.view()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  in.Byte();  // options, for later use; keeps the seed layout of the other targets
  const std::string_view oldCookies = in.Field();
  const std::string_view newCookies = in.Field();
  const std::string_view separator = in.Field();

  CheckMerge(oldCookies, newCookies);
  CheckPieces(oldCookies, separator);
  return 0;
}

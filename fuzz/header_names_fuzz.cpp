// Header-name normalisation and header lookup: every kept line keeps its length and its
// colon, names change only in letters at their start and after a '-', lines without a
// colon go, the block never ends in CR LF, a second pass changes nothing; the lookup
// finds a value placed on the first line. Both are also compared with their rules
// written out step by step.
//
// Input: options byte, start byte, then a header block, a name and a value separated by
// zero bytes.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_text.h"
#include "net/header_names.h"

using namespace lirato;
using namespace lirato::fuzz;

namespace {

std::string CapitalizeFirstByRule(std::string_view word) {
  return ref::FoldCase(ref::Left(word, 1), true) + ref::Mid(word, 2, static_cast<int64_t>(word.size()) - 1);
}

std::string NormalizeByRule(std::string_view block) {
  std::string result;
  for (const std::string& line : ref::Split(block, "\r\n")) {
    const int32_t colon = ref::Find(line, ":");
    if (colon == -1) continue;
    const std::string name = ref::Left(line, colon - 1);
    std::string newName;
    if (ref::Find(name, "-") == -1) {
      newName = CapitalizeFirstByRule(name);
    } else {
      bool first = true;
      for (const std::string& piece : ref::Split(name, "-")) {
        if (!first) newName += "-";
        newName += CapitalizeFirstByRule(piece);
        first = false;
      }
    }
    result += newName + ref::Right(line, static_cast<int64_t>(line.size()) - static_cast<int64_t>(newName.size()));
    result += "\r\n";
  }
  return ref::Left(result, static_cast<int64_t>(result.size()) - 2);
}

std::string GetHeaderValueByRule(std::string_view block, std::string_view name) {
  for (const std::string& line : ref::Split(block, "\r\n")) {
    if (ref::Left(line, static_cast<int64_t>(name.size())) == name) {
      return ref::RightOfLast(line, std::string(name) + ": ");
    }
  }
  return {};
}

void CheckNormalize(std::string_view block) {
  const Text normal = NormalizeHeaderNames(block);
  FUZZ_CHECK(!HasZeroByte(normal.view()));
  FUZZ_CHECK(normal.view() == NormalizeByRule(block));
  FUZZ_CHECK(NormalizeHeaderNames(normal) == normal);

  // Never ends in CR LF (a CR LF that a two-byte character swallows is not one).
  if (normal.size() >= 2) FUZZ_CHECK(ref::FindLast(normal.view(), "\r\n") != static_cast<int32_t>(normal.size()) - 1);

  std::vector<std::string> kept;
  for (const std::string& line : ref::Split(block, "\r\n")) {
    if (ref::Find(line, ":") != -1) kept.push_back(line);
  }
  const std::vector<std::string> lines = ref::Split(normal.view(), "\r\n");
  FUZZ_CHECK(lines.size() == kept.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string& before = kept[i];
    FUZZ_CHECK(line.size() == before.size());
    const int32_t colon = ref::Find(line, ":");
    FUZZ_CHECK(colon != -1 && colon == ref::Find(before, ":"));
    // From the colon on nothing changes; before it only a-z turn into A-Z.
    FUZZ_CHECK(line.compare(static_cast<std::size_t>(colon) - 1, std::string::npos, before,
                            static_cast<std::size_t>(colon) - 1) == 0);
    for (std::size_t b = 0; b + 1 < static_cast<std::size_t>(colon); ++b) {
      const auto was = static_cast<unsigned char>(before[b]);
      const auto now = static_cast<unsigned char>(line[b]);
      FUZZ_CHECK(now == was || (was >= 'a' && was <= 'z' && now == was - 32));
      if (now != was) FUZZ_CHECK(b == 0 || before[b - 1] == '-');
    }
  }
}

void CheckLookup(std::string_view block, std::string_view name, std::string_view value, int32_t start,
                 bool startGiven, bool ignoreCase) {
  const Text found = GetHeaderValue(block, name);
  FUZZ_CHECK(found.view() == GetHeaderValueByRule(block, name));
  if (!found.empty()) FUZZ_CHECK(block.find(found.view()) != std::string_view::npos);

  const std::optional<int32_t> from = startGiven ? std::optional<int32_t>(start) : std::nullopt;
  FUZZ_CHECK(TextRightOfLast(block, name, from, ignoreCase).view() == ref::RightOfLast(block, name, from, ignoreCase));

  // A value on the first line, under a name that is no prefix trouble, is found as it is.
  std::string plain;
  for (const char c : value) {
    if (c != '\r' && c != '\n') plain += c;
  }
  if (ref::EndsInLoneLead(plain)) plain.pop_back();
  if (ref::Find(plain, "X-Fuzz: ") == -1) {
    const std::string placed = "X-Fuzz: " + plain + "\r\n" + std::string(block);
    FUZZ_CHECK(GetHeaderValue(placed, "X-Fuzz").view() == plain);
    FUZZ_CHECK(GetHeaderValue(NormalizeHeaderNames(placed), "X-Fuzz").view() == plain);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const auto start = static_cast<int8_t>(in.Byte());
  const std::string_view block = in.Field();
  const std::string_view name = in.Field();
  const std::string_view value = in.Field();

  CheckNormalize(block);
  const Text word = CapitalizeFirst(name);
  FUZZ_CHECK(word.view() == CapitalizeFirstByRule(name));
  CheckLookup(block, name, value, start, options & 0x02, options & 0x01);
  return 0;
}

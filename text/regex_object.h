// RegexObject: regular-expression matching on GBK text. Dialect: \w \d \s are ASCII
// only, lazy quantifiers, groups, ignore-case (ASCII letters only, as in every search of
// the text layer), multi-line ("^" also after a final line feed, as in ECMAScript) and
// global matching, and "." never matches a line feed. Matches never start or end inside
// a two-byte character.
//
//   RegexObject re;
//   re.Create("<meta.+?charset=[^\\w]?([-\\w]+)", page);   // true when compiled
//   Text charset = re.SubMatchText(1, 1);                    // empty when no match
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace lirato {

class RegexObject {
 public:
  RegexObject();
  ~RegexObject();
  RegexObject(const RegexObject& other);
  RegexObject& operator=(const RegexObject& other);
  RegexObject(RegexObject&&) noexcept;
  RegexObject& operator=(RegexObject&&) noexcept;

  // Compiles pattern and runs it over text. True when the pattern compiled, even with no
  // match. quoteMarkers turns every "#引号" in the pattern into a double quote.
  bool Create(std::string_view pattern, std::string_view text, bool caseSensitive = false, bool multiline = true,
              bool globalMatch = true, bool quoteMarkers = false);
  // Does nothing.
  void Reserved() {}
  // The pattern of the last Create (with quote markers turned into quotes), even when it
  // did not compile; empty before the first one.
  [[nodiscard]] Text GetPattern() const;
  // The searched text with the matches replaced; in replacement $1..$99 stand for groups,
  // $& for the match, $` and $' for the text before and after it, $$ for "$".
  // Empty before a successful Create.
  [[nodiscard]] Text Replace(std::string_view replacement = {}) const;
  // Number of matches; 0 before Create.
  [[nodiscard]] int32_t MatchCount() const;
  // Match matchIndex (1-based); empty when out of range. position, when given, receives the
  // 0-based byte position where the returned text is found again in the searched text,
  // searching from just before the match (ignoring case when the object does); -2 when it
  // is not found or the index is out of range. An empty value gives 0.
  [[nodiscard]] Text MatchText(int32_t matchIndex, int32_t* position = nullptr) const;
  // Group subMatchIndex (1-based) of match matchIndex; empty when out of range or unset.
  // position as for MatchText, searching from just before the match.
  [[nodiscard]] Text SubMatchText(int32_t matchIndex, int32_t subMatchIndex, int32_t* position = nullptr) const;
  // Number of groups of the first match; 0 when there is none.
  [[nodiscard]] int32_t SubMatchCount() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lirato

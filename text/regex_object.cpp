#include "text/regex_object.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <string>
#include <utility>
#include <vector>

#include "text/code_page.h"
#include "text/gbk_scan.h"
#include "text/icu_converter.h"
#include "text/search.h"

namespace lirato {
namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
using CompileContextPtr = std::unique_ptr<pcre2_compile_context, CompileContextDeleter>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;
using MatchContextPtr = std::unique_ptr<pcre2_match_context, MatchContextDeleter>;

// Global matching calls the engine once per match, so its default limit of ten million
// steps per call let one hostile pattern run for many seconds; a tenth of it still
// covers every pattern that backtracks sanely.
constexpr uint32_t kMatchStepLimit = 1'000'000;

constexpr int32_t kNotFound = -2;

// A byte range of the searched GBK text; begin < 0 for a group that took no part.
struct Span {
  int32_t begin = -1;
  int32_t end = -1;
  [[nodiscard]] bool set() const { return begin >= 0; }
};

struct Match {
  Span whole;
  std::vector<Span> groups;
};

// A GBK text as the engine reads it: one code unit per GBK character (its Unicode code
// point), with the GBK offset of every unit so that matches map back onto characters.
// The engine runs without its UTF mode: then only code points below 256 have another
// case, through its built-in ASCII tables, so ignoring case folds exactly the ASCII
// letters, which are the one-byte characters.
struct EngineText {
  std::u32string units;
  std::vector<int32_t> gbkOffset;  // units.size() + 1 entries
};

// Steps through the GBK text as the rest of the system does. A step that the code page
// reads as anything but one character (an invalid pair, or the euro byte followed by
// ASCII) becomes U+FFFD, so that the engine can never match part of it.
EngineText ToEngineText(std::string_view gbk) {
  EngineText out;
  out.units.reserve(gbk.size());
  out.gbkOffset.reserve(gbk.size() + 1);
  std::vector<int32_t> unitOffsets;
  std::u16string units;
  if (UConverter* converter = icu::ConverterFor(icu::kGbkName)) units = icu::Decode(converter, gbk, &unitOffsets);
  std::size_t unit = 0;
  gbk::ForEachCharacter(gbk, 0, [&](std::size_t at, std::size_t width) {
    const auto stepEnd = static_cast<int32_t>(at + width);
    const std::size_t first = unit;
    while (unit < units.size() && unitOffsets[unit] < stepEnd) ++unit;
    char32_t c = 0xFFFD;
    const std::size_t count = unit - first;
    if (count == 1 && (units[first] < 0xD800 || units[first] > 0xDFFF)) {
      c = units[first];
    } else if (count == 2 && units[first] >= 0xD800 && units[first] <= 0xDBFF && units[first + 1] >= 0xDC00 &&
               units[first + 1] <= 0xDFFF) {
      c = 0x10000 + ((static_cast<char32_t>(units[first]) - 0xD800) << 10) + (units[first + 1] - 0xDC00);
    }
    out.units.push_back(c);
    out.gbkOffset.push_back(static_cast<int32_t>(at));
  });
  out.gbkOffset.push_back(static_cast<int32_t>(gbk.size()));
  return out;
}

}  // namespace

struct RegexObject::State {
  bool created = false;   // a Create has run: the pattern can be read back
  bool executed = false;  // the pattern compiled and ran: the matches below are valid
  bool ignoreCase = true;
  Text pattern;
  std::shared_ptr<pcre2_code> code;  // shared by copies; matching never changes it
  uint32_t groupCount = 0;
  std::string searched;
  std::vector<Match> matches;

  [[nodiscard]] const Match* MatchAt(int32_t matchIndex) const {
    if (!executed || matchIndex < 1 || static_cast<std::size_t>(matchIndex) > matches.size()) return nullptr;
    return &matches[static_cast<std::size_t>(matchIndex) - 1];
  }
  [[nodiscard]] Text Cut(Span span) const {
    if (!span.set()) return {};
    return Text(std::string_view(searched).substr(static_cast<std::size_t>(span.begin),
                                                  static_cast<std::size_t>(span.end - span.begin)));
  }
  // Where value occurs in the searched text, searching from the match's 0-based start
  // taken as a 1-based position: the 0-based position found, or -2. That start is one
  // byte early; when it falls on the trail byte of a two-byte character the search starts
  // at that character instead, as stepping from a trail byte would run past the match.
  [[nodiscard]] int32_t PositionOf(const Text& value, const Match& match) const {
    const int32_t start = match.whole.begin < 1 ? 1 : match.whole.begin;
    const int32_t found = TextFind(searched, value, CharacterStartAtOrBefore(start - 1) + 1, ignoreCase);
    return found < 0 ? kNotFound : found - 1;
  }
  [[nodiscard]] int32_t CharacterStartAtOrBefore(int32_t offset) const {
    std::size_t at = 0;
    while (at < static_cast<std::size_t>(offset)) {
      const std::size_t next = gbk::NextCharacter(searched, at);
      if (next > static_cast<std::size_t>(offset)) break;
      at = next;
    }
    return static_cast<int32_t>(at);
  }
  void AppendExpansion(std::string& out, std::string_view replacement, const Match& match) const;
};

RegexObject::RegexObject() : state_(std::make_unique<State>()) {}
RegexObject::~RegexObject() = default;
RegexObject::RegexObject(const RegexObject& other)
    : state_(std::make_unique<State>(other.state_ ? *other.state_ : State{})) {}
RegexObject& RegexObject::operator=(const RegexObject& other) {
  if (this != &other) state_ = std::make_unique<State>(other.state_ ? *other.state_ : State{});
  return *this;
}
RegexObject::RegexObject(RegexObject&&) noexcept = default;
RegexObject& RegexObject::operator=(RegexObject&&) noexcept = default;

bool RegexObject::Create(std::string_view pattern, std::string_view text, bool caseSensitive, bool multiline,
                         bool globalMatch, bool quoteMarkers) {
  if (!state_) state_ = std::make_unique<State>();  // a moved-from object comes back to life
  State state;
  state.created = true;
  state.ignoreCase = !caseSensitive;
  state.pattern = quoteMarkers ? TextReplace(pattern, Gbk("#引号"), "\"") : Text(pattern);
  state.searched = Text(text).str();

  // \w, \d and \s stay ASCII and case folds ASCII letters only (no UTF mode, no UCP);
  // "." stops at a line feed only; "$" without multiline means the very end; with
  // multiline "^" also matches after a final line feed, as ECMAScript engines do;
  // \uhhhh escapes, and back-references to unset groups match the empty text.
  uint32_t options = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX;
  if (state.ignoreCase) options |= PCRE2_CASELESS;
  if (multiline) options |= PCRE2_MULTILINE;
  CompileContextPtr context(pcre2_compile_context_create(nullptr));
  if (context) pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  const EngineText enginePattern = ToEngineText(state.pattern.view());
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  state.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(enginePattern.units.data()),
                                 enginePattern.units.size(), options, &errorCode, &errorOffset, context.get()),
                   CodeDeleter{});
  if (!state.code) {
    *state_ = std::move(state);
    return false;
  }
  pcre2_pattern_info(state.code.get(), PCRE2_INFO_CAPTURECOUNT, &state.groupCount);

  const MatchDataPtr data(pcre2_match_data_create_from_pattern(state.code.get(), nullptr));
  if (!data) {
    *state_ = std::move(state);
    return false;
  }
  const MatchContextPtr matchContext(pcre2_match_context_create(nullptr));
  if (matchContext) pcre2_set_match_limit(matchContext.get(), kMatchStepLimit);
  const EngineText subject = ToEngineText(state.searched);
  const auto* units = reinterpret_cast<PCRE2_SPTR>(subject.units.data());
  const std::size_t length = subject.units.size();
  std::size_t offset = 0;
  while (offset <= length) {
    const int rc = pcre2_match(state.code.get(), units, length, offset, 0, data.get(), matchContext.get());
    // No match ends the search; so does an engine limit, keeping the matches found so far.
    if (rc < 0) break;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::size_t begin = ovector[0];
    const std::size_t end = ovector[1];
    if (end < begin) break;  // \K in a lookahead: no sensible range
    Match match;
    match.whole = {subject.gbkOffset[begin], subject.gbkOffset[end]};
    match.groups.resize(state.groupCount);
    const auto pairs = static_cast<uint32_t>(rc);  // 0 only when the ovector is too small
    for (uint32_t g = 1; g <= state.groupCount; ++g) {
      if (pairs != 0 && g >= pairs) break;
      const PCRE2_SIZE groupBegin = ovector[2 * g];
      const PCRE2_SIZE groupEnd = ovector[2 * g + 1];
      if (groupBegin == PCRE2_UNSET || groupEnd < groupBegin) continue;
      match.groups[g - 1] = {subject.gbkOffset[groupBegin], subject.gbkOffset[groupEnd]};
    }
    state.matches.push_back(std::move(match));
    if (!globalMatch) break;
    // After an empty match the next search starts one character later, so it can
    // neither find the same empty match again nor loop.
    if (end > begin) {
      offset = end;
    } else if (end < length) {
      offset = end + 1;
    } else {
      break;
    }
  }
  state.executed = true;
  *state_ = std::move(state);
  return true;
}

Text RegexObject::GetPattern() const { return state_ && state_->created ? state_->pattern : Text(); }

void RegexObject::State::AppendExpansion(std::string& out, std::string_view replacement, const Match& match) const {
  const std::string_view text = searched;
  std::size_t i = 0;
  while (i < replacement.size()) {
    const auto c = static_cast<unsigned char>(replacement[i]);
    if (gbk::IsLeadByte(c)) {  // a two-byte character never holds a "$"
      const std::size_t next = gbk::NextCharacter(replacement, i);
      out.append(replacement.substr(i, next - i));
      i = next;
      continue;
    }
    if (c != '$' || i + 1 == replacement.size()) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const char next = replacement[i + 1];
    if (next == '$') {
      out.push_back('$');
      i += 2;
    } else if (next == '&') {
      out.append(Cut(match.whole).view());
      i += 2;
    } else if (next == '`') {
      out.append(text.substr(0, static_cast<std::size_t>(match.whole.begin)));
      i += 2;
    } else if (next == '\'') {
      out.append(text.substr(static_cast<std::size_t>(match.whole.end)));
      i += 2;
    } else if (next >= '0' && next <= '9') {
      // $nn when group nn exists, else $n when group n exists, else the "$" as it stands.
      const uint32_t one = static_cast<uint32_t>(next - '0');
      const bool twoDigits = i + 2 < replacement.size() && replacement[i + 2] >= '0' && replacement[i + 2] <= '9';
      const uint32_t two = twoDigits ? one * 10 + static_cast<uint32_t>(replacement[i + 2] - '0') : 0;
      if (twoDigits && two >= 1 && two <= groupCount) {
        out.append(Cut(match.groups[two - 1]).view());
        i += 3;
      } else if (one >= 1 && one <= groupCount) {
        out.append(Cut(match.groups[one - 1]).view());
        i += 2;
      } else {
        out.push_back('$');
        ++i;
      }
    } else {
      out.push_back('$');
      ++i;
    }
  }
}

Text RegexObject::Replace(std::string_view replacement) const {
  if (!state_ || !state_->executed) return {};
  const State& state = *state_;
  const std::string_view text = state.searched;
  replacement = replacement.substr(0, replacement.find('\0'));
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Match& match : state.matches) {
    out.append(text.substr(copied, static_cast<std::size_t>(match.whole.begin) - copied));
    state.AppendExpansion(out, replacement, match);
    copied = static_cast<std::size_t>(match.whole.end);
  }
  out.append(text.substr(copied));
  return Text(std::move(out));
}

int32_t RegexObject::MatchCount() const {
  return state_ && state_->executed ? static_cast<int32_t>(state_->matches.size()) : 0;
}

Text RegexObject::MatchText(int32_t matchIndex, int32_t* position) const {
  const Match* match = state_ ? state_->MatchAt(matchIndex) : nullptr;
  if (!match) {
    if (position) *position = kNotFound;
    return {};
  }
  Text value = state_->Cut(match->whole);
  if (position) *position = state_->PositionOf(value, *match);
  return value;
}

Text RegexObject::SubMatchText(int32_t matchIndex, int32_t subMatchIndex, int32_t* position) const {
  const Match* match = state_ ? state_->MatchAt(matchIndex) : nullptr;
  if (!match || subMatchIndex < 1 || static_cast<std::size_t>(subMatchIndex) > match->groups.size()) {
    if (position) *position = kNotFound;
    return {};
  }
  Text value = state_->Cut(match->groups[static_cast<std::size_t>(subMatchIndex) - 1]);
  if (position) *position = state_->PositionOf(value, *match);
  return value;
}

int32_t RegexObject::SubMatchCount() const {
  const Match* first = state_ ? state_->MatchAt(1) : nullptr;
  return first ? static_cast<int32_t>(first->groups.size()) : 0;
}

}  // namespace lirato

/*
 * Tests that classify a number by the words beside it, each looking at most kReach characters left
 * or right so that the cost per number stays bounded. SkipBack steps left over filler characters
 * such as spaces, ':', 是 or 为, and EndsWithAny and StartsWithAny then match cue words at that
 * index. IsScore, IsDialled and IsCode combine these, while IsAmountEnd, IsMoneyAt and IsMinus
 * look only at the characters right after or around the number.
 */
#include "service/mandarin/number_contexts.h"

#include <initializer_list>

#include "service/mandarin/number_words.h"

namespace lirato::service::mandarin {
namespace {

// How far the context tests look: a clause's worth, so that each number costs a bounded time.
constexpr std::size_t kReach = 24;

// The index just past the text that ends before `at` once the characters `skipped` are
// passed over (within kReach).
std::size_t SkipBack(std::u32string_view in, std::size_t at, std::u32string_view skipped) {
  // Clamping the limit at zero keeps the subtraction from wrapping when at is under kReach; with
  // at = 30 the loop stops at index 6 even if skipped characters go on further left.
  const std::size_t limit = at > kReach ? at - kReach : 0;
  while (at > limit && skipped.find(in[at - 1]) != std::u32string_view::npos) --at;
  return at;
}

bool EndsWithAny(std::u32string_view in, std::size_t at, std::initializer_list<std::u32string_view> words) {
  for (const std::u32string_view word : words) {
    // The at >= word.size() test keeps at - word.size() from wrapping below zero for a cue longer
    // than the text before it.
    if (at >= word.size() && in.substr(at - word.size(), word.size()) == word) return true;
  }
  return false;
}

bool StartsWithAny(std::u32string_view in, std::size_t at, std::initializer_list<std::u32string_view> words) {
  for (const std::u32string_view word : words) {
    // substr clips at the end of in, so a cue longer than what is left compares unequal; at itself
    // must not pass in.size(), where it gives an empty view.
    if (in.substr(at, word.size()) == word) return true;
  }
  return false;
}

bool IsExpressionCharacter(char32_t c) {
  return IsAsciiDigit(c) || c == U'.' || c == U' ' || c == U'+' || c == U'-' || c == U'×' || c == U'÷' ||
         c == U'*' || c == U'/' || c == U'(' || c == U')';
}

}  // namespace

bool IsScore(std::u32string_view in, std::size_t start, std::size_t end) {
  std::size_t after = end;
  while (after < in.size() && after < end + kReach && in[after] == U' ') ++after;
  // Spaces after the number are skipped first, so "3:0 战胜" matches as well as "3:0战胜".
  if (StartsWithAny(in, after, {U"战胜", U"击败", U"获胜", U"取胜", U"负于", U"逆转", U"险胜", U"大胜", U"完胜",
                                U"告负", U"落败", U"胜出", U"领先", U"落后", U"淘汰", U"赢", U"输", U"胜", U"负",
                                U"平"})) {
    return true;
  }
  // Skipping 为 and 是 lets 比分为3:0 still end with 比分.
  const std::size_t before = SkipBack(in, start, U" 为是");
  if (EndsWithAny(in, before, {U"按", U"比", U"比分", U"比例", U"比例尺", U"战成", U"打成", U"定格在"})) return true;
  // Only spaces are skipped before 以, so 以为 in front of a number ends with 为 and does not count; a
  // 以 match still needs the words after it to rule out a time.
  if (!EndsWithAny(in, SkipBack(in, start, U" "), {U"以"})) return false;
  // 以19:30为准 is a time; 以21:19拿下 a score.
  return !StartsWithAny(in, after, {U"为准", U"为止", U"前", U"后", U"之前", U"之后", U"左右", U"开始", U"起",
                                    U"结束", U"截止"});
}

bool IsDialled(std::u32string_view in, std::size_t start, std::size_t end) {
  // Digits, '+', '-' and brackets are passed over too, so in 电话(010)12345678 the later group still
  // reaches back to 电话.
  const std::size_t before = SkipBack(in, start, U" :+-()0123456789是为了过");
  if (EndsWithAny(in, before, {U"拨打", U"拨", U"致电", U"电话", U"热线", U"呼叫", U"号码", U"手机", U"专线"})) {
    return true;
  }
  std::size_t after = end;
  while (after < in.size() && after < end + kReach && in[after] == U' ') ++after;
  return StartsWithAny(in, after, {U"热线", U"专线", U"服务热线", U"报警", U"急救"});
}

bool IsCode(std::u32string_view in, std::size_t start) {
  const std::size_t before = SkipBack(in, start, U" :是为");
  return EndsWithAny(in, before, {U"码", U"编号", U"单号", U"账号", U"卡号", U"工号", U"学号", U"车次"});
}

bool IsAmountEnd(std::u32string_view in, std::size_t end) {
  if (end >= in.size()) return false;
  const char32_t after = in[end];
  // A '.' or ',' counts only before a digit, so 3.5 or 1,000 goes on as an amount while a full
  // stop after a number does not.
  if ((after == U'.' || after == U',') && end + 1 < in.size() && IsAsciiDigit(in[end + 1])) return true;
  return after == U'%' || IsAsciiLetter(after) || kMeasureWords.find(after) != std::u32string_view::npos ||
         std::u32string_view(U"年月日号").find(after) != std::u32string_view::npos;
}

bool IsMoneyAt(std::u32string_view in, std::size_t at) {
  return StartsWithAny(in, at, {U"元", U"块", U"美元", U"欧元", U"英镑", U"日元", U"韩元", U"港元"});
}

bool IsMinus(std::u32string_view in, std::size_t dash) {
  // Scans right over digits, spaces and operators for an '=', stopping at the first other
  // character: 7-2=5 is a minus, 7-2 元 is not.
  for (std::size_t at = dash + 1; at < in.size() && at < dash + kReach; ++at) {
    if (in[at] == U'=') return true;
    if (!IsExpressionCharacter(in[at])) break;
  }
  // The left scan stops at kReach characters or the first non-expression character, and a '-' or
  // '/' met there is passed over rather than counted, so 2-3-4 alone is no sum.
  for (std::size_t at = dash; at > 0 && at + kReach > dash; --at) {
    const char32_t c = in[at - 1];
    if (c == U'=' || c == U'+' || c == U'×' || c == U'÷' || c == U'*') return true;
    if (!IsExpressionCharacter(c)) break;
  }
  return false;
}

}  // namespace lirato::service::mandarin

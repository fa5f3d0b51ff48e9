// What the words around a number say it is: a score, a number that is dialled, a code,
// or a term of a sum. Each looks only at the text next to the number, within a few
// characters, so that the walk over a text stays linear.
//
//   IsScore(U"以3:0战胜", 1, 4) == true;  IsDialled(U"拨打110", 2, 5) == true
#pragma once

#include <cstddef>
#include <string_view>

namespace lirato::service::mandarin {

// True when the numbers in[start, end) (as 3:0 or 2-1) are a score or ratio by their
// neighbours: after 以, 按, 比, 比分, 比例, 战成 or 打成 (a 为 or 是 between is allowed),
// or before a word of winning or losing (战胜, 击败, 获胜, 负于, 逆转, 平...). After 以,
// a clock time that 为准, 前, 后, 左右 or the like follows stays a time.
[[nodiscard]] bool IsScore(std::u32string_view in, std::size_t start, std::size_t end);

// True when the number in[start, end) is dialled: after 拨打, 拨, 致电, 电话, 热线, 呼叫,
// 号码, 手机 or 专线, with spaces, ":", "+", "-", digits, 是, 为, 了 or 过 between
// (拨打了110); or before 热线, 专线, 服务热线, 报警 or 急救 (12315热线).
[[nodiscard]] bool IsDialled(std::u32string_view in, std::size_t start, std::size_t end);

// True when the number at in[start] is a code said digit by digit: after a word ending in
// 码 (验证码, 取件码), or 编号, 单号, 账号, 卡号, 工号, 学号 or 车次, with spaces, ":", 是
// or 为 between.
[[nodiscard]] bool IsCode(std::u32string_view in, std::size_t start);

// True when the number that ends before in[end] counts something rather than names it: a
// decimal point or thousands separator, "%", a Latin letter (a unit), a measure word, 元,
// 年, 月, 日 or 号 follows.
[[nodiscard]] bool IsAmountEnd(std::u32string_view in, std::size_t end);

// True when a word of money starts at in[at] (元, 块, 美元, 欧元, 英镑, 日元, 韩元, 港元):
// the amount before it says no trailing zeros of its decimals (35.00元 三十五元).
[[nodiscard]] bool IsMoneyAt(std::u32string_view in, std::size_t at);

// True when the "-" at in[dash] is the minus of a sum: an "=" follows the expression
// (7-2=5), or a +, ×, ÷, * or = comes before it within the expression (1+7-2).
[[nodiscard]] bool IsMinus(std::u32string_view in, std::size_t dash);

}  // namespace lirato::service::mandarin

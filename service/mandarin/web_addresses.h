// Email and web addresses as a reader spells them out: the letters as they are, digits one
// by one, "." as 点 and "@" as 艾特.
//
//   ScanWebAddress(U"zhangsan@163.com", 0, &out) == 16, out == U"zhangsan艾特一六三点com"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lirato::service::mandarin {

// The address that starts at in[i], the start of a run of ASCII letters, digits, ".", "_",
// "-" and "@" (a final "." or "-" ends the sentence, not the address): an email address
// (a "@" with a "." after it), or a web address (starting with "www." or ending in a
// known top-level domain such as .com or .cn). Letters are kept, digits said one by one,
// "." is 点, "@" 艾特, "-" 杠 and "_" 下划线. Appends and gives the end index, or 0.
[[nodiscard]] std::size_t ScanWebAddress(std::u32string_view in, std::size_t i, std::u32string* out);

}  // namespace lirato::service::mandarin

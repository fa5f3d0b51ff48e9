// Percent-encoding of text for form bodies.
//
//   UrlEncode("语音"(GBK), false, true) == "%E8%AF%AD%E9%9F%B3"
#pragma once

#include <string_view>

#include "text/text.h"

namespace lirato {

// Every byte as "%" and two upper-case hex digits, except that with keepAlnum the bytes
// "-", ".", 0-9, A-Z and a-z stay as they are. With useUtf8 the GBK text is first
// converted to UTF-8. Empty text gives empty.
[[nodiscard]] Text UrlEncode(std::string_view text, bool keepAlnum = false, bool useUtf8 = false);

}  // namespace lirato

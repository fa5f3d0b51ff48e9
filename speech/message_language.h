// The language a front-end speaks to its user in. The window is always Chinese; the
// command-line program follows the locale. Every reason a job gives is written once, in
// both languages, beside the code that gives it.
//
//   Phrase(Language::English, "服务不可达", "service unreachable") == Text("service unreachable")
#pragma once

#include <string_view>

#include "text/text.h"

namespace lirato {

enum class Language { Chinese, English };

// The GBK text of chinese (written in UTF-8 source) or english, as language asks.
[[nodiscard]] Text Phrase(Language language, std::string_view chinese, std::string_view english);

}  // namespace lirato

// The progress line drawn on a terminal while a file is spoken: chunks done out of the
// total, time elapsed and an estimate of the time left, as a pure function of the numbers.
//
//   ProgressLine(Language::English, "a.txt", 3, 10, 12.0, 80)
//     == "a.txt: 3/10 chunks, 0:12 elapsed, about 0:28 left"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "speech/message_language.h"

namespace lirato::cli {

// "M:SS", or "H:MM:SS" from an hour on; negative seconds count as 0, fractions are dropped.
[[nodiscard]] std::string ClockText(double seconds);

// The line for done of total chunks after elapsedSeconds. The estimate is the time per
// chunk so far times the chunks left, shown once a chunk is done and while some are left.
// columns > 0: the name is shortened from its left ("…" standing for what went) so that
// the line fits in columns - 1 terminal cells (a CJK character takes two); the numbers are
// never cut.
[[nodiscard]] std::string ProgressLine(Language language, std::string_view name, int32_t done, int32_t total,
                                       double elapsedSeconds, int columns = 0);

// Terminal cells that UTF-8 text takes: two for East Asian wide characters, one for others.
[[nodiscard]] int TerminalWidth(std::string_view utf8);

}  // namespace lirato::cli

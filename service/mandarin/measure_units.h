// Units of measure written in Latin letters after a number (5km, 89m², 120km/h), as the
// Chinese words a reader says for them (公里, 平方米, 公里每小时).
//
//   ReadMeasureUnit(U"5km/h", 1, &out) == 5 and out == U"公里每小时"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lirato::service::mandarin {

// Reads the unit that starts at in[i] (km, kg, cm, mm, m, m², m³, ml, L, g, mg, kW, W, h,
// min, s, ms, KB, MB, GB, TB, Hz and a few more; the longest that fits, case as written),
// and each "/unit" after it as 每 and the unit. A unit must not run on into more ASCII
// letters (5kmh, 3mins are not units). With `words_only`, one-letter units (s, h, m, g,
// L, V, W) are not taken: after a Latin word they are more likely a model (iPhone 6s).
// Appends the words to out and gives the end index, or gives 0 and appends nothing.
[[nodiscard]] std::size_t ReadMeasureUnit(std::u32string_view in, std::size_t i, std::u32string* out,
                                          bool words_only = false);

}  // namespace lirato::service::mandarin

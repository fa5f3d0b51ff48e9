// The GBK form of the body edit box's content, fast enough to run on every keystroke of a
// megabyte of text: a table of every BMP character's GBK bytes, filled once from the text
// layer's own converter, so the result is exactly what Utf16ToAnsi gives.
//
//   BodyTextToGbk(u"语\n音") == Gbk("语\r\n音")
#pragma once

#include <string_view>

#include "text/text.h"

namespace lirato {

// GBK of UTF-16 text, each "\n" written as CR LF. Text holding characters that might
// join the one before them (combining marks and the like) or lying outside the BMP goes
// through the full converter instead; the result is the same either way.
[[nodiscard]] Text BodyTextToGbk(std::u16string_view units);

}  // namespace lirato

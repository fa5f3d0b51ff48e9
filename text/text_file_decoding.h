// Reading a text file whose encoding nobody wrote down: UTF-8 (with or without its
// byte-order mark), UTF-16 with its mark, GBK or GB18030, told apart by the mark, by
// UTF-8's strict form and by ICU's charset detector. Anything else is refused rather than
// read as garbage, and so is a file that holds zero bytes or control characters.
//
//   TextFileDecoding d = DecodeTextFile(bytes);
//   if (d.refusal == TextFileRefusal::None) Speak(d.text);   // d.encoding == "GBK"
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace lirato {

enum class TextFileRefusal {
  None,
  NotText,          // a zero byte or a control character (a binary file, UTF-16 without its mark)
  OtherEncoding,    // none of the encodings read here with any confidence; detected names a guess
  InvalidBytes,     // bytes that the named encoding (or the one its mark names) cannot read
  UnknownEncoding,  // the given name is no encoding ICU knows
};

struct TextFileDecoding {
  Text text;             // GBK; every line break CR LF; characters GBK cannot hold as "?"
  std::string encoding;  // "UTF-8", "UTF-8 (BOM)", "UTF-16LE", "UTF-16BE", "GBK", "GB18030", or the name given
  TextFileRefusal refusal = TextFileRefusal::None;
  std::string detected;  // OtherEncoding: the detector's best other guess ("Big5"), empty when it has none
};

// bytes decoded in encodingName when one is given (labels as browsers read them, so "gbk"
// and "gb2312" are code page 936, or any name ICU knows; a leading mark is dropped), else
// detected. Empty bytes are an empty UTF-8 text. Pure ASCII is UTF-8. A text without a
// mark that is not strict UTF-8 is GBK or GB18030 only when ICU's detector rates no Big5,
// Shift_JIS, EUC-JP or EUC-KR reading above the GB18030 one and, when its confidence is
// low (short texts), at least half of its two-byte characters are common ones (GB2312's rows).
[[nodiscard]] TextFileDecoding DecodeTextFile(std::string_view bytes, std::string_view encodingName = {});

}  // namespace lirato

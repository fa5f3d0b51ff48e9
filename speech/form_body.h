// The form body of one request to the speech endpoint: the text, UTF-8 and every byte
// percent-encoded, then the fields in their fixed order, each omitted option at its default.
//
//   SynthesisFormBody(Gbk("你好"), {}, Text("t"))
//     == "tex=%E4%BD%A0%E5%A5%BD&lan=zh&cuid=torvy&ctp=1&spd=5&pit=5&vol=5&per=111&aue=3&tok=t"
#pragma once

#include "speech/synthesize_to_file.h"
#include "text/text.h"

namespace lirato {

// text is GBK and may be empty ("tex=&lan=..."). The option fields go out verbatim, neither
// checked nor encoded; a given empty one stays empty. Nothing follows the token.
[[nodiscard]] Text SynthesisFormBody(const Text& text, const SynthesisOptions& options, const Text& token);

}  // namespace lirato

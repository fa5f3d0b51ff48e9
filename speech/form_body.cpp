/*
 * Builds the speech request body by joining the text, the fixed fields and each option, using its
 * default when the option is omitted.
 */
#include "speech/form_body.h"

#include "text/slice.h"
#include "text/url_encode.h"

namespace lirato {

Text SynthesisFormBody(const Text& text, const SynthesisOptions& options, const Text& token) {
  // Only tex passes through UrlEncode; the options and the token are joined as given, and value_or
  // fills in only the ones that are omitted.
  return TextConcat({"tex=", UrlEncode(text, false, true), "&lan=zh&cuid=", options.clientIdentifier.value_or("torvy"),
                     "&ctp=1&spd=", options.speed.value_or("5"), "&pit=", options.pitch.value_or("5"),
                     "&vol=", options.volume.value_or("5"), "&per=", options.voice.value_or("111"),
                     "&aue=", options.audioFormat.value_or("3"), "&tok=", token});
}

}  // namespace lirato

// The endpoint hosts come from the build settings LIRATO_TOKEN_HOST and LIRATO_SPEECH_HOST.
#include "speech/access_token.h"
#include "speech/synthesize_to_file.h"

#ifndef LIRATO_TOKEN_HOST
#error "LIRATO_TOKEN_HOST must be defined by the build"
#endif
#ifndef LIRATO_SPEECH_HOST
#error "LIRATO_SPEECH_HOST must be defined by the build"
#endif

namespace lirato {

Text DefaultTokenHost() { return Text(LIRATO_TOKEN_HOST); }

Text DefaultSpeechHost() { return Text(LIRATO_SPEECH_HOST); }

}  // namespace lirato

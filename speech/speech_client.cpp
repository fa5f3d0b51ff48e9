#include "speech/speech_client.h"

#include "net/transport_settings.h"

namespace lirato {

void StartSpeechClient(const SpeechClientSettings& settings) { InitTransport({.caFile = settings.caFile}); }

}  // namespace lirato

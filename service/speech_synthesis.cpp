#include "service/speech_synthesis.h"

#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "service/audio_encoder.h"
#include "service/mandarin/process_front_end.h"
#include "service/voices.h"

namespace lirato::service {
namespace {

int engineRate = 0;  // espeak-ng's sample rate once initialised
const mandarin::MandarinFrontEnd* frontEnd = nullptr;

struct CallbackContext {
  AudioEncoder* encoder = nullptr;
  std::size_t samples = 0;
  std::size_t maxSamples = 0;
  bool tooLong = false;
  bool failed = false;
};

int OnSamples(short* samples, int count, espeak_EVENT* events) {
  // events always holds at least the list terminator, which carries the user data.
  auto* context = static_cast<CallbackContext*>(events->user_data);
  if (context == nullptr || samples == nullptr || count <= 0) return 0;
  context->samples += static_cast<std::size_t>(count);
  if (context->samples > context->maxSamples) {
    context->tooLong = true;
    return 1;  // stops the synthesis
  }
  if (!context->encoder->Add(samples, static_cast<std::size_t>(count))) {
    context->failed = true;
    return 1;
  }
  return 0;
}

}  // namespace

bool InitializeSpeechEngine() {
  if (engineRate > 0) return true;
  std::string error;
  frontEnd = mandarin::ProcessFrontEnd(&error);
  if (frontEnd == nullptr) {
    std::fprintf(stderr, "lirato-speech-service: %s\n", error.c_str());
    return false;
  }
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return false;
  espeak_SetSynthCallback(OnSamples);
  if (espeak_SetVoiceByName("cmn-latn-pinyin") != EE_OK) return false;
  engineRate = rate;
  return true;
}

SynthesisResult Synthesize(const SynthesisJob& job, const SynthesisSettings& settings) {
  if (!InitializeSpeechEngine()) return {};
  if (espeak_SetVoiceByName(EspeakVoiceName(job.voice)) != EE_OK) return {};
  espeak_SetParameter(espeakRATE, EspeakRate(job.speed), 0);
  espeak_SetParameter(espeakPITCH, EspeakPitch(job.pitch), 0);
  espeak_SetParameter(espeakVOLUME, EspeakVolume(job.volume), 0);

  AudioEncoder encoder(job.format, engineRate);
  if (!encoder.IsReady()) return {};
  CallbackContext context;
  context.encoder = &encoder;
  context.maxSamples = static_cast<std::size_t>(settings.maxAudioSeconds) * static_cast<std::size_t>(engineRate);

  // The front-end's pinyin holds only letters, tone digits, spaces, commas and full
  // stops: espeak-ng never looks a Chinese character up, and nothing in the request can
  // reach it as a command, a tag or phoneme input.
  const std::string spoken = mandarin::EspeakPinyinText(frontEnd->Read(job.text));
  const espeak_ERROR error = espeak_Synth(spoken.c_str(), spoken.size() + 1, 0, POS_CHARACTER, 0,
                                          espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, &context);
  if (context.tooLong) return {SynthesisOutcomeKind::AudioTooLong, {}};
  if (error != EE_OK || context.failed) return {};
  if (context.samples == 0) {
    const std::vector<short> silence(static_cast<std::size_t>(engineRate / 10), 0);
    if (!encoder.Add(silence.data(), silence.size())) return {};
  }
  std::string audio = encoder.Finish();
  if (audio.empty()) return {};
  return {SynthesisOutcomeKind::Audio, std::move(audio)};
}

}  // namespace lirato::service

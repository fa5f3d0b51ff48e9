#include "service/speech_synthesis.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <vector>

#include "service/audio_encoder.h"
#include "service/speech_pieces.h"
#include "service/voices.h"

namespace lirato::service {
namespace {

int engineRate = 0;  // espeak-ng's sample rate once initialised
constexpr int kMaxWavSeconds = 1800;

struct CallbackContext {
  AudioEncoder* encoder = nullptr;
  const AudioSink* sink = nullptr;
  std::size_t samples = 0;
  std::size_t maxSamples = 0;
  bool tooLong = false;
  bool failed = false;

  // Hands what the encoder has ready to the sink; false once either has failed.
  bool Flush() {
    const std::string ready = encoder->TakeOutput();
    if (!(*sink)(ready)) failed = true;
    return !failed;
  }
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
  if (!context->encoder->Add(samples, static_cast<std::size_t>(count)) || !context->Flush()) {
    context->failed = true;
    return 1;
  }
  return 0;
}

}  // namespace

bool InitializeSpeechEngine() {
  if (engineRate > 0) return true;
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return false;
  espeak_SetSynthCallback(OnSamples);
  if (espeak_SetVoiceByName("cmn") != EE_OK) return false;
  engineRate = rate;
  return true;
}

SynthesisOutcomeKind Synthesize(const SynthesisJob& job, const SynthesisSettings& settings, const AudioSink& sink) {
  if (!InitializeSpeechEngine()) return SynthesisOutcomeKind::Failed;
  if (espeak_SetVoiceByName(EspeakVoiceName(job.voice)) != EE_OK) return SynthesisOutcomeKind::Failed;
  espeak_SetParameter(espeakRATE, EspeakRate(job.speed), 0);
  espeak_SetParameter(espeakPITCH, EspeakPitch(job.pitch), 0);
  espeak_SetParameter(espeakVOLUME, EspeakVolume(job.volume), 0);

  AudioEncoder encoder(job.format, engineRate);
  if (!encoder.IsReady()) return SynthesisOutcomeKind::Failed;
  CallbackContext context;
  context.encoder = &encoder;
  context.sink = &sink;
  // A WAV reply is held whole until its length is known, so it has a limit of its own.
  const int maxSeconds = job.format == AudioFormat::Wav ? std::min(settings.maxAudioSeconds, kMaxWavSeconds)
                                                        : settings.maxAudioSeconds;
  context.maxSamples = static_cast<std::size_t>(maxSeconds) * static_cast<std::size_t>(engineRate);

  // The one place where text enters espeak-ng. Plain UTF-8: no SSML tags and no phoneme
  // input, so the text is read as it stands.
  for (const std::string_view piece : SpeechPieces(job.text, settings.maxPieceBytes)) {
    const std::string text(piece);
    const espeak_ERROR error = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                            espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, &context);
    if (context.tooLong) return SynthesisOutcomeKind::AudioTooLong;
    if (error != EE_OK || context.failed) return SynthesisOutcomeKind::Failed;
  }
  if (context.samples == 0) {
    const std::vector<short> silence(static_cast<std::size_t>(engineRate / 10), 0);
    if (!encoder.Add(silence.data(), silence.size())) return SynthesisOutcomeKind::Failed;
  }
  std::string rest = encoder.Finish();
  if (rest.empty() && !encoder.IsReady()) return SynthesisOutcomeKind::Failed;
  if (!rest.empty() && !sink(rest)) return SynthesisOutcomeKind::Failed;
  return SynthesisOutcomeKind::Audio;
}

SynthesisResult Synthesize(const SynthesisJob& job, const SynthesisSettings& settings) {
  SynthesisResult result;
  result.outcome = Synthesize(job, settings, [&](std::string_view bytes) {
    result.audio += bytes;
    return true;
  });
  if (result.outcome != SynthesisOutcomeKind::Audio || result.audio.empty()) {
    return {result.outcome == SynthesisOutcomeKind::Audio ? SynthesisOutcomeKind::Failed : result.outcome, {}};
  }
  return result;
}

}  // namespace lirato::service

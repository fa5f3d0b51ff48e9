#include "service/audio/speech_synthesis.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/audio/audio_encoder.h"
#include "service/audio/piece_joins.h"
#include "service/audio/speech_pieces.h"
#include "service/mandarin/process_front_end.h"
#include "service/mandarin/spoken_pieces.h"
#include "service/protocol/voices.h"

namespace lirato::service {
namespace {

int engineRate = 0;  // espeak-ng's sample rate once initialised
const mandarin::MandarinFrontEnd* frontEnd = nullptr;
constexpr int kMaxWavSeconds = 1800;
// About 4 s of MP3 or half a second of 16 kHz PCM.
constexpr std::size_t kBatchBytes = 16 * 1024;

// espeak-ng's samples on their way to the encoder thread, so that synthesis and
// resampling/encoding run side by side. Bounded, so that a slow encoder or a sink held
// back by its client holds espeak-ng back in turn.
class SampleQueue {
 public:
  // Waits for room; false once the consumer has stopped.
  bool Push(const short* samples, std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopped_ || blocks_.size() < kMaxBlocks; });
    if (stopped_) return false;
    blocks_.emplace_back(samples, samples + count);
    changed_.notify_all();
    return true;
  }
  // No more samples will come.
  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // The consumer gives up: Push fails from now on.
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  [[nodiscard]] bool Stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
  }
  // The next block, or nullopt once the queue is closed and empty.
  std::optional<std::vector<short>> Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || !blocks_.empty(); });
    if (blocks_.empty()) return std::nullopt;
    std::vector<short> block = std::move(blocks_.front());
    blocks_.pop_front();
    changed_.notify_all();
    return block;
  }

 private:
  static constexpr std::size_t kMaxBlocks = 64;  // espeak-ng hands over blocks of some 20 ms
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<short>> blocks_;
  bool closed_ = false;
  bool stopped_ = false;
};

// The fades at the joins of pieces: 5 ms, too short to hear as a fade, long enough that no
// step between two samples is left to click.
constexpr int kFadeMilliseconds = 5;

struct CallbackContext {
  SampleQueue* queue = nullptr;
  PieceJoiner* joiner = nullptr;
  std::vector<short> ready;  // what the joiner lets go on, reused from call to call
  std::size_t samples = 0;
  std::size_t maxSamples = 0;
  bool tooLong = false;
  bool stopped = false;  // the encoder side failed or its sink asked to stop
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
  context->ready.clear();
  context->joiner->Add(samples, static_cast<std::size_t>(count), &context->ready);
  if (!context->ready.empty() && !context->queue->Push(context->ready.data(), context->ready.size())) {
    context->stopped = true;
    return 1;
  }
  return 0;
}

// Hands on what the joiner let go at the end of a piece; false once the consumer stopped.
bool PushReady(CallbackContext& context) {
  if (context.ready.empty()) return true;
  if (context.queue->Push(context.ready.data(), context.ready.size())) return true;
  context.stopped = true;
  return false;
}

// Selects the voice of a piece's language with the job's variant and prosody; espeak-ng
// takes the rate, pitch and volume again after a change of voice.
bool SelectVoice(const SpeechTask& job, mandarin::SpokenLanguage language) {
  const char* name =
      language == mandarin::SpokenLanguage::English ? EspeakEnglishVoiceName(job.voice) : EspeakVoiceName(job.voice);
  if (espeak_SetVoiceByName(name) != EE_OK) return false;
  espeak_SetParameter(espeakRATE, EspeakRate(job.speed), 0);
  espeak_SetParameter(espeakPITCH, EspeakPitch(job.pitch), 0);
  espeak_SetParameter(espeakVOLUME, EspeakVolume(job.volume), 0);
  return true;
}

bool EndsWithPause(std::string_view text) { return !text.empty() && (text.back() == ',' || text.back() == '.'); }

// Clears the phoneme trace when a synthesis ends, however it ends.
struct PhonemeTrace {
  explicit PhonemeTrace(std::FILE* stream) : on(stream != nullptr) {
    if (on) espeak_SetPhonemeTrace(1, stream);
  }
  ~PhonemeTrace() {
    if (on) espeak_SetPhonemeTrace(0, nullptr);
  }
  PhonemeTrace(const PhonemeTrace&) = delete;
  PhonemeTrace& operator=(const PhonemeTrace&) = delete;
  bool on;
};

// The encoder thread: resamples and encodes each block and hands the bytes on in batches,
// since a few dozen bytes per block would cost the worker, the service and the client a
// write, a wake-up and an HTTP chunk each. Between batches the sink gets no bytes, as a
// sign of progress.
void EncodeBlocks(SampleQueue& queue, AudioEncoder& encoder, const AudioSink& sink) {
  std::string batch;
  while (auto block = queue.Pop()) {
    if (!encoder.Add(block->data(), block->size())) return queue.Stop();
    batch += encoder.TakeOutput();
    const bool full = batch.size() >= kBatchBytes;
    if (!sink(full ? std::string_view(batch) : std::string_view())) return queue.Stop();
    if (full) batch.clear();
  }
  if (!batch.empty() && !sink(batch)) queue.Stop();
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

SynthesisOutcomeKind Synthesize(const SpeechTask& job, const SynthesisSettings& settings, const AudioSink& sink) {
  if (!InitializeSpeechEngine()) return SynthesisOutcomeKind::Failed;

  AudioEncoder encoder(job.format, engineRate);
  if (!encoder.IsReady()) return SynthesisOutcomeKind::Failed;
  SampleQueue queue;
  PieceJoiner joiner(static_cast<std::size_t>(engineRate * kFadeMilliseconds / 1000));
  CallbackContext context;
  context.queue = &queue;
  context.joiner = &joiner;
  // A WAV reply is held whole until its length is known, so it has a limit of its own.
  const int maxSeconds = job.format == AudioFormat::Wav ? std::min(settings.maxAudioSeconds, kMaxWavSeconds)
                                                        : settings.maxAudioSeconds;
  context.maxSamples = static_cast<std::size_t>(maxSeconds) * static_cast<std::size_t>(engineRate);
  const PhonemeTrace trace(settings.phonemeTrace);

  std::thread encoding([&] { EncodeBlocks(queue, encoder, sink); });
  // The one place where text enters espeak-ng. The front-end's pieces hold only letters,
  // tone digits, apostrophes, spaces, commas and full stops: espeak-ng never looks a
  // Chinese character up, and nothing in the request can reach it as a command, a tag or
  // phoneme input.
  const std::vector<mandarin::SpokenPiece> pieces = mandarin::SpokenPieces(frontEnd->Read(job.text));
  std::vector<std::string_view> parts;  // each piece cut where espeak-ng handles it well
  std::vector<mandarin::SpokenLanguage> languages;
  for (const mandarin::SpokenPiece& piece : pieces) {
    for (const std::string_view part : SpeechPieces(piece.text, settings.maxPieceBytes)) {
      parts.push_back(part);
      languages.push_back(piece.language);
    }
  }
  espeak_ERROR error = EE_OK;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if ((i == 0 || languages[i] != languages[i - 1]) && !SelectVoice(job, languages[i])) {
      error = EE_INTERNAL_ERROR;
      break;
    }
    const bool last = i + 1 == parts.size();
    // A part that ends in a pause keeps it; one that runs on into the next part (a
    // Mandarin word before an English one) ends without one, so the join adds no gap.
    const unsigned flags = espeakCHARS_UTF8 | (last || EndsWithPause(parts[i]) ? espeakENDPAUSE : 0);
    const std::string text(parts[i]);
    error = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, &context);
    if (error != EE_OK || context.tooLong || context.stopped) break;
    context.ready.clear();
    if (last) joiner.Finish(&context.ready); else joiner.EndPiece(&context.ready);
    if (!PushReady(context)) break;
  }
  queue.Close();
  encoding.join();
  if (context.tooLong) return SynthesisOutcomeKind::AudioTooLong;
  if (error != EE_OK || context.stopped || queue.Stopped()) return SynthesisOutcomeKind::Failed;
  if (context.samples == 0) {
    const std::vector<short> silence(static_cast<std::size_t>(engineRate / 10), 0);
    if (!encoder.Add(silence.data(), silence.size())) return SynthesisOutcomeKind::Failed;
  }
  std::string rest = encoder.Finish();
  if (rest.empty() && !encoder.IsReady()) return SynthesisOutcomeKind::Failed;
  if (!sink(rest)) return SynthesisOutcomeKind::Failed;
  return SynthesisOutcomeKind::Audio;
}

SynthesisResult Synthesize(const SpeechTask& job, const SynthesisSettings& settings) {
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

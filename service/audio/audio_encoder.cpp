#include "service/audio/audio_encoder.h"

#include <lame/lame.h>
#include <soxr.h>

#include <utility>
#include <vector>

#include "service/protocol/wav_header.h"

namespace lirato::service {
namespace {

// Speech settings: MPEG-2 Layer III at 16 kHz, mono, 32 kbit/s constant rate. No Xing or
// LAME information frame, so that replies appended one after another form one stream.
constexpr int kMp3BitRate = 32;
// LAME's quality scale runs 0 (best, slowest) to 9; 7 is its "fast" setting and
// is plenty for synthetic speech at this bit rate.
constexpr int kMp3Quality = 7;

struct SoxrDeleter {
  void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};
struct LameDeleter {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

}  // namespace

struct AudioEncoder::State {
  AudioFormat format;
  std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter> resampler;
  std::unique_ptr<lame_global_flags, LameDeleter> lame;
  std::vector<short> resampled;
  std::vector<unsigned char> mp3Buffer;
  std::string out;
  std::size_t outputSamples = 0;
  bool failed = false;

  bool Encode(const short* samples, std::size_t count) {
    outputSamples += count;
    if (format != AudioFormat::Mp3) {
      // Little-endian hosts only; the service targets x86-64 and arm64 Linux.
      out.append(reinterpret_cast<const char*>(samples), count * sizeof(short));
      return true;
    }
    mp3Buffer.resize(count + count / 4 + 7200);  // LAME's documented worst case
    const int written = lame_encode_buffer(lame.get(), samples, samples, static_cast<int>(count),
                                           mp3Buffer.data(), static_cast<int>(mp3Buffer.size()));
    if (written < 0) return false;
    out.append(reinterpret_cast<const char*>(mp3Buffer.data()), static_cast<std::size_t>(written));
    return true;
  }

  bool Resample(const short* samples, std::size_t count) {
    // A null input flushes the resampler; keep reading until it has nothing more.
    const std::size_t room = count == 0 ? 4096 : count + 64;
    resampled.resize(room);
    std::size_t consumed = 0;
    do {
      std::size_t inDone = 0;
      std::size_t outDone = 0;
      const soxr_error_t error =
          soxr_process(resampler.get(), samples == nullptr ? nullptr : samples + consumed,
                       count - consumed, &inDone, resampled.data(), resampled.size(), &outDone);
      if (error != nullptr) return false;
      // Nothing taken and nothing given while input remains would spin. Once the input is
      // used up, an empty call only says that the previous one emptied the resampler.
      if (samples != nullptr && consumed < count && inDone == 0 && outDone == 0) return false;
      consumed += inDone;
      if (outDone > 0 && !Encode(resampled.data(), outDone)) return false;
      if (samples == nullptr && outDone == 0) return true;
      if (samples != nullptr && consumed >= count && outDone < resampled.size()) return true;
    } while (true);
  }
};

AudioEncoder::AudioEncoder(AudioFormat format, int inputRate) : state_(std::make_unique<State>()) {
  state_->format = format;
  const int outputRate = SampleRate(format);
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
  state_->resampler.reset(soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr));
  if (error != nullptr) state_->resampler.reset();
  if (!state_->resampler) {
    state_->failed = true;
    return;
  }
  if (format == AudioFormat::Mp3) {
    state_->lame.reset(lame_init());
    lame_global_flags* flags = state_->lame.get();
    if (flags == nullptr) {
      state_->failed = true;
      return;
    }
    lame_set_num_channels(flags, 1);
    lame_set_mode(flags, MONO);
    lame_set_in_samplerate(flags, outputRate);
    lame_set_out_samplerate(flags, outputRate);
    lame_set_VBR(flags, vbr_off);
    lame_set_brate(flags, kMp3BitRate);
    lame_set_quality(flags, kMp3Quality);
    lame_set_bWriteVbrTag(flags, 0);
    lame_set_write_id3tag_automatic(flags, 0);
    if (lame_init_params(flags) < 0) state_->failed = true;
  }
}

AudioEncoder::~AudioEncoder() = default;

bool AudioEncoder::IsReady() const { return !state_->failed; }

bool AudioEncoder::Add(const short* samples, std::size_t count) {
  if (state_->failed) return false;
  if (count == 0) return true;
  if (!state_->Resample(samples, count)) state_->failed = true;
  return !state_->failed;
}

std::string AudioEncoder::Finish() {
  if (state_->failed) return {};
  if (!state_->Resample(nullptr, 0)) {
    state_->failed = true;
    return {};
  }
  if (state_->format == AudioFormat::Mp3) {
    state_->mp3Buffer.resize(7200);
    const int written = lame_encode_flush(state_->lame.get(), state_->mp3Buffer.data(),
                                          static_cast<int>(state_->mp3Buffer.size()));
    if (written < 0) {
      state_->failed = true;
      return {};
    }
    state_->out.append(reinterpret_cast<const char*>(state_->mp3Buffer.data()),
                       static_cast<std::size_t>(written));
  }
  if (state_->format == AudioFormat::Wav) {
    return WavHeader(SampleRate(state_->format), 1, state_->out.size()) + state_->out;
  }
  return std::move(state_->out);
}

std::string AudioEncoder::TakeOutput() {
  if (state_->failed || state_->format == AudioFormat::Wav) return {};
  return std::exchange(state_->out, {});
}

std::size_t AudioEncoder::OutputSamples() const { return state_->outputSamples; }

}  // namespace lirato::service

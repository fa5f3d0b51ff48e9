// Every output format through SynthesizeToFile, single and chunked: what the file holds
// after a whole job, a job stopped after chunk 2 of 4 and a job whose middle chunk failed.
// A WAV file must read as WAV at every end, with the duration of the chunks in it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "speech/synthesis_settings.h"
#include "speech_fixture.h"
#include "tests/support/wav_audio.h"
#include "text/code_page.h"

namespace lirato::speech_test {
namespace {

using testing::SoxDuration;
using testing::WavBytes;

constexpr int kChunks = 4;

// Four pieces of 2002 bytes: four chunks of 2004 bytes each.
Text FourChunkText() { return Text(Repeat(Repeat("\xD7\xD6", 1001) + kGbkFullStop, kChunks)); }

struct FormatCase {
  const char* name;
  AudioFormat format;
  const char* contentType;
};

const FormatCase kFormats[] = {
    {"mp3", AudioFormat::Mp3, "audio/mpeg"},
    {"pcm-16k", AudioFormat::Pcm16k, "audio/L16;rate=16000"},
    {"pcm-8k", AudioFormat::Pcm8k, "audio/L16;rate=8000"},
    {"wav", AudioFormat::Wav, "audio/wav"},
};

class AudioFormats : public SpeechServiceTest {
 protected:
  // Reply n (1-based) of the format: distinct lengths, so that a missing or doubled chunk shows.
  static std::string ChunkAudio(AudioFormat format, int n) {
    const uint32_t samples = 800u * static_cast<uint32_t>(n);
    switch (format) {
      case AudioFormat::Mp3:
        return "ID3-chunk-" + std::to_string(n) + "|";
      case AudioFormat::Pcm16k:
      case AudioFormat::Pcm8k:
        return std::string(2 * samples, static_cast<char>('0' + n));
      case AudioFormat::Wav:
        return WavBytes(samples, 16000);
    }
    return {};
  }

  // Replies in request order; failing: the request numbers answered with a refusal.
  void Serve(const FormatCase& f, std::vector<int> failing = {}) {
    requests_ = 0;
    speech_.SetResponder([this, f, failing](const RecordedRequest&) {
      const int n = ++requests_;
      for (const int failed : failing) {
        if (failed == n) return ErrorReply("502 Bad Gateway", "busy");
      }
      return AudioReply(ChunkAudio(f.format, n), f.contentType);
    });
  }

  SynthesisOutcome RunIn(AudioFormat format, const Text& text) {
    SynthesisOptions options = Options();
    options.audioFormat = AudioFormatCode(format);
    return SynthesizeToFile(OutputText(), text, options);
  }

  // What the file should hold with exactly these chunks in it.
  static void ExpectHolds(AudioFormat format, const std::string& path, const std::vector<int>& chunks) {
    std::string joined;
    double seconds = 0;
    for (const int n : chunks) {
      const std::string audio = ChunkAudio(format, n);
      joined += format == AudioFormat::Wav ? audio.substr(44) : audio;
      seconds += 800.0 * n / 16000;
    }
    const std::string bytes = ReadFile(path).value_or("");
    if (format == AudioFormat::Wav) {
      EXPECT_DOUBLE_EQ(SoxDuration(path), seconds);
      ASSERT_EQ(bytes.size(), 44 + joined.size());
      EXPECT_EQ(bytes.substr(44), joined);
    } else {
      EXPECT_EQ(bytes.size(), joined.size());
      EXPECT_EQ(bytes, joined);
    }
  }

  std::atomic<int> requests_{0};
};

TEST_F(AudioFormats, SingleRequestWritesTheReplyOfTheFormatAsked) {
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    Reset();
    Serve(f);
    ASSERT_TRUE(RunIn(f.format, Gbk("你好")).succeeded());
    ASSERT_EQ(speech_.Requests().size(), 1u);
    EXPECT_NE(speech_.Requests()[0].body.find("&aue=" + AudioFormatCode(f.format).str() + "&"), std::string::npos);
    ExpectHolds(f.format, OutputPath().string(), {1});
  }
}

TEST_F(AudioFormats, ChunkedTextGivesOnePlayableFile) {
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    Reset();
    Serve(f);
    ASSERT_TRUE(RunIn(f.format, FourChunkText()).succeeded());
    ASSERT_EQ(speech_.Requests().size(), 4u);
    ExpectHolds(f.format, OutputPath().string(), {1, 2, 3, 4});
  }
}

TEST_F(AudioFormats, StoppedAfterChunkTwoOfFourKeepsAPlayableFileOfTwo) {
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    Reset();
    Serve(f);
    progress_ = [](int32_t sent, int32_t) {
      if (sent == 2) PostQuitToThread(CurrentThreadId());
    };
    // On a thread of its own, which the quit request ends with the job.
    SynthesisOutcome outcome;
    std::thread([&] { outcome = RunIn(f.format, FourChunkText()); }).join();
    EXPECT_EQ(outcome.status, SynthesisStatus::Cancelled);
    EXPECT_EQ(speech_.Requests().size(), 2u);
    ExpectHolds(f.format, OutputPath().string(), {1, 2});
  }
}

TEST_F(AudioFormats, FailedMiddleChunkLeavesAPlayableFileOfTheOthers) {
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    Reset();
    Serve(f, {2});
    const SynthesisOutcome outcome = RunIn(f.format, FourChunkText());
    EXPECT_EQ(outcome.status, SynthesisStatus::ChunksFailed);
    EXPECT_EQ(outcome.failedChunkNumbers, std::vector<int32_t>{2});
    ExpectHolds(f.format, OutputPath().string(), {1, 3, 4});
  }
}

// A WAV reply without its RIFF/WAVE header cannot be joined: it is a failed chunk and
// nothing of it reaches the file.
TEST_F(AudioFormats, WavReplyWithoutHeaderIsAFailedChunk) {
  const std::string headless = std::string(3200, '\x05');
  Reset();
  speech_.SetResponder([&](const RecordedRequest&) { return AudioReply(headless, "audio/wav"); });
  SynthesisOutcome outcome = RunIn(AudioFormat::Wav, Gbk("你好"));
  EXPECT_EQ(outcome.status, SynthesisStatus::UnreadableAudio);
  EXPECT_EQ(DescribeOutcome(outcome), Gbk("服务返回的WAV无法读取"));
  EXPECT_FALSE(std::filesystem::exists(OutputPath()));

  Reset();
  requests_ = 0;
  speech_.SetResponder([&](const RecordedRequest&) {
    return AudioReply(++requests_ == 3 ? headless : ChunkAudio(AudioFormat::Wav, requests_), "audio/wav");
  });
  outcome = RunIn(AudioFormat::Wav, FourChunkText());
  EXPECT_EQ(outcome.status, SynthesisStatus::ChunksFailed);
  EXPECT_EQ(outcome.failedChunkNumbers, std::vector<int32_t>{3});
  ExpectHolds(AudioFormat::Wav, OutputPath().string(), {1, 2, 4});
}

// The same bytes as MP3 or PCM are audio as they come: only WAV needs its header.
TEST_F(AudioFormats, HeaderlessBytesAreWrittenAsTheyComeInTheOtherFormats) {
  for (const AudioFormat format : {AudioFormat::Mp3, AudioFormat::Pcm16k}) {
    Reset();
    speech_.SetResponder([](const RecordedRequest&) { return AudioReply(std::string(10, '\x05'), "audio/mpeg"); });
    ASSERT_TRUE(RunIn(format, Gbk("你好")).succeeded());
    EXPECT_EQ(ReadFile(OutputPath()), std::string(10, '\x05'));
  }
}

}  // namespace
}  // namespace lirato::speech_test

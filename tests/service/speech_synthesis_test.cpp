// espeak-ng and the encoders in this process: every format decodes with a real decoder
// at its rate, and the speech grows with the text.
#include "service/speech_synthesis.h"

#include <gtest/gtest.h>

#include "tests/service/audio_check.h"

namespace lirato::service {
namespace {

const std::string kSentence = "今天天气很好，我们一起去公园散步。";

// Joins times copies of text with no separator; a times of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Runs one job with the given format and speed, the job's default voice and default limits ({});
// tests that do not pass a speed get 5.
SynthesisResult Speak(const std::string& text, AudioFormat format, int speed = 5) {
  SynthesisJob job{text};
  job.format = format;
  job.speed = speed;
  return Synthesize(job, {});
}

TEST(Synthesize, EveryFormatDecodesAtItsRateAndGrowsWithTheText) {
  struct Case {
    AudioFormat format;
    const char* aue;
    int rate;
  };
  // Each case pairs a format with the aue code that DecodeAudio takes for it and the rate the
  // decoded audio must report; only Pcm8k is expected at 8000 Hz.
  for (const Case c : {Case{AudioFormat::Mp3, "3", 16000}, Case{AudioFormat::Pcm16k, "4", 16000},
                       Case{AudioFormat::Pcm8k, "5", 8000}, Case{AudioFormat::Wav, "6", 16000}}) {
    SCOPED_TRACE(c.aue);
    const SynthesisResult once = Speak(kSentence, c.format);
    const SynthesisResult thrice = Speak(Repeat(kSentence, 3), c.format);
    ASSERT_EQ(once.outcome, SynthesisOutcomeKind::Audio);
    ASSERT_EQ(thrice.outcome, SynthesisOutcomeKind::Audio);
    const auto short_ = testing::DecodeAudio(once.audio, c.aue);
    const auto long_ = testing::DecodeAudio(thrice.audio, c.aue);
    EXPECT_TRUE(short_.decoded) << short_.diagnostics;
    EXPECT_TRUE(long_.decoded) << long_.diagnostics;
    EXPECT_EQ(short_.sampleRate, c.rate);
    EXPECT_GT(short_.seconds, 1.5);  // 16 syllables and two pauses
    // Three copies should take about three times as long. The 2.5 to 3.5 band leaves room for
    // parts that do not scale exactly: if one copy lasts 2 s, three must last between 5 s and 7 s.
    EXPECT_GT(long_.seconds, 2.5 * short_.seconds);
    EXPECT_LT(long_.seconds, 3.5 * short_.seconds);
  }
}

TEST(Synthesize, Mp3HasNoInformationFrameSoRepliesAppendIntoOneStream) {
  const SynthesisResult first = Speak(kSentence, AudioFormat::Mp3);
  const SynthesisResult second = Speak("春天来了，花儿都开了。", AudioFormat::Mp3);
  ASSERT_EQ(first.outcome, SynthesisOutcomeKind::Audio);
  ASSERT_EQ(second.outcome, SynthesisOutcomeKind::Audio);
  // An information frame would be the first frame; ID3 tags sit at either end.
  for (const char* tag : {"Xing", "Info", "LAME"}) {
    EXPECT_EQ(first.audio.substr(0, 200).find(tag), std::string::npos) << tag;
  }
  EXPECT_NE(first.audio.substr(0, 3), "ID3");
  // An ID3v1 tag would fill the last 128 bytes and start with "TAG", so this reads from 128 bytes
  // before the end.
  EXPECT_NE(first.audio.substr(first.audio.size() - 128, 3), "TAG");
  const auto a = testing::DecodeAudio(first.audio, "3");
  const auto b = testing::DecodeAudio(second.audio, "3");
  // The two replies joined must decode as one stream whose length is the sum of the two, within 10
  // ms.
  const auto both = testing::DecodeAudio(first.audio + second.audio, "3");
  EXPECT_TRUE(both.decoded) << both.diagnostics;
  EXPECT_NEAR(both.seconds, a.seconds + b.seconds, 0.01);
}

TEST(Synthesize, SpeedSetsTheSpeakingRate) {
  const auto slow = testing::DecodeAudio(Speak(kSentence, AudioFormat::Wav, 0).audio, "6");
  const auto fast = testing::DecodeAudio(Speak(kSentence, AudioFormat::Wav, 9).audio, "6");
  // On the same sentence, speed 0 must take more than twice as long as speed 9.
  EXPECT_GT(slow.seconds, 2 * fast.seconds);
}

TEST(Synthesize, EveryVoiceSpeaks) {
  for (const Voice voice : {Voice::Default, Voice::StandardFemale, Voice::StandardMale, Voice::ExpressiveMale,
                            Voice::ExpressiveFemale}) {
    SCOPED_TRACE(static_cast<int>(voice));
    // Only the voice changes between passes, and each voice must give WAV audio longer than one
    // second.
    SynthesisJob job{kSentence, voice};
    job.format = AudioFormat::Wav;
    const SynthesisResult result = Synthesize(job, {});
    ASSERT_EQ(result.outcome, SynthesisOutcomeKind::Audio);
    EXPECT_GT(testing::DecodeAudio(result.audio, "6").seconds, 1.0);
  }
}

TEST(Synthesize, TextWithoutSoundStillGivesDecodableAudio) {
  // Punctuation alone or a single space gives nothing to speak, yet the outcome must still be
  // Audio that decodes as MP3, not a failure.
  for (const std::string text : {"。", "，。！", " "}) {
    SCOPED_TRACE(text);
    const SynthesisResult result = Speak(text, AudioFormat::Mp3);
    ASSERT_EQ(result.outcome, SynthesisOutcomeKind::Audio);
    EXPECT_TRUE(testing::DecodeAudio(result.audio, "3").decoded);
  }
}

TEST(Synthesize, MarkupAndPhonemeBracketsAreReadAsText) {
  // Neither SSML nor espeak's [[phoneme]] input is enabled, so these cannot switch
  // voices or inject audio; they are just spoken or skipped.
  for (const std::string text : {"<speak><audio src=\"/etc/passwd\"/>你好</speak>", "[[h@'loU]] 你好",
                                 "<voice name=\"en\">hello</voice>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Speak(text, AudioFormat::Mp3).outcome, SynthesisOutcomeKind::Audio);
  }
}

TEST(Synthesize, SpeechPastTheLimitIsRefusedNotCut) {
  SynthesisJob job{Repeat(kSentence, 4)};
  // Four copies of a sentence longer than 1.5 s each go past the 2 s cap. The outcome is
  // AudioTooLong with empty audio, not audio cut at 2 s.
  const SynthesisResult result = Synthesize(job, {.maxAudioSeconds = 2});
  EXPECT_EQ(result.outcome, SynthesisOutcomeKind::AudioTooLong);
  EXPECT_TRUE(result.audio.empty());
  // The engine is still usable afterwards.
  EXPECT_EQ(Synthesize(SynthesisJob{kSentence}, {}).outcome, SynthesisOutcomeKind::Audio);
}

}  // namespace
}  // namespace lirato::service

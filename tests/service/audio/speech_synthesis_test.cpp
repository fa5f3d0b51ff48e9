// espeak-ng and the encoders in this process: every format decodes with a real decoder
// at its rate, and the speech grows with the text.
#include "service/audio/speech_synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "service/mandarin/process_front_end.h"
#include "service/protocol/voices.h"
#include "tests/service/audio_check.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_directory.h"

namespace lirato::service {
namespace {

const std::string kSentence = "今天天气很好，我们一起去公园散步。";

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

SynthesisResult Speak(const std::string& text, AudioFormat format, int speed = 5) {
  SpeechTask job{text};
  job.format = format;
  job.speed = speed;
  return Synthesize(job, {});
}

constexpr Voice kVoices[] = {Voice::Default, Voice::StandardFemale, Voice::StandardMale, Voice::ExpressiveMale,
                              Voice::ExpressiveFemale};

// espeak-ng's phoneme trace (-x) of text for a voice, as the espeak-ng program prints it.
std::string Phonemes(const std::string& voice, const std::string& text) {
  return lirato::testing::RunCommand("espeak-ng -q -x -v " + voice, text).output;
}

const mandarin::MandarinFrontEnd& FrontEnd() {
  std::string error;
  const mandarin::MandarinFrontEnd* frontEnd = mandarin::ProcessFrontEnd(&error);
  if (frontEnd == nullptr) throw std::runtime_error(error);
  return *frontEnd;
}

TEST(Synthesize, ChineseTextNeverSwitchesLanguageInAnyVoice) {
  // Every syllable the dictionary knows, and a text with numbers, symbols and Latin words:
  // a language switch shows as "(en)" or another "(xx)" in the trace.
  std::string syllables;
  const auto& dictionary = FrontEnd().Dictionary();
  for (std::size_t i = 0; i < dictionary.SyllableCount(); ++i) {
    syllables += std::string(dictionary.Syllable(static_cast<std::uint16_t>(i))) + (i % 20 == 19 ? ".\n" : " ");
  }
  std::string mixed = mandarin::EspeakPinyinText(
      FrontEnd().Read("这是我们的CPU和iPhone，价格：１００元，增长了20%，温度-5℃。she man china她们长大了，一行字。"));
  for (const Voice voice : kVoices) {
    SCOPED_TRACE(EspeakVoiceName(voice));
    for (const std::string* text : {&syllables, &mixed}) {
      const std::string trace = Phonemes(EspeakVoiceName(voice), *text);
      EXPECT_GT(trace.size(), text->size() / 2);
      EXPECT_EQ(trace.find('('), std::string::npos) << trace.substr(0, 2000);
    }
  }
}

TEST(Synthesize, ChineseLastsAFifthToAThirdOfASecondPerCharacter) {
  struct Case {
    std::string text;
    std::size_t characters;
  };
  for (const Case& c : {Case{kSentence, 16}, Case{"学习一门新的语言需要耐心和坚持，每天练习一点点，就会慢慢进步。", 28},
                        Case{"他每天早上六点起床，先跑步半小时，然后吃早饭。", 20}}) {
    SCOPED_TRACE(c.text);
    for (const Voice voice : kVoices) {
      SpeechTask job{c.text, voice};
      job.format = AudioFormat::Wav;
      const SynthesisResult result = Synthesize(job, {});
      ASSERT_EQ(result.outcome, SynthesisOutcomeKind::Audio);
      const double perCharacter = testing::DecodeAudio(result.audio, "6").seconds / static_cast<double>(c.characters);
      EXPECT_GE(perCharacter, 0.2) << EspeakVoiceName(voice);
      EXPECT_LE(perCharacter, 0.32) << EspeakVoiceName(voice);
    }
  }
}

TEST(Synthesize, EveryFormatDecodesAtItsRateAndGrowsWithTheText) {
  struct Case {
    AudioFormat format;
    const char* aue;
    int rate;
  };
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
  EXPECT_NE(first.audio.substr(first.audio.size() - 128, 3), "TAG");
  const auto a = testing::DecodeAudio(first.audio, "3");
  const auto b = testing::DecodeAudio(second.audio, "3");
  const auto both = testing::DecodeAudio(first.audio + second.audio, "3");
  EXPECT_TRUE(both.decoded) << both.diagnostics;
  EXPECT_NEAR(both.seconds, a.seconds + b.seconds, 0.01);
}

TEST(Synthesize, SpeedSetsTheSpeakingRate) {
  const auto slow = testing::DecodeAudio(Speak(kSentence, AudioFormat::Wav, 0).audio, "6");
  const auto fast = testing::DecodeAudio(Speak(kSentence, AudioFormat::Wav, 9).audio, "6");
  EXPECT_GT(slow.seconds, 2 * fast.seconds);
}

TEST(Synthesize, EveryVoiceSpeaks) {
  for (const Voice voice : {Voice::Default, Voice::StandardFemale, Voice::StandardMale, Voice::ExpressiveMale,
                            Voice::ExpressiveFemale}) {
    SCOPED_TRACE(static_cast<int>(voice));
    SpeechTask job{kSentence, voice};
    job.format = AudioFormat::Wav;
    const SynthesisResult result = Synthesize(job, {});
    ASSERT_EQ(result.outcome, SynthesisOutcomeKind::Audio);
    EXPECT_GT(testing::DecodeAudio(result.audio, "6").seconds, 1.0);
  }
}

// `sox stat` of a WAV: its RMS amplitude and its rough frequency.
struct SoxStat {
  double rms = -1;
  double roughFrequency = -1;
};

SoxStat StatOf(const std::string& wav) {
  const lirato::testing::TempDirectory dir;
  const std::string path = (dir.path() / "a.wav").string();
  lirato::testing::WriteFile(path, wav);
  const std::string out = lirato::testing::RunCommand("sox '" + path + "' -n stat").output;
  const auto field = [&out](const std::string& name) {
    const auto at = out.find(name);
    if (at == std::string::npos) return -1.0;
    return std::strtod(out.c_str() + out.find(':', at) + 1, nullptr);
  };
  return {field("RMS     amplitude"), field("Rough   frequency")};
}

TEST(Synthesize, VolumeZeroIsClearlyQuieterThanNine) {
  const auto speak = [](int volume) {
    SpeechTask job{kSentence};
    job.format = AudioFormat::Wav;
    job.volume = volume;
    return Synthesize(job, {}).audio;
  };
  const SoxStat quiet = StatOf(speak(0));
  const SoxStat loud = StatOf(speak(9));
  ASSERT_GT(quiet.rms, 0);
  EXPECT_LT(quiet.rms * 2, loud.rms);
}

// Each voice differs from every other in its samples and in pitch or pace, as a listener
// tells them apart.
TEST(Synthesize, EachVoiceSoundsDifferentFromTheOthers) {
  struct Heard {
    std::string audio;
    SoxStat stat;
    double seconds = 0;
  };
  std::vector<Heard> heard;
  for (const Voice voice : kVoices) {
    SpeechTask job{kSentence, voice};
    job.format = AudioFormat::Wav;
    const std::string audio = Synthesize(job, {}).audio;
    heard.push_back({audio, StatOf(audio), testing::DecodeAudio(audio, "6").seconds});
  }
  const auto apart = [](double a, double b) { return std::abs(a - b) > 0.03 * std::max(a, b); };
  for (std::size_t i = 0; i < heard.size(); ++i) {
    for (std::size_t j = i + 1; j < heard.size(); ++j) {
      SCOPED_TRACE(std::to_string(i) + " and " + std::to_string(j));
      EXPECT_NE(heard[i].audio, heard[j].audio);
      EXPECT_TRUE(apart(heard[i].stat.roughFrequency, heard[j].stat.roughFrequency) ||
                  apart(heard[i].seconds, heard[j].seconds))
          << heard[i].stat.roughFrequency << " Hz, " << heard[i].seconds << " s against "
          << heard[j].stat.roughFrequency << " Hz, " << heard[j].seconds << " s";
    }
  }
}

TEST(Synthesize, TextWithoutSoundStillGivesDecodableAudio) {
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

// Audio leaves as it is made, but in pieces of kilobytes: a piece per block of samples
// cost the worker, the service and the client a write and a wake-up each, thousands of
// times a chunk. Between pieces the sink hears of progress through empty calls.
TEST(Synthesize, StreamedMp3ComesInPiecesOfKilobytesWithProgressBetween) {
  std::vector<std::string> pieces;
  int progressCalls = 0;
  SpeechTask job{Repeat(kSentence, 20)};  // some 80 s of speech, 320 KB of MP3
  const SynthesisOutcomeKind outcome = Synthesize(job, {}, [&](std::string_view bytes) {
    if (bytes.empty()) ++progressCalls;
    else pieces.emplace_back(bytes);
    return true;
  });
  ASSERT_EQ(outcome, SynthesisOutcomeKind::Audio);
  EXPECT_GE(pieces.size(), 4u);  // streamed, not held to the end
  int small = 0;
  std::string whole;
  for (const std::string& piece : pieces) {
    if (piece.size() < 8 * 1024) ++small;
    whole += piece;
  }
  EXPECT_LE(small, 2) << "only the encoder's and the flush's last pieces may be short";
  EXPECT_GT(progressCalls, 0);
  const auto decoded = testing::DecodeAudio(whole, "3");
  EXPECT_TRUE(decoded.decoded) << decoded.diagnostics;
  EXPECT_GT(decoded.seconds, 60);
}

TEST(Synthesize, SpeechPastTheLimitIsRefusedNotCut) {
  SpeechTask job{Repeat(kSentence, 4)};
  const SynthesisResult result = Synthesize(job, {.maxAudioSeconds = 2});
  EXPECT_EQ(result.outcome, SynthesisOutcomeKind::AudioTooLong);
  EXPECT_TRUE(result.audio.empty());
  // The engine is still usable afterwards.
  EXPECT_EQ(Synthesize(SpeechTask{kSentence}, {}).outcome, SynthesisOutcomeKind::Audio);
}

}  // namespace
}  // namespace lirato::service

// espeak-ng and the encoders in this process: every format decodes with a real decoder
// at its rate, and the speech grows with the text.
#include "service/audio/speech_synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "service/mandarin/process_front_end.h"
#include "service/mandarin/spoken_pieces.h"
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
  // Every syllable the dictionary knows, and the Mandarin pieces of a text with numbers,
  // symbols and Latin words: a language switch shows as "(en)" or another "(xx)" in the trace.
  std::string syllables;
  const auto& dictionary = FrontEnd().Dictionary();
  for (std::size_t i = 0; i < dictionary.SyllableCount(); ++i) {
    syllables += std::string(dictionary.Syllable(static_cast<std::uint16_t>(i))) + (i % 20 == 19 ? ".\n" : " ");
  }
  std::string mixed;
  for (const mandarin::SpokenPiece& piece : mandarin::SpokenPieces(
           FrontEnd().Read("这是我们的CPU和iPhone，价格：１００元，增长了20%，温度-5℃。she man china她们长大了，一行字。"))) {
    if (piece.language == mandarin::SpokenLanguage::Mandarin) mixed += piece.text + "\n";
  }
  for (const Voice voice : kVoices) {
    SCOPED_TRACE(EspeakVoiceName(voice));
    for (const std::string* text : {&syllables, &mixed}) {
      const std::string trace = Phonemes(EspeakVoiceName(voice), *text);
      EXPECT_GT(trace.size(), text->size() / 2);
      EXPECT_EQ(trace.find('('), std::string::npos) << trace.substr(0, 2000);
    }
  }
}

// The phonemes espeak-ng speaks for a job, a line per clause, as `espeak-ng -x` prints them.
std::string SpokenPhonemes(const SpeechTask& job) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* trace = open_memstream(&data, &size);
  SynthesisSettings settings;
  settings.phonemeTrace = trace;
  const SynthesisResult result = Synthesize(job, settings);
  std::fclose(trace);
  std::string phonemes(data, size);
  std::free(data);
  EXPECT_EQ(result.outcome, SynthesisOutcomeKind::Audio);
  return phonemes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The pinyin voice marks each syllable's tone contour and end ("55_|"); the English voice
// marks neither.
bool IsMandarinLine(const std::string& line) {
  return line.find("_|") != std::string::npos && line.find_first_of("12345") != std::string::npos;
}

TEST(Synthesize, EnglishWordsAreSpokenInEnglishAndTheMandarinAroundThemStaysMandarin) {
  // she, man and china also spell pinyin syllables: in the pinyin voice they would be
  // shē, mán and a made-up syllable.
  const std::vector<std::string> english = {Phonemes("en", "she"), Phonemes("en", "man"), Phonemes("en", "china")};
  for (const Voice voice : kVoices) {
    SCOPED_TRACE(EspeakVoiceName(voice));
    const std::vector<std::string> lines = Lines(SpokenPhonemes({"她说she很好，man也是，china。", voice}));
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      if (i % 2 == 0) {
        EXPECT_TRUE(IsMandarinLine(lines[i]));
      } else {
        EXPECT_EQ(lines[i] + "\n", english[i / 2]);
        EXPECT_FALSE(IsMandarinLine(lines[i]));
      }
    }
  }
  const std::vector<std::string> acronym = Lines(SpokenPhonemes({"我用CPU拍照"}));
  ASSERT_EQ(acronym.size(), 3u);
  EXPECT_EQ(acronym[1] + "\n", Phonemes("en", "CPU"));  // letter names, as English says CPU
}

TEST(Synthesize, PlainEnglishIsSpokenAsEspeakNgSpeaksEnglish) {
  const std::string paragraph =
      "The weather was fine this morning, so we walked to the park by the river. I don't think anyone "
      "expected the rain. A man sat on a bench and read his newspaper, while children played near the "
      "water. She said it was the best day of the summer.";
  EXPECT_EQ(SpokenPhonemes({paragraph}), Phonemes("en", paragraph));
}

// The longest run of near-silent samples between the first and the last sound of 16 kHz PCM.
std::size_t LongestInnerSilence(const std::string& pcm) {
  std::vector<short> samples(pcm.size() / 2);
  std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
  const auto quiet = [](short s) { return std::abs(s) < 300; };
  const auto first = std::find_if_not(samples.begin(), samples.end(), quiet);
  const auto last = std::find_if_not(samples.rbegin(), samples.rend(), quiet).base();
  std::size_t longest = 0;
  std::size_t run = 0;
  for (auto it = first; it < last; ++it) {
    run = quiet(*it) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST(Synthesize, EnglishAndMandarinPiecesJoinWithNoGapLongerThanACommasPause) {
  const std::size_t comma = LongestInnerSilence(Speak("我用，拍照", AudioFormat::Pcm16k).audio);
  EXPECT_GT(comma, 1600u);  // a tenth of a second at least, or the comparison says nothing
  for (const std::string text : {"我用iPhone拍照", "我用CPU拍照", "他用Python写代码", "A股和B股"}) {
    SCOPED_TRACE(text);
    const SynthesisResult result = Speak(text, AudioFormat::Pcm16k);
    ASSERT_EQ(result.outcome, SynthesisOutcomeKind::Audio);
    EXPECT_LT(LongestInnerSilence(result.audio), comma);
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

// The median pitch of a 16-bit mono WAV (canonical 44-byte head): per 40 ms frame of
// speech, the lag between 70 and 400 Hz with the strongest autocorrelation.
double MedianPitch(const std::string& wav, int rate) {
  std::vector<double> samples;
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | (static_cast<uint8_t>(wav[at + 1]) << 8)));
  }
  const std::size_t frame = static_cast<std::size_t>(rate) / 25;
  std::vector<double> pitches;
  for (std::size_t start = 0; start + frame <= samples.size(); start += frame) {
    double energy = 0;
    for (std::size_t i = 0; i < frame; ++i) energy += samples[start + i] * samples[start + i];
    if (energy / static_cast<double>(frame) < 500.0 * 500.0) continue;  // silence
    double best = 0;
    std::size_t bestLag = 0;
    for (std::size_t lag = static_cast<std::size_t>(rate / 400); lag < static_cast<std::size_t>(rate / 70); ++lag) {
      double sum = 0;
      for (std::size_t i = 0; i + lag < frame; ++i) sum += samples[start + i] * samples[start + i + lag];
      if (sum / energy > best) {
        best = sum / energy;
        bestLag = lag;
      }
    }
    if (best > 0.5) pitches.push_back(static_cast<double>(rate) / static_cast<double>(bestLag));
  }
  if (pitches.empty()) return 0;
  std::nth_element(pitches.begin(), pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2), pitches.end());
  return pitches[pitches.size() / 2];
}

// Each voice differs from every other as a listener tells them apart: in pitch (a male
// from a female voice), or in timbre, which the rough frequency of `sox stat` follows.
TEST(Synthesize, EachVoiceSoundsDifferentFromTheOthers) {
  struct Heard {
    double pitch = 0;
    SoxStat stat;
  };
  std::vector<Heard> heard;
  for (const Voice voice : kVoices) {
    SpeechTask job{kSentence, voice};
    job.format = AudioFormat::Wav;
    const std::string audio = Synthesize(job, {}).audio;
    const auto decoded = testing::DecodeAudio(audio, "6");
    ASSERT_TRUE(decoded.decoded) << decoded.diagnostics;
    heard.push_back({MedianPitch(audio, decoded.sampleRate), StatOf(audio)});
    ASSERT_GT(heard.back().pitch, 0);
  }
  const auto apart = [](double a, double b, double share) { return std::abs(a - b) > share * std::max(a, b); };
  for (std::size_t i = 0; i < heard.size(); ++i) {
    for (std::size_t j = i + 1; j < heard.size(); ++j) {
      SCOPED_TRACE(std::to_string(i) + " and " + std::to_string(j));
      EXPECT_TRUE(apart(heard[i].pitch, heard[j].pitch, 0.05) ||
                  apart(heard[i].stat.roughFrequency, heard[j].stat.roughFrequency, 0.10))
          << heard[i].pitch << " Hz pitch, " << heard[i].stat.roughFrequency << " Hz rough against "
          << heard[j].pitch << " Hz pitch, " << heard[j].stat.roughFrequency << " Hz rough";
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

// The speech client's chunked path against the real service: the appended replies form
// one MP3 that decodes from start to end and lasts as long as its chunks together.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "net/transport_settings.h"
#include "speech/synthesize_to_file.h"
#include "tests/service/audio_check.h"
#include "tests/service/service_load.h"
#include "tests/service/service_process.h"
#include "text/code_page.h"

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;

// Pieces without full-width ASCII forms, so the client's half-width step leaves them alone.
std::vector<std::string> Pieces() {
  const std::vector<std::string> sentences{"春天来了花儿都开了小鸟在树上唱歌", "这个城市有很多历史悠久的建筑",
                                           "学习一门新的语言需要耐心和坚持", "每天练习一点点就会慢慢进步"};
  std::vector<std::string> pieces;
  for (int i = 0; i < 7; ++i) {
    std::string piece;
    while (Gbk(piece).size() < 560) piece += sentences[static_cast<size_t>(i) % sentences.size()] + "、";
    pieces.push_back(piece);
  }
  return pieces;
}

TEST(ClientAgainstService, ChunkedPathGivesOneMp3AsLongAsItsChunks) {
  ServiceProcess service({"--workers=2"});
  ASSERT_TRUE(service.Started());
  InitTransport({.caFile = ServiceCaFile()});

  // The client's rule: pieces gather, each followed by "。", until past 2000 GBK bytes.
  std::string text;
  std::vector<std::string> chunks(1);
  for (const auto& piece : Pieces()) {
    text += piece + "。";
    chunks.back() += piece + "。";
    if (Gbk(chunks.back()).size() > 2000) chunks.emplace_back();
  }
  if (chunks.back().empty()) chunks.pop_back();
  ASSERT_GE(chunks.size(), 2u);
  ASSERT_GE(Gbk(text).size(), 2000u);

  const auto path = std::filesystem::temp_directory_path() / ("lirato-chunked-" + std::to_string(::getpid()) + ".mp3");
  SynthesisOptions options;
  options.tokenHost = Text(service.TokenHost());
  options.speechHost = Text(service.SpeechHost());
  const SynthesisOutcome outcome = SynthesizeToFile(Text(path.string()), Gbk(text), options);
  EXPECT_TRUE(outcome.succeeded()) << DescribeOutcome(outcome).str();
  EXPECT_EQ(outcome.totalChunks, static_cast<int32_t>(chunks.size()));

  std::ifstream file(path, std::ios::binary);
  const std::string audio{std::istreambuf_iterator<char>(file), {}};
  std::filesystem::remove(path);
  const DecodedAudio whole = DecodeAudio(audio, "3");
  ASSERT_TRUE(whole.decoded) << whole.diagnostics;
  EXPECT_EQ(whole.sampleRate, 16000);

  const std::string token = FetchToken(service);
  double sum = 0;
  for (const auto& chunk : chunks) {
    const HttpReply reply = Post(service.SpeechUrl(), ClientForm({.tex = PercentEncodeAll(chunk), .tok = token}));
    ASSERT_EQ(reply.status, 200);
    sum += DecodeAudio(reply.body, "3").seconds;
  }
  EXPECT_NEAR(whole.seconds, sum, 0.01 * sum);
}

// A synthesis that fails after its reply began streaming cannot turn into an error reply:
// the transfer is cut short, and the client must take it for a failure and store nothing.
TEST(ClientAgainstService, AReplyCutOffMidStreamIsAFailureAndNoFile) {
  // Five seconds of speech allowed; the text is far longer, so the limit strikes mid-reply.
  ServiceProcess service({"--workers=1", "--max-audio-seconds=5"});
  ASSERT_TRUE(service.Started());
  InitTransport({.caFile = ServiceCaFile()});
  std::string text;
  while (Gbk(text).size() < 1500) text += "春天来了花儿都开了小鸟在树上唱歌，";

  const std::string token = FetchToken(service);
  const RawReply raw =
      RawExchange(service.SpeechPort(), SpeechPost(ClientForm({.tex = PercentEncodeAll(text), .tok = token})), 30s);
  EXPECT_EQ(raw.status, 200);  // the header and some audio went out before the failure
  EXPECT_GT(raw.body.size(), 0u);
  EXPECT_FALSE(raw.complete);
  EXPECT_TRUE(raw.closed);

  const auto path = std::filesystem::temp_directory_path() / ("lirato-cut-" + std::to_string(::getpid()) + ".mp3");
  SynthesisOptions options;
  options.tokenHost = Text(service.TokenHost());
  options.speechHost = Text(service.SpeechHost());
  const SynthesisOutcome outcome = SynthesizeToFile(Text(path.string()), Gbk(text), options);
  EXPECT_FALSE(outcome.succeeded());
  EXPECT_FALSE(std::filesystem::exists(path));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace lirato::testing

// Clients that do not read, that leave, or whose worker has died: the service's memory
// stays bounded, abandoned work stops, and a lost worker does not fail the next request.
#include <signal.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/service/audio_check.h"
#include "tests/service/service_load.h"

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;

#ifdef LIRATO_LOAD_SANITIZED
constexpr int kNonReadingClients = 16;
constexpr auto kHoldFor = 15s;
constexpr long kMaxTreeRssMiB = 1024;
#else
constexpr int kNonReadingClients = 48;
constexpr auto kHoldFor = 30s;
constexpr long kMaxTreeRssMiB = 512;
#endif

// Text of at least `bytes` bytes: a sentence over and over.
std::string LongText(std::size_t bytes, const std::string& sentence = "今天天气很好，我们一起去公园散步。") {
  std::string text;
  while (text.size() < bytes) text += sentence;
  return text;
}

std::string SpeechRequest(const std::string& token, const std::string& text, const std::string& aue = "3") {
  return SpeechPost(ClientForm({.tex = PercentEncodeAll(text), .aue = aue, .tok = token}));
}

// Each reply is tens of megabytes of PCM; held whole, a few of them passed the bound.
TEST(SlowClients, NonReadingClientsWithLargeRepliesKeepMemoryBounded) {
  ServiceProcess service({"--workers=2", "--max-queued=" + std::to_string(kNonReadingClients)});
  ASSERT_TRUE(service.Started());
  const std::string token = FetchToken(service);
  ASSERT_EQ(token.size(), 64u);
  const std::string request = SpeechRequest(token, LongText(12000), "4");
  MemorySampler sampler(service.Pid(), 100ms);
  std::vector<std::unique_ptr<SentRequest>> clients;
  for (int i = 0; i < kNonReadingClients; ++i) {
    clients.push_back(std::make_unique<SentRequest>(service.SpeechPort(), request));
    ASSERT_TRUE(clients.back()->Sent()) << "client " << i;
  }
  std::this_thread::sleep_for(kHoldFor);
  const long peakMiB = sampler.PeakRssKiB() / 1024;
  std::printf("peak RSS of the service and its workers under %d non-reading clients: %ld MiB\n",
              kNonReadingClients, peakMiB);
  ::testing::Test::RecordProperty("non_reading_peak_rss_mib", std::to_string(peakMiB));
  EXPECT_LT(peakMiB, kMaxTreeRssMiB);
  // The replies did start: the clients whose jobs took the workers have audio waiting.
  // Which clients those are depends on the order the service finished reading them.
  std::string started;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const std::string head = clients[i]->Read(200ms, 64);  // what came has waited for seconds
    if (head.rfind("HTTP/1.1 200", 0) == 0) started += " " + std::to_string(i);
    else if (!head.empty()) ADD_FAILURE() << "client " << i << " got: " << head;
  }
  std::printf("clients whose replies had started:%s\n", started.c_str());
  EXPECT_FALSE(started.empty()) << "no reply had started";
  clients.clear();
  EXPECT_EQ(FetchToken(service).size(), 64u);
}

// Jobs whose clients left straight after sending kept both workers busy for a minute.
TEST(SlowClients, AbandonedJobsAreDroppedSoANewRequestIsServedSoon) {
  ServiceProcess service({"--workers=2", "--max-queued=16"});
  ASSERT_TRUE(service.Started());
  const std::string token = FetchToken(service);
  ASSERT_EQ(token.size(), 64u);
  const std::string large = SpeechRequest(token, LongText(12000));
  for (int i = 0; i < 18; ++i) {
    SentRequest abandoned(service.SpeechPort(), large);
    ASSERT_TRUE(abandoned.Sent());
  }
  // Each large job alone takes seconds of CPU; run to the end, they would take a minute.
  const HttpReply reply = Send({.url = service.SpeechUrl(),
                                .body = ClientForm({.tex = PercentEncodeAll("你好。"), .tok = token}),
                                .seconds = 6});
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(CheckMp3Frames(reply.body), "");
}

TEST(SlowClients, TheRequestAfterEveryIdleWorkerWasKilledSucceeds) {
  ServiceProcess service({"--workers=2"});
  ASSERT_TRUE(service.Started());
  const std::string token = FetchToken(service);
  ASSERT_EQ(token.size(), 64u);
  const auto tree = ServiceTreeMemory(service.Pid());
  ASSERT_EQ(tree.size(), 3u);
  for (std::size_t i = 1; i < tree.size(); ++i) ::kill(tree[i].pid, SIGKILL);
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const HttpReply reply =
        Post(service.SpeechUrl(), ClientForm({.tex = PercentEncodeAll("你好，世界。"), .tok = token}));
    EXPECT_EQ(reply.status, 200) << reply.body;
  }
}

// One long paragraph without a full stop is spoken whole, cut inside the service.
TEST(SlowClients, ATwelveThousandByteTextWithCommasOnlyGivesAWholeMp3) {
  ServiceProcess service({"--workers=1"});
  ASSERT_TRUE(service.Started());
  const std::string token = FetchToken(service);
  const std::string text = LongText(12000, "好的，").substr(0, 12000);
  const HttpReply reply =
      Send({.url = service.SpeechUrl(), .body = ClientForm({.tex = PercentEncodeAll(text), .tok = token}),
            .seconds = 120});
  ASSERT_EQ(reply.status, 200) << reply.body.substr(0, 200);
  EXPECT_EQ(reply.contentType, "audio/mpeg");
  EXPECT_EQ(CheckMp3Frames(reply.body), "");
  const DecodedAudio audio = DecodeAudio(reply.body, "3");
  EXPECT_TRUE(audio.decoded) << audio.diagnostics;
  EXPECT_GT(audio.seconds, 600);  // 4000 syllables
}

}  // namespace
}  // namespace lirato::testing

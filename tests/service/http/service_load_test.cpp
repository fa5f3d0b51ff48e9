// The built service under load and attack: 1, 2, 4 and 8 concurrent clients sending a
// fixed count of good synthesis requests mixed with malformed, wrong and oversize ones,
// while slow senders hold connections open. Every good request must get audio, every bad
// one a JSON error, every slow sender must be cut off, memory must stay bounded and the
// service must end cleanly. Latency percentiles go to stdout and the test's properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/service/service_load.h"

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;

// Concurrency stays at or under the queue bound (16) plus the workers, so no good
// request may be refused as busy.
constexpr int kLevels[] = {1, 2, 4, 8};
constexpr auto kReadTimeout = 2s;

#ifdef LIRATO_LOAD_SANITIZED
// Instrumented code is slower and needs shadow memory. ASan's quarantine of freed memory
// (256 MiB per process by default) is capped for the service, so that growth after the
// load still shows retained memory rather than the quarantine filling up.
constexpr int kRequestsPerLevel = 160;
constexpr long kMaxProcessHwmMiB = 1024;
constexpr long kMaxTreeRssMiB = 1024;
constexpr long kMaxGrowthMiB = 128;
#else
constexpr int kRequestsPerLevel = 320;
constexpr long kMaxProcessHwmMiB = 256;
constexpr long kMaxTreeRssMiB = 512;
constexpr long kMaxGrowthMiB = 48;
#endif

// Wrong replies grouped by case: how many, and the first one's fault.
std::string Failures(const LoadLevel& level) {
  std::map<std::string, std::pair<int, std::string>> byCase;
  for (const auto& outcome : level.outcomes) {
    if (outcome.failure.empty()) continue;
    auto& entry = byCase[outcome.name];
    if (entry.first++ == 0) entry.second = outcome.failure;
  }
  std::string text;
  for (const auto& [name, entry] : byCase) {
    text += name + " (" + std::to_string(entry.first) + "x): " + entry.second + "\n";
  }
  return text;
}

std::vector<pid_t> Pids(const std::vector<ProcessMemory>& tree) {
  std::vector<pid_t> pids;
  for (const auto& process : tree) pids.push_back(process.pid);
  return pids;
}

TEST(ServiceUnderLoad, MixedTrafficFromOneToEightClients) {
#ifdef LIRATO_LOAD_SANITIZED
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (std::string(asan == nullptr ? "" : asan) + ":quarantine_size_mb=16").c_str(), 1);
#endif
  // The bad cases' oversize bodies are sized for these limits.
  ServiceProcess service({"--workers=2", "--max-queued=16", "--max-body-bytes=262144", "--max-text-bytes=16384",
                          "--read-timeout=" + std::to_string(std::chrono::seconds(kReadTimeout).count())});
  ASSERT_TRUE(service.Started());
  const std::string token = FetchToken(service);
  ASSERT_EQ(token.size(), 64u);
  const auto good = GoodLoadCases(token);
  const auto bad = BadLoadCases(token);
  const auto started = ServiceTreeMemory(service.Pid());
  ASSERT_EQ(started.size(), 3u) << "the service and its two workers";

  // Every case once, so that later memory is compared with a service that has done it all.
  const LoadLevel warmUp =
      RunLoadLevel(service, good, bad, 2, static_cast<int>(2 * std::max(good.size(), bad.size())));
  EXPECT_EQ(Failures(warmUp), "");
  const long warmedKiB = TotalRssKiB(ServiceTreeMemory(service.Pid()));

  MemorySampler sampler(service.Pid(), 50ms);
  std::printf("%-8s %-9s %-22s %-22s %-7s %-13s %s\n", "clients", "requests", "good p50/p90/p99 ms",
              "bad p50/p90/p99 ms", "wall s", "peak RSS MiB", "slow senders cut at s");
  for (const int clients : kLevels) {
    SCOPED_TRACE(std::to_string(clients) + " clients");
    sampler.ResetPeak();
    SlowSenders slow(service, 2, 300ms, kReadTimeout + 8s);
    const LoadLevel level = RunLoadLevel(service, good, bad, clients, kRequestsPerLevel);
    EXPECT_EQ(Failures(level), "");

    double firstCut = 1e9, lastCut = 0;
    for (const auto& sender : slow.Finish()) {
      SCOPED_TRACE(sender.kind);
      EXPECT_TRUE(sender.cutOff);
      if (!sender.cutOff) continue;
      firstCut = std::min(firstCut, sender.seconds);
      lastCut = std::max(lastCut, sender.seconds);
      // Not before the read time-out (the service must not drop live clients early), and
      // not long after it.
      EXPECT_GE(sender.seconds, std::chrono::duration<double>(kReadTimeout).count() - 0.2);
      EXPECT_LT(sender.seconds, std::chrono::duration<double>(kReadTimeout + 4s).count());
      EXPECT_EQ(sender.received.find("HTTP/1.1 200"), std::string::npos);
    }

    const Percentiles goodMs = LatencyPercentiles(Latencies(level, true));
    const Percentiles badMs = LatencyPercentiles(Latencies(level, false));
    const long peakMiB = sampler.PeakRssKiB() / 1024;
    char goodText[64], badText[64];
    std::snprintf(goodText, sizeof goodText, "%.1f/%.1f/%.1f", goodMs.p50 * 1e3, goodMs.p90 * 1e3, goodMs.p99 * 1e3);
    std::snprintf(badText, sizeof badText, "%.1f/%.1f/%.1f", badMs.p50 * 1e3, badMs.p90 * 1e3, badMs.p99 * 1e3);
    std::printf("%-8d %-9d %-22s %-22s %-7.2f %-13ld %.2f-%.2f\n", clients, kRequestsPerLevel, goodText, badText,
                level.wallSeconds, peakMiB, firstCut, lastCut);
    const std::string prefix = "c" + std::to_string(clients) + "_";
    ::testing::Test::RecordProperty(prefix + "good_ms_p50_p90_p99", goodText);
    ::testing::Test::RecordProperty(prefix + "bad_ms_p50_p90_p99", badText);
    ::testing::Test::RecordProperty(prefix + "peak_rss_mib", std::to_string(peakMiB));
    EXPECT_LT(peakMiB, kMaxTreeRssMiB);
  }

  std::this_thread::sleep_for(300ms);
  const auto after = ServiceTreeMemory(service.Pid());
  // The same workers: none crashed or was killed for overrunning its time.
  EXPECT_EQ(Pids(after), Pids(started));
  for (const auto& process : after) {
    SCOPED_TRACE("pid " + std::to_string(process.pid));
    EXPECT_LT(process.hwmKiB / 1024, kMaxProcessHwmMiB);
  }
  const long afterKiB = TotalRssKiB(after);
  std::printf("RSS of the service and its workers: started %ld KiB, warmed up %ld KiB, after the load %ld KiB\n",
              TotalRssKiB(started), warmedKiB, afterKiB);
  EXPECT_LT(afterKiB, warmedKiB + kMaxGrowthMiB * 1024);

  EXPECT_TRUE(service.Running());
  EXPECT_EQ(service.Terminate(10s), 0);
}

// A request refused before it was read whole leaves bytes unread at the service; closing
// over them would reset the connection and could destroy the error reply, over TLS too.
TEST(ServiceUnderLoad, OversizeRequestsAlwaysGetTheirErrorBeforeTheClose) {
  ServiceProcess service({"--workers=1", "--max-body-bytes=262144", "--max-text-bytes=16384"});
  ASSERT_TRUE(service.Started());
  const std::string token = FetchToken(service);
  ASSERT_EQ(token.size(), 64u);
  for (const auto& loadCase : BadLoadCases(token)) {
    if (loadCase.status != 413 && loadCase.status != 431) continue;
    SCOPED_TRACE(loadCase.name);
    for (int i = 0; i < 25; ++i) ASSERT_EQ(RunLoadCase(loadCase, service), "") << "attempt " << i;
  }
}

}  // namespace
}  // namespace lirato::testing

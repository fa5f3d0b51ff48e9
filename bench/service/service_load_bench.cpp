// Latency of the service under the load test's mix: good synthesis requests (short
// Chinese texts over every format) alternating with malformed, wrong and oversize ones,
// from 1, 2, 4 and 8 concurrent clients. Counters: p50/p90/p99 latency of the good and
// of the bad requests, requests per second, peak RSS of the service and its workers, and
// the count of wrong replies (reported, not asserted).
// LIRATO_BENCH_TINY=1 sends 16 requests per level instead of 400.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "tests/service/service_load.h"

namespace {

using lirato::testing::LoadCase;

bool Tiny() { return std::getenv("LIRATO_BENCH_TINY") != nullptr; }

struct Fixture {
  std::unique_ptr<lirato::testing::ServiceProcess> service;
  std::vector<LoadCase> good;
  std::vector<LoadCase> bad;

  Fixture() {
    // The test's settings: two workers, so eight clients stay within the queue bound.
    service = std::make_unique<lirato::testing::ServiceProcess>(
        std::vector<std::string>{"--workers=2", "--max-queued=16", "--max-body-bytes=262144", "--max-text-bytes=16384"});
    if (!service->Started()) return;
    const std::string token = lirato::testing::FetchToken(*service);
    if (token.empty()) return;
    good = lirato::testing::GoodLoadCases(token);
    bad = lirato::testing::BadLoadCases(token);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void MixedLoad(benchmark::State& state) {
  Fixture& fixture = Shared();
  if (fixture.good.empty()) {
    state.SkipWithError("the service did not start");
    return;
  }
  const int clients = static_cast<int>(state.range(0));
  const int requests = Tiny() ? 16 : 400;
  std::vector<double> good;
  std::vector<double> bad;
  int wrong = 0;
  int sent = 0;
  double seconds = 0;
  lirato::testing::MemorySampler sampler(fixture.service->Pid(), std::chrono::milliseconds(50));
  for (auto _ : state) {
    const auto level = lirato::testing::RunLoadLevel(*fixture.service, fixture.good, fixture.bad, clients, requests);
    state.SetIterationTime(level.wallSeconds);
    seconds += level.wallSeconds;
    sent += requests;
    for (const auto& outcome : level.outcomes) {
      (outcome.good ? good : bad).push_back(outcome.seconds);
      if (!outcome.failure.empty()) ++wrong;
    }
  }
  const auto goodMs = lirato::testing::LatencyPercentiles(good);
  const auto badMs = lirato::testing::LatencyPercentiles(bad);
  state.counters["good_p50_ms"] = goodMs.p50 * 1e3;
  state.counters["good_p90_ms"] = goodMs.p90 * 1e3;
  state.counters["good_p99_ms"] = goodMs.p99 * 1e3;
  state.counters["bad_p50_ms"] = badMs.p50 * 1e3;
  state.counters["bad_p90_ms"] = badMs.p90 * 1e3;
  state.counters["bad_p99_ms"] = badMs.p99 * 1e3;
  state.counters["requests_per_s"] = seconds > 0 ? sent / seconds : 0.0;
  state.counters["peak_rss_MiB"] = static_cast<double>(sampler.PeakRssKiB()) / 1024;
  state.counters["wrong_replies"] = wrong;
}

BENCHMARK(MixedLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1);

}  // namespace

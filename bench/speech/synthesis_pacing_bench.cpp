// A synthesis job against recording servers that answer at once, so that what remains is
// the pacing the chunked path must keep (20 ms per piece, 510 ms per chunk, 2 ms at the
// end) and the client's own overhead on top of it. One iteration each; manual time is the
// job's wall time. LIRATO_BENCH_TINY=1 shrinks the texts to a couple of chunks.
//
//   build/bench/speech/synthesis_pacing_bench
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include "net/transport_settings.h"
#include "speech/synthesize_to_file.h"
#include "tests/support/recording_server.h"
#include "text/code_page.h"
#include "text/pacing_delay.h"

namespace {

using lirato::testing::RecordedRequest;
using lirato::testing::RecordingServer;
using lirato::testing::ScriptedReply;

constexpr char kFullStop[] = "\xA1\xA3";

bool Tiny() { return std::getenv("LIRATO_BENCH_TINY") != nullptr; }

double CpuMilliseconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct JobText {
  std::string gbk;
  int pieces = 0;
};

// count pieces of one sentence each, every one ended by "。".
JobText Sentences(const std::string& sentence, int count) {
  JobText text;
  for (int i = 0; i < count; ++i) text.gbk += sentence + kFullStop;
  text.pieces = count;
  return text;
}

void RunJob(benchmark::State& state, const JobText& text) {
  static const bool transportReady = [] {
    lirato::InitTransport({.caFile = lirato::testing::GetTestCertificates().caFile});
    return true;
  }();
  (void)transportReady;

  RecordingServer token(RecordingServer::Options{.tls = true});
  token.SetResponder([](const RecordedRequest&) {
    return ScriptedReply{.headers = {{"Content-Type", "application/json"}}, .body = R"({"access_token":"bench"})"};
  });
  RecordingServer speech;
  const std::string audio(4096, 'A');  // about a second of 32 kbit/s MP3 per chunk
  speech.SetResponder([&](const RecordedRequest&) {
    return ScriptedReply{.headers = {{"Content-Type", "audio/mp3"}}, .body = audio};
  });
  const std::filesystem::path output =
      std::filesystem::temp_directory_path() / ("lirato-bench-" + std::to_string(::getpid()) + ".mp3");

  lirato::SynthesisOptions options;
  options.tokenHost = lirato::Text(token.HostPort());
  options.speechHost = lirato::Text(speech.HostPort());
  options.progress = [](int32_t, int32_t) {};
  const lirato::Text input(text.gbk);

  double wallMs = 0;
  double threadCpuMs = 0;
  double processCpuMs = 0;
  for (auto _ : state) {
    speech.ClearRequests();
    const double threadBefore = CpuMilliseconds(RUSAGE_THREAD);
    const double processBefore = CpuMilliseconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    const lirato::SynthesisOutcome outcome = lirato::SynthesizeToFile(lirato::Text(output.string()), input, options);
    const auto end = std::chrono::steady_clock::now();
    threadCpuMs = CpuMilliseconds(RUSAGE_THREAD) - threadBefore;
    processCpuMs = CpuMilliseconds(RUSAGE_SELF) - processBefore;
    wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    state.SetIterationTime(wallMs / 1e3);
    if (!outcome.succeeded()) state.SkipWithError(lirato::DescribeOutcome(outcome).c_str());
  }
  std::filesystem::remove(output);

  const auto chunks = static_cast<double>(speech.Requests().size());
  const double mandatedMs = text.pieces * 20.0 + chunks * 510.0 + 2.0;
  state.counters["bytes"] = static_cast<double>(text.gbk.size());
  state.counters["pieces"] = text.pieces;
  state.counters["chunks"] = chunks;
  state.counters["wall_ms"] = wallMs;
  state.counters["mandated_ms"] = mandatedMs;
  state.counters["overhead_ms"] = wallMs - mandatedMs;
  state.counters["overhead_pct"] = (wallMs - mandatedMs) / mandatedMs * 100.0;
  state.counters["target_ms"] = mandatedMs * 1.02 + 50.0;
  // Each pause can end late by the machine's wake-up latency; BM_PauseOvershoot measures it.
  state.counters["pauses"] = text.pieces + 3 * chunks;
  state.counters["client_cpu_ms"] = threadCpuMs;    // the calling thread: the client itself
  state.counters["process_cpu_ms"] = processCpuMs;  // with the in-process servers
}

// Twenty chunks: every piece of 1999 bytes goes past 2000 with its "。" and is sent alone.
void BM_TwentyChunkPacing(benchmark::State& state) {
  RunJob(state, Sentences(std::string(1999, 'a'), Tiny() ? 2 : 20));
}

// A 200 KiB Chinese text in sentences of 41 characters: about 2500 pieces in 100 chunks.
void BM_LongTextClientOverhead(benchmark::State& state) {
  const std::string sentence = lirato::Gbk("今天天气很好我们一起去公园散步然后在湖边坐一会儿看看远处的山和近处的树再慢慢走回家").str();
  const int bytes = Tiny() ? 4 * 1024 : 200 * 1024;
  RunJob(state, Sentences(sentence, bytes / static_cast<int>(sentence.size() + 2)));
}

// How late a 20 ms pause ends on this machine, on average: the part of a job's overhead
// that comes from the scheduler rather than from the client.
void BM_PauseOvershoot(benchmark::State& state) {
  const int pauses = Tiny() ? 5 : 200;
  double overshootMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pauses; ++i) lirato::DelayWithMessagePump(20);
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wallMs / 1e3);
    overshootMs = (wallMs - pauses * 20.0) / pauses;
  }
  state.counters["pauses"] = pauses;
  state.counters["overshoot_ms_per_pause"] = overshootMs;
}

BENCHMARK(BM_PauseOvershoot)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyChunkPacing)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongTextClientOverhead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

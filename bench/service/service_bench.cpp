// Synthesis of 2000-byte chunks of Chinese (GBK count, the client's chunk size): the
// service (started here on ephemeral ports) against espeak-ng piped into lame, at 1, 2 and
// 4 concurrent clients. The reference pipeline is
//   espeak-ng -v cmn-latn-pinyin+f5 -f chunk --stdout | lame --quiet -m m -b 32 --cbr --resample 16 - out.mp3
// and ServiceVsReference runs one chunk each way in turn, so that both see the same load.
// Counters: characters per second, p50/p99 latency of a chunk, CPU time per chunk, and
// the service's latency as a share of the pipeline's.
// LIRATO_BENCH_TINY=1 runs each case once on a short chunk.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/service/service_process.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

bool Tiny() { return std::getenv("LIRATO_BENCH_TINY") != nullptr; }

const char* const kSentences[] = {
    "今天的天气很好，我们一起去公园散步。", "春天来了，花儿都开了，小鸟在树上唱歌。",
    "这个城市有很多历史悠久的建筑，每年都吸引大量的游客前来参观。",
    "学习一门新的语言需要耐心和坚持，每天练习一点点，就会慢慢进步。",
    "图书馆里很安静，同学们都在认真地看书和写作业。", "他每天早上六点起床，先跑步半小时，然后吃早饭。",
    "这家饭店的菜味道不错，价格也很公道，所以总是有很多客人。", "秋天的时候，山上的树叶变成了红色和黄色，非常美丽。",
};

// Chunk k: sentences from a rotating start, until the text reaches `bytes` in GBK (every
// character here takes two bytes there).
struct Chunk {
  std::string utf8;
  std::size_t characters = 0;
  fs::path file;  // the text for espeak-ng -f
};

std::vector<Chunk> MakeChunks(int count, std::size_t gbkBytes, const fs::path& dir) {
  std::vector<Chunk> chunks;
  for (int k = 0; k < count; ++k) {
    Chunk chunk;
    for (std::size_t i = static_cast<std::size_t>(k); chunk.characters * 2 < gbkBytes; ++i) {
      const std::string sentence = kSentences[i % std::size(kSentences)];
      chunk.utf8 += sentence;
      chunk.characters += sentence.size() / 3;
    }
    chunk.file = dir / ("chunk" + std::to_string(k) + ".txt");
    std::ofstream(chunk.file) << chunk.utf8;
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), {});
  const auto close = content.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(content.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stod(field);  // utime, stime
    if (index == 15) break;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time of the service and its live worker processes.
double ServiceCpuSeconds(pid_t service) {
  double total = CpuSeconds(service);
  std::ifstream children("/proc/" + std::to_string(service) + "/task/" + std::to_string(service) + "/children");
  for (pid_t child; children >> child;) total += CpuSeconds(child);
  return total;
}

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Fixture {
  fs::path dir;
  std::vector<Chunk> chunks;
  std::unique_ptr<lirato::testing::ServiceProcess> service;
  std::string token;

  Fixture() {
    dir = fs::temp_directory_path() / ("lirato-service-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    chunks = MakeChunks(8, Tiny() ? 100 : 2000, dir);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    service = std::make_unique<lirato::testing::ServiceProcess>(
        std::vector<std::string>{"--workers=" + std::to_string(cores)});
    if (service->Started()) token = lirato::testing::FetchToken(*service);
  }
  ~Fixture() {
    service.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

enum class Way { Service, PipelineReference, PipelineSameSettings };

// One chunk the given way; false when it gave no audio.
bool SynthesiseChunk(Way way, const Chunk& chunk, int client) {
  Fixture& fixture = Shared();
  if (way == Way::Service) {
    const auto reply = lirato::testing::Post(
        fixture.service->SpeechUrl(),
        lirato::testing::ClientForm({.tex = lirato::testing::PercentEncodeAll(chunk.utf8), .tok = fixture.token}));
    return reply.status == 200 && !reply.body.empty();
  }
  // Reference: the command the latency goal is stated against. SameSettings: the
  // service's own voice (per 111) and MP3 settings, espeak-ng's defaults for rate, pitch
  // and volume (the service's spd, pit and vol 5).
  const std::string voice = way == Way::PipelineReference ? "cmn-latn-pinyin+f5" : "cmn+f5";
  const std::string lame = way == Way::PipelineReference ? "lame --quiet -m m -b 32 --cbr --resample 16"
                                                         : "lame --quiet -m m --cbr -b 32 -q 7 --resample 16 -t";
  const fs::path out = fixture.dir / ("out" + std::to_string(client) + ".mp3");
  const std::string command = "espeak-ng -v " + voice + " -f '" + chunk.file.string() + "' --stdout | " + lame +
                              " - '" + out.string() + "'";
  return std::system(command.c_str()) == 0 && fs::file_size(out) > 0;
}

void Synthesis(benchmark::State& state, Way way) {
  Fixture& fixture = Shared();
  if (way == Way::Service && fixture.token.empty()) {
    state.SkipWithError("the service did not start");
    return;
  }
  const int clients = static_cast<int>(state.range(0));
  std::vector<double> latencies;
  std::mutex latenciesMutex;
  std::atomic<bool> failed{false};
  std::size_t characters = 0;
  double cpu = 0;
  int chunksDone = 0;
  int round = 0;
  for (auto _ : state) {
    const double cpuBefore = way == Way::Service ? ServiceCpuSeconds(fixture.service->Pid()) : ChildrenCpuSeconds();
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
      const Chunk& chunk = fixture.chunks[static_cast<std::size_t>(round * clients + client) % fixture.chunks.size()];
      characters += chunk.characters;
      threads.emplace_back([&, client, &chunk = chunk] {
        const auto begun = Clock::now();
        if (!SynthesiseChunk(way, chunk, client)) failed = true;
        const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
        const std::lock_guard lock(latenciesMutex);
        latencies.push_back(seconds);
      });
    }
    for (auto& thread : threads) thread.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    cpu += (way == Way::Service ? ServiceCpuSeconds(fixture.service->Pid()) : ChildrenCpuSeconds()) - cpuBefore;
    chunksDone += clients;
    ++round;
  }
  if (failed) state.SkipWithError("a chunk gave no audio");
  std::sort(latencies.begin(), latencies.end());
  const auto percentile = [&](double p) {
    return latencies.empty() ? 0.0
                             : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
  };
  state.counters["chars_per_s"] = benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kIsRate);
  state.counters["p50_s"] = percentile(0.50);
  state.counters["p99_s"] = percentile(0.99);
  state.counters["cpu_s_per_chunk"] = chunksDone == 0 ? 0.0 : cpu / chunksDone;
}

void Configure(benchmark::internal::Benchmark* bench) {
  bench->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2)->Arg(4)->Iterations(Tiny() ? 1 : 6);
}

// One client: a chunk through the service, then the same chunk through the reference
// pipeline, alternately, so that a change in the machine's load touches both alike.
void ServiceVsReference(benchmark::State& state) {
  Fixture& fixture = Shared();
  if (fixture.token.empty()) {
    state.SkipWithError("the service did not start");
    return;
  }
  std::vector<double> service, reference;
  bool failed = false;
  std::size_t round = 0;
  for (auto _ : state) {
    const Chunk& chunk = fixture.chunks[round++ % fixture.chunks.size()];
    for (const Way way : {Way::Service, Way::PipelineReference}) {
      const auto begun = Clock::now();
      if (!SynthesiseChunk(way, chunk, 0)) failed = true;
      (way == Way::Service ? service : reference)
          .push_back(std::chrono::duration<double>(Clock::now() - begun).count());
    }
    state.SetIterationTime(service.back() + reference.back());
  }
  if (failed) state.SkipWithError("a chunk gave no audio");
  std::sort(service.begin(), service.end());
  std::sort(reference.begin(), reference.end());
  const auto median = [](const std::vector<double>& values) { return values.empty() ? 0.0 : values[values.size() / 2]; };
  state.counters["service_p50_s"] = median(service);
  state.counters["pipeline_p50_s"] = median(reference);
  state.counters["ratio_p50"] = median(reference) > 0 ? median(service) / median(reference) : 0.0;
}

BENCHMARK(ServiceVsReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Tiny() ? 1 : 10);
BENCHMARK_CAPTURE(Synthesis, Service, Way::Service)->Apply(Configure);
BENCHMARK_CAPTURE(Synthesis, PipelineReference, Way::PipelineReference)->Apply(Configure);
BENCHMARK_CAPTURE(Synthesis, PipelineSameMp3Settings, Way::PipelineSameSettings)->Apply(Configure);

}  // namespace

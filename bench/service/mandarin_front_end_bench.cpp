// The Mandarin front-end in a worker: reading a 2000-byte chunk (GBK count, the client's
// chunk size) of mixed text, mapping the dictionary table, the memory the table keeps
// resident, and the time of hostile inputs as they grow (a run of digits, one word
// repeated, text with no punctuation, numbers of every shape run together), which should
// grow linearly.
// LIRATO_BENCH_TINY=1 runs each case once on short inputs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "service/mandarin/mandarin_front_end.h"
#include "service/mandarin/process_front_end.h"
#include "service/mandarin/spoken_pieces.h"

namespace {

using lirato::service::mandarin::DictionaryPath;
using lirato::service::mandarin::MandarinFrontEnd;
using lirato::service::mandarin::PinyinDictionary;

bool Tiny() { return std::getenv("LIRATO_BENCH_TINY") != nullptr; }

const char* const kSentences[] = {
    "今天的天气很好，我们一起去公园散步。", "他长大以后去银行工作，每月工资8500元。",
    "这家饭店的菜味道不错，价格也很便宜，所以总是有很多客人。", "会议定于2024年3月15日上午9:30开始，请准时参加。",
    "学习一门新的语言需要耐心和坚持，每天练习一点点，就会慢慢进步。", "今年的销售额增长了12.5%，达到3.6亿元。",
    "他不得不重新考虑这个问题，因为情况发生了变化。", "秋天的时候，山上的树叶变成了红色和黄色，非常美丽。",
    "主队以2:1获胜，全程42km，限速120km/h，营业时间9:00-17:30，请拨打12315或发邮件至service@lirato.cn。",
};

std::string Chunk(std::size_t gbkBytes) {
  std::string chunk;
  std::size_t bytes = 0;
  for (std::size_t i = 0; bytes < gbkBytes; ++i) {
    const std::string sentence = kSentences[i % std::size(kSentences)];
    chunk += sentence;
    // Ideographs and full-width punctuation are three bytes here and two in GBK; ASCII one.
    for (const char c : sentence) bytes += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    bytes += sentence.size() / 3;
  }
  return chunk;
}

const MandarinFrontEnd& FrontEnd() {
  std::string error;
  const MandarinFrontEnd* frontEnd = lirato::service::mandarin::ProcessFrontEnd(&error);
  if (frontEnd == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return *frontEnd;
}

void BM_FrontEndChunk(benchmark::State& state) {
  const std::string chunk = Chunk(Tiny() ? 100 : 2000);
  const MandarinFrontEnd& frontEnd = FrontEnd();
  std::size_t syllables = 0;
  for (auto _ : state) {
    const auto pieces = lirato::service::mandarin::SpokenPieces(frontEnd.Read(chunk));
    syllables = 0;
    for (const auto& piece : pieces) syllables += piece.text.size();
    benchmark::DoNotOptimize(pieces.data());
  }
  state.counters["utf8_bytes"] = static_cast<double>(chunk.size());
  state.counters["spoken_bytes"] = static_cast<double>(syllables);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_FrontEndChunk)->Unit(benchmark::kMillisecond);

// Resident set size of this process, in bytes (from /proc/self/statm).
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0;
}

void BM_DictionaryLoad(benchmark::State& state) {
  double before = 0;
  double after = 0;
  for (auto _ : state) {
    before = ResidentBytes();
    std::string error;
    auto dictionary = PinyinDictionary::Open(DictionaryPath(), &error);
    if (!dictionary) {
      state.SkipWithError(error.c_str());
      return;
    }
    // What a worker does next: read a chunk with it.
    const MandarinFrontEnd frontEnd(*dictionary);
    benchmark::DoNotOptimize(frontEnd.Read(Chunk(2000)).size());
    after = ResidentBytes();
  }
  state.counters["resident_MB"] = (after - before) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DictionaryLoad)->Unit(benchmark::kMillisecond)->Iterations(Tiny() ? 1 : 20);

std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

template <typename Make>
void HostileInput(benchmark::State& state, Make make) {
  const std::string text = make(static_cast<std::size_t>(state.range(0)));
  const MandarinFrontEnd& frontEnd = FrontEnd();
  for (auto _ : state) benchmark::DoNotOptimize(frontEnd.Read(text).size());
  state.SetComplexityN(state.range(0));
}

void BM_Digits(benchmark::State& state) {
  HostileInput(state, [](std::size_t n) { return std::string(n, '7'); });
}
void BM_RepeatedWord(benchmark::State& state) {
  HostileInput(state, [](std::size_t n) { return Repeat("银行", n); });
}
void BM_NoPunctuation(benchmark::State& state) {
  HostileInput(state, [](std::size_t n) { return Repeat("我们今天去公园散步然后回家吃饭看书写字", n); });
}
void BM_MixedSymbols(benchmark::State& state) {
  HostileInput(state, [](std::size_t n) { return Repeat("1-2-3,4.5%¥6/7~8😀ａ\x01", n); });
}
void BM_NumberShapes(benchmark::State& state) {
  HostileInput(state, [](std::size_t n) { return Repeat("10:30:2.4.1-7=以3:0拨打120+86 a@b.cn 5km/h—", n); });
}
const long kLargest = Tiny() ? 1 << 10 : 1 << 18;
BENCHMARK(BM_Digits)->RangeMultiplier(4)->Range(1 << 10, kLargest)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RepeatedWord)->RangeMultiplier(4)->Range(1 << 10, kLargest)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_NoPunctuation)->RangeMultiplier(4)->Range(1 << 10, kLargest)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_MixedSymbols)->RangeMultiplier(4)->Range(1 << 10, kLargest)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_NumberShapes)->RangeMultiplier(4)->Range(1 << 10, kLargest)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

// Throughput of the text primitives on long GBK texts (1 MiB and 8 MiB): mixed Chinese
// and ASCII sentences ending in "。", the shape of the texts the long-text path cuts up.
// With LIRATO_BENCH_TINY set, tiny texts only, so that CI can run every case once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "text/case_fold.h"
#include "text/search.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"

namespace lirato {
namespace {

constexpr std::string_view kFullStop = "\xA1\xA3";          // 。
constexpr std::string_view kIdeographicSpace = "\xA1\xA1";  // 　
constexpr std::string_view kFullWidthDigits = "\xA3\xB8\xA3\xB0";  // ８０

// A deterministic GBK text of about `size` bytes.
std::string MixedText(std::size_t size) {
  std::mt19937 random(936);
  std::uniform_int_distribution<int> lead(0xB0, 0xF7);
  std::uniform_int_distribution<int> trail(0xA1, 0xFE);
  std::uniform_int_distribution<int> roll(0, 99);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string text;
  text.reserve(size + 64);
  while (text.size() < size) {
    const int sentenceLength = 10 + roll(random) / 2;
    for (int i = 0; i < sentenceLength; ++i) {
      const int kind = roll(random);
      if (kind < 70) {
        text += static_cast<char>(lead(random));
        text += static_cast<char>(trail(random));
      } else if (kind < 85) {
        text += static_cast<char>(letter(random));
      } else if (kind < 92) {
        text += ' ';
      } else if (kind < 96) {
        text += kIdeographicSpace;
      } else {
        text += kFullWidthDigits;
      }
    }
    text += kFullStop;
  }
  return text;
}

const std::string& Sample(int64_t size) {
  if (std::getenv("LIRATO_BENCH_TINY")) {
    static const std::string tiny = MixedText(256);
    return tiny;
  }
  if (size == (1 << 20)) {
    static const std::string small = MixedText(1 << 20);
    return small;
  }
  static const std::string large = MixedText(8 << 20);
  return large;
}

template <typename Run>
void Measure(benchmark::State& state, Run run) {
  const std::string& text = Sample(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(run(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Sought texts that do not occur, so the whole text is scanned; the first byte of each is
// common (an ASCII letter, a lead byte that is also a frequent trail byte).
void BM_TextFindAscii(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextFind(t, "qzx"); });
}
void BM_TextFindChinese(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextFind(t, "\xC4\xEA\x30"); });
}
void BM_TextFindIgnoreCase(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextFind(t, "QZX", 1, true); });
}
void BM_TextFindLast(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextFindLast(t, kFullStop); });
}
void BM_TextSplit(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextSplit(t, kFullStop); });
}
void BM_TextReplace(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextReplace(t, kFullStop, "\xA1\xA3\r\n"); });
}
void BM_TextTrim(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextTrim(t); });
}
void BM_TextRemoveSpaces(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextRemoveSpaces(t); });
}
void BM_TextToHalfWidth(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextToHalfWidth(t); });
}
void BM_TextToUpper(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextToUpper(t); });
}
void BM_TextEqualsIgnoreCase(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextEqualsIgnoreCase(t, t); });
}
void BM_TextBetween(benchmark::State& state) {
  Measure(state, [](const std::string& t) { return TextBetween(t, "qzx", kFullStop); });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TextFindAscii)->Apply(Sizes);
BENCHMARK(BM_TextFindChinese)->Apply(Sizes);
BENCHMARK(BM_TextFindIgnoreCase)->Apply(Sizes);
BENCHMARK(BM_TextFindLast)->Apply(Sizes);
BENCHMARK(BM_TextSplit)->Apply(Sizes);
BENCHMARK(BM_TextReplace)->Apply(Sizes);
BENCHMARK(BM_TextTrim)->Apply(Sizes);
BENCHMARK(BM_TextRemoveSpaces)->Apply(Sizes);
BENCHMARK(BM_TextToHalfWidth)->Apply(Sizes);
BENCHMARK(BM_TextToUpper)->Apply(Sizes);
BENCHMARK(BM_TextEqualsIgnoreCase)->Apply(Sizes);
BENCHMARK(BM_TextBetween)->Apply(Sizes);

}  // namespace
}  // namespace lirato

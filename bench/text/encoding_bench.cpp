// Throughput of the encoders on long GBK texts of mixed Chinese and ASCII (1 MiB and
// 8 MiB; 1 KiB and 8 KiB when LIRATO_BENCH_TINY is set). Bytes processed are GBK bytes
// of the text, so the three figures compare directly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "text/bytes.h"
#include "text/code_page.h"
#include "text/url_encode.h"

namespace {

using lirato::Bytes;
using lirato::Text;

// Deterministic text: runs of Chinese sentences, ASCII words, digits and punctuation.
const Text& SampleText(int64_t size) {
  static std::map<int64_t, Text> samples;
  auto it = samples.find(size);
  if (it != samples.end()) return it->second;
  const Text pieces[] = {
      lirato::Gbk("语音合成把文字变成声音，"), Text("The quick brown fox 123 "), lirato::Gbk("今天天气很好。"),
      Text("HTTP/1.1 200 OK\r\n"), lirato::Gbk("中华人民共和国（简称中国）"), Text("a=b&c=d; "),
      lirato::Gbk("“引号”与『括号』，１２３ＡＢＣ"), Text("x"),
  };
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + 64);
  uint32_t state = 12345;
  while (text.size() < static_cast<std::size_t>(size)) {
    state = state * 1103515245u + 12345u;
    text += pieces[(state >> 16) % std::size(pieces)].view();
  }
  text.resize(static_cast<std::size_t>(size));
  // Never end on a lone lead byte: the system's texts do not.
  std::size_t i = 0;
  while (i < text.size()) i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
  if (i > text.size()) text.back() = '.';
  return samples.emplace(size, Text(std::move(text))).first->second;
}

void Sizes(benchmark::internal::Benchmark* b) {
  const bool tiny = std::getenv("LIRATO_BENCH_TINY") != nullptr;
  b->Arg(tiny ? 1 << 10 : 1 << 20)->Arg(tiny ? 8 << 10 : 8 << 20)->Unit(benchmark::kMillisecond);
}

void BM_UrlEncodeUtf8(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(lirato::UrlEncode(text, false, true));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UrlEncodeUtf8)->Apply(Sizes);

void BM_AnsiToUtf16(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(lirato::AnsiToUtf16(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnsiToUtf16)->Apply(Sizes);

void BM_Utf16ToAnsi(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  const Bytes utf16 = lirato::AnsiToUtf16(text);
  if (lirato::Utf16ToAnsi(utf16) != text) {
    state.SkipWithError("round trip changed the text");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(lirato::Utf16ToAnsi(utf16));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Utf16ToAnsi)->Apply(Sizes);

}  // namespace

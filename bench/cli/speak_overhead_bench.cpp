// lirato-speak's own overhead over the pauses the chunked path must keep (20 ms per piece,
// 510 ms per chunk, 2 ms at the end): the built program run on a 1 MiB text file against a
// stand-in speech endpoint that answers at once, from process start to exit, reading,
// detecting the encoding and counting the chunks included. One iteration; manual time is
// the run's wall time. LIRATO_BENCH_TINY=1 shrinks the text to a few kilobytes.
//
//   build/bench/cli/speak_overhead_bench
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/support/loopback_port.h"
#include "tests/support/recording_server.h"
#include "tests/support/temp_directory.h"
#include "text/code_page.h"
#include "text/pacing_delay.h"

extern char** environ;

namespace {

using lirato::testing::RecordedRequest;
using lirato::testing::RecordingServer;
using lirato::testing::ScriptedReply;

bool Tiny() { return std::getenv("LIRATO_BENCH_TINY") != nullptr; }

double ChildrenCpuMilliseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs the program with arguments in folder; its exit status, -1 when it did not run.
int RunProgram(std::vector<std::string> words, const std::string& folder) {
  words.insert(words.begin(), LIRATO_SPEAK_PROGRAM);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A UTF-8 Chinese text of about bytes bytes, in sentences of 41 characters, one per line.
std::string Sentences(int bytes, int* pieces) {
  const std::string sentence = "今天天气很好我们一起去公园散步然后在湖边坐一会儿看看远处的山和近处的树再慢慢走回家。\n";
  std::string text;
  *pieces = 0;
  while (static_cast<int>(text.size()) + static_cast<int>(sentence.size()) <= bytes) {
    text += sentence;
    ++*pieces;
  }
  return text;
}

void BM_SpeakOneMebibyte(benchmark::State& state) {
  RecordingServer speech;
  const std::string audio(4096, 'A');  // about a second of 32 kbit/s MP3 per chunk
  speech.SetResponder([&](const RecordedRequest&) {
    return ScriptedReply{.headers = {{"Content-Type", "audio/mp3"}}, .body = audio};
  });
  // Nobody listens on the token port: refused at once, and every chunk still gives audio.
  const std::string tokenHost = "127.0.0.1:" + std::to_string(lirato::testing::FreeLoopbackPort());
  const lirato::testing::TempDirectory dir;
  int pieces = 0;
  const std::string text = Sentences(Tiny() ? 4 * 1024 : 1024 * 1024, &pieces);
  lirato::testing::WriteFile(dir.path() / "book.txt", text);

  // How late a 20 ms pause ends on this machine now: the part of the overhead that is the
  // scheduler's, not the program's (as BM_PauseOvershoot measures it for the speech client).
  const int samples = Tiny() ? 5 : 200;
  const auto sampleStart = std::chrono::steady_clock::now();
  for (int i = 0; i < samples; ++i) lirato::DelayWithMessagePump(20);
  const double overshootMs =
      (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sampleStart).count() - samples * 20.0) /
      samples;

  double wallMs = 0;
  double cpuMs = 0;
  for (auto _ : state) {
    speech.ClearRequests();
    std::filesystem::remove(dir.path() / "book.mp3");
    const double cpuBefore = ChildrenCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    const int status = RunProgram({"-q", "--token-host", tokenHost, "--speech-host", speech.HostPort(), "book.txt"},
                                  dir.str());
    wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cpuMs = ChildrenCpuMilliseconds() - cpuBefore;
    state.SetIterationTime(wallMs / 1e3);
    if (status != 0) state.SkipWithError("lirato-speak failed");
  }
  const auto chunks = static_cast<double>(speech.Requests().size());
  const double mandatedMs = pieces * 20.0 + chunks * 510.0 + 2.0;
  state.counters["bytes_utf8"] = static_cast<double>(text.size());
  state.counters["pieces"] = pieces;
  state.counters["chunks"] = chunks;
  state.counters["wall_ms"] = wallMs;
  state.counters["mandated_ms"] = mandatedMs;
  state.counters["overhead_ms"] = wallMs - mandatedMs;
  state.counters["overhead_pct"] = (wallMs - mandatedMs) / mandatedMs * 100.0;
  state.counters["program_cpu_ms"] = cpuMs;
  state.counters["program_cpu_pct"] = cpuMs / mandatedMs * 100.0;
  const double pauses = pieces + 3 * chunks;
  state.counters["pauses"] = pauses;
  state.counters["overshoot_ms_per_pause"] = overshootMs;
  state.counters["overhead_beyond_overshoot_pct"] = (wallMs - mandatedMs - pauses * overshootMs) / mandatedMs * 100.0;
}

BENCHMARK(BM_SpeakOneMebibyte)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The program's start-up and memory: the wall time from launching the program to its
// window shown and painted (a build that closes the window right then, so the figure also
// holds the tear-down), and the resident memory of a process with the window shown, idle
// and while a job holds a copy of a 1 MiB body text.
#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "text/message_queue.h"

extern char** environ;

namespace {

void BM_LaunchToShownWindow(benchmark::State& state) {
  char* argv[] = {const_cast<char*>(LIRATO_QUIT_WHEN_SHOWN), nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the program");
      return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
}
BENCHMARK(BM_LaunchToShownWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

double ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6);
  }
  return 0;
}

// One shown window, then a 1 MiB body, then a job holding its copy of that body; the
// counters are the process's resident memory in KiB at each step.
void BM_ResidentMemory(benchmark::State& state) {
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::string folder = "/tmp/lirato-bench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  lirato::JobEnvironment environment;
  environment.outputFolder = folder;
  environment.synthesize = [&](lirato::OutputFile&, const lirato::Text&, const lirato::SynthesisOptions&) {
    holding.store(true);
    while (!release.load() && !lirato::QuitPending()) QTest::qSleep(5);
    return lirato::SynthesisOutcome{};
  };
  auto window = std::make_unique<lirato::MainWindow>(std::move(environment));
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) {
    state.SkipWithError("the window did not show");
    return;
  }
  QApplication::processEvents();
  const double idle = ResidentKiB();

  const bool tiny = std::getenv("LIRATO_BENCH_TINY") != nullptr;
  const QString line = QStringLiteral("今天天气很好，我们一起去公园散步。\n");
  window->SetBodyText(line.repeated(tiny ? 64 : 1024 * 1024 / 36));
  QApplication::processEvents();
  const double withBody = ResidentKiB();

  window->handOver().RequestSynthesis();
  if (!QTest::qWaitFor([&] { return holding.load(); }, 5000)) {
    state.SkipWithError("no job started");
    return;
  }
  const double duringJob = ResidentKiB();
  for (auto _ : state) benchmark::DoNotOptimize(ResidentKiB());
  release.store(true);
  window.reset();
  std::filesystem::remove_all(folder);

  state.counters["idle_KiB"] = idle;
  state.counters["with_1MiB_body_KiB"] = withBody;
  state.counters["during_job_KiB"] = duringJob;
}
BENCHMARK(BM_ResidentMemory)->Iterations(1);

}  // namespace

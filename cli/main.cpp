// lirato-speak: Chinese text files to audio files from the shell, through the same job as
// the window. The inputs are spoken one after another on a worker thread; this thread
// waits for SIGINT and SIGTERM, which stop the job as closing the window does, and keeps
// the progress line's clock moving.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/progress_display.h"
#include "cli/speak_input.h"
#include "speech/speech_client.h"
#include "text/message_queue.h"

namespace {

using namespace lirato;
using namespace lirato::cli;

void WriteOut(int fd, const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

int Run(const CommandLine& line, Language language) {
  RunSettings run;
  run.settings = line.settings;
  run.output = line.output;
  run.encoding = line.encoding;
  if (line.tokenHost) run.tokenHost = Text(*line.tokenHost);
  if (line.speechHost) run.speechHost = Text(*line.speechHost);
  run.force = line.force;
  run.quiet = line.quiet;
  run.language = language;
  std::vector<InputSource> sources;
  if (line.text) {
    sources.push_back({.path = {}, .text = line.text});
  } else if (line.inputs.empty()) {
    sources.push_back({.path = "-", .text = std::nullopt});
  } else {
    for (const std::string& input : line.inputs) sources.push_back({.path = input, .text = std::nullopt});
  }
  run.inputCount = sources.size();

  // The signals wait for this thread alone; the worker inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // SIGCONT: the worker's word that it is done (blocked, it still continues a stopped process).
  sigaddset(&stopSignals, SIGCONT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A reader that went away is a failed write of that output, not the end of the run.
  ::signal(SIGPIPE, SIG_IGN);

  ProgressDisplay display(STDERR_FILENO, !line.quiet && ::isatty(STDERR_FILENO) != 0, language);
  std::promise<ThreadId> workerId;
  std::atomic<bool> finished{false};
  std::atomic<bool> anyFailed{false};
  std::thread worker([&] {
    workerId.set_value(CurrentThreadId());
    std::set<std::string> written;
    for (const InputSource& source : sources) {
      if (QuitPending()) break;
      const InputResult result = SpeakInput(source, run, display, &written);
      if (!result.succeeded) anyFailed = true;
    }
    finished = true;
    // Wakes the wait below at once rather than at its next tick.
    ::kill(::getpid(), SIGCONT);
  });
  const ThreadId workerThread = workerId.get_future().get();

  int stoppedBy = 0;
  while (!finished) {
    const timespec tick{0, 250'000'000};
    const int signal = ::sigtimedwait(&stopSignals, nullptr, &tick);
    if (signal == SIGINT || signal == SIGTERM) {
      stoppedBy = signal;
      PostQuitToThread(workerThread);
      break;
    }
    display.Tick();
  }
  worker.join();
  if (stoppedBy != 0) return 128 + stoppedBy;
  return anyFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Language language = LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const CommandLine line = ParseCommandLine(arguments);
  switch (line.action) {
    case Action::Help:
      WriteOut(STDOUT_FILENO, HelpText(language));
      return 0;
    case Action::Version:
      WriteOut(STDOUT_FILENO, VersionText());
      return 0;
    case Action::UsageError:
      WriteOut(STDERR_FILENO, UsageErrorText(language, line));
      return 2;
    case Action::Speak:
      break;
  }
  // First, while this is the only thread: the HTTP library's global set-up.
  StartSpeechClient({.caFile = ChooseCaFile(LIRATO_CA_FILE, LIRATO_INSTALLED_CA_FILE)});
  return Run(line, language);
}

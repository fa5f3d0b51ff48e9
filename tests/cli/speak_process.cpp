/*
 * Runs the program at LIRATO_SPEAK_PROGRAM as a child process through posix_spawn. Its three
 * standard streams are tied to files in a fresh temporary folder. The constructor writes the input
 * file, builds argv and an environment, and spawns the child. Wait polls waitpid and caches the
 * exit status in status_; Signal and the destructor check that cache so they never touch a pid
 * that Wait has already reaped. Stdout and Stderr read the files back whenever they are called,
 * and RunSpeak chains all of this into one bounded run.
 */
#include "tests/cli/speak_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

// The parent's own environment, read to build the child's.
extern char** environ;

namespace lirato::testing {
namespace {

// A file that is missing or cannot be opened yields an empty string, because the iterator over a
// stream that failed to open is already at its end.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

SpeakProcess::SpeakProcess(const std::vector<std::string>& arguments, const SpeakOptions& options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "lirato-speak-run-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string.
  // On failure files_ stays empty and pid_ stays -1, so Started reports false and the destructor
  // removes nothing.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  files_ = pattern;
  // The temporary ofstream writes and closes the input file before the spawn opens it as stdin.
  // Empty input gives an empty file, so the child reads end of file at once.
  std::ofstream(files_ + "/stdin", std::ios::binary) << options.input;

  // argv[0] is also the path handed to posix_spawn, so the program is found by path and not
  // through a PATH search.
  std::vector<std::string> words{LIRATO_SPEAK_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the buffers of words, so words must stay unchanged until posix_spawn has run.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment;
  bool langGiven = false;
  // A caller's own LANG= entry suppresses the LANG=C default added below.
  for (const std::string& entry : options.environment) langGiven = langGiven || entry.starts_with("LANG=");
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view e(*entry);
    // The test's own locale variables are dropped so the child's messages do not depend on the
    // machine that runs the tests.
    if (e.starts_with("LC_ALL=") || e.starts_with("LC_MESSAGES=") || e.starts_with("LANG=")) continue;
    environment.emplace_back(e);
  }
  if (!langGiven) environment.emplace_back("LANG=C");
  // The caller's entries come after the default. For example, {"LANG=de_DE.UTF-8"} sets langGiven,
  // so LANG appears exactly once.
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added, so these three opens happen before the chdir queued
  // below. Stdout and stderr are created or truncated with mode 0644.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, (files_ + "/stdin").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (files_ + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (files_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
  // A failed spawn resets pid_ to -1, so Started reports false and Wait, Signal and the destructor
  // leave it alone.
  if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

SpeakProcess::~SpeakProcess() {
  // Only a child that has not been reaped is killed and then waited for, which leaves no zombie
  // behind.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!files_.empty()) {
    std::error_code ignored;
    // The error_code overload keeps a cleanup failure from throwing out of the destructor.
    std::filesystem::remove_all(files_, ignored);
  }
}

void SpeakProcess::Signal(int signal) const {
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

std::optional<int> SpeakProcess::Wait(std::chrono::milliseconds timeout) {
  // A stored status is returned again without calling waitpid, and a process that never started
  // returns nullopt.
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // This follows the shell convention: a child killed by SIGKILL (9) yields 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // Polling uses WNOHANG every 20 ms, so a zero timeout checks once. A timeout leaves status_
    // empty, so a later Wait can still collect the child.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Reads the file's current contents, so a call made while the child runs returns its output so
// far.
std::string SpeakProcess::Stdout() const { return ReadWhole(files_ + "/stdout"); }
std::string SpeakProcess::Stderr() const { return ReadWhole(files_ + "/stderr"); }

SpeakRun RunSpeak(const std::vector<std::string>& arguments, const SpeakOptions& options) {
  SpeakProcess speak(arguments, options);
  SpeakRun run;
  // A run that never started keeps exitStatus at -1 with empty out and err.
  if (!speak.Started()) return run;
  // Past the 120 s bound exitStatus is -1, but the output so far is still read. The destructor
  // then kills the child.
  run.exitStatus = speak.Wait(std::chrono::seconds(120)).value_or(-1);
  run.out = speak.Stdout();
  run.err = speak.Stderr();
  return run;
}

}  // namespace lirato::testing

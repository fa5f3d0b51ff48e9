// A program a test starts and owns: stopped with its stop signal (then SIGKILL after 5 s)
// when the owner goes out of scope.
//
//   ChildProcess nginx({"/usr/sbin/nginx", "-c", conf}, {}, SIGQUIT);
//   ASSERT_TRUE(nginx.Spawned());
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace lirato::testing {

class ChildProcess {
 public:
  // words[0] is looked up on PATH. With a log, stdout and stderr go to that file (truncated).
  explicit ChildProcess(const std::vector<std::string>& words, const std::filesystem::path& log = {},
                        int stopSignal = SIGTERM)
      : stopSignal_(stopSignal) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!log.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (words.empty() || ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, stopSignal_);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] bool Spawned() const { return pid_ > 0; }
  // False once the program has ended (it is then reaped).
  [[nodiscard]] bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
  int stopSignal_;
};

}  // namespace lirato::testing

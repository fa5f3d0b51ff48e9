// The built lirato-speak run as a child process, as a shell runs it: arguments, a working
// folder, standard input from a file, standard output and error kept apart, the locale
// set (LANG=C unless given) and the rest of the test's environment without LC_ALL and
// LC_MESSAGES. Bounded waits; the child is killed if the test leaves it running.
//
//   SpeakProcess speak({"--speed=12"}, {.folder = dir.str()});
//   std::optional<int> status = speak.Wait(30s);   // 2
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lirato::testing {

struct SpeakOptions {
  std::string folder{};                 // working folder; empty: the test's own
  std::string input{};                  // bytes on standard input
  std::vector<std::string> environment{};  // extra "NAME=value" entries (LANG=... replaces the default)
};

class SpeakProcess {
 public:
  SpeakProcess(const std::vector<std::string>& arguments, const SpeakOptions& options = {});
  ~SpeakProcess();
  SpeakProcess(const SpeakProcess&) = delete;
  SpeakProcess& operator=(const SpeakProcess&) = delete;

  [[nodiscard]] bool Started() const { return pid_ > 0; }
  void Signal(int signal) const;
  // The exit status (128 + n when killed by signal n); nullopt when still running after timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // What it wrote so far.
  [[nodiscard]] std::string Stdout() const;
  [[nodiscard]] std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string files_;  // a private folder for the three streams
};

struct SpeakRun {
  int exitStatus = -1;  // -1: did not end within the bound
  std::string out{};
  std::string err{};
};

// Runs lirato-speak to its end (at most 120 s).
SpeakRun RunSpeak(const std::vector<std::string>& arguments, const SpeakOptions& options = {});

}  // namespace lirato::testing

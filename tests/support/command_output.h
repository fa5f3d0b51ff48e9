// Running a command-line program from a test, as a user would in a shell: the given text
// on its standard input, what it writes (standard output and error together) and its exit
// status back.
//
//   CommandOutput run = RunCommand("espeak-ng -q -x -v cmn-latn-pinyin", "ni3 hao3");
//   EXPECT_EQ(run.exitStatus, 0);
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/temp_directory.h"

namespace lirato::testing {

struct CommandOutput {
  int exitStatus = -1;  // -1 when the command could not run or did not exit normally
  std::string output;
};

// Runs command through /bin/sh with input (bytes as they are) on its standard input.
inline CommandOutput RunCommand(const std::string& command, std::string_view input = {}) {
  const TempDirectory dir;
  const std::string in = (dir.path() / "stdin").string();
  std::ofstream(in, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
  CommandOutput run;
  FILE* pipe = ::popen((command + " <'" + in + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace lirato::testing

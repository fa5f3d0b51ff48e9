// Start-up of the program: the toolkit, the transport, the window and its worker, the
// message loop, and the orderly end.
//
//   int main(int argc, char** argv) { return RunProgram(argc, argv, settings); }
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "text/text.h"

namespace lirato {

class MainWindow;

// The program's build settings.
struct ProgramSettings {
  std::string caFile;             // trusted instead of the system store; empty: the system store
  std::optional<Text> tokenHost;  // host or host:port; omitted: the speech client's own
  std::optional<Text> speechHost;
};

// Runs the program until its window closes; returns the exit code.
int RunProgram(int argc, char** argv, const ProgramSettings& settings);

// A routine run once the window shows, for builds that script a user; empty by default.
void SetWindowShownHook(std::function<void(MainWindow&)> hook);

}  // namespace lirato

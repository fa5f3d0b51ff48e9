// Start-up of the program: the toolkit and its Chinese texts, the output folder, the
// window and its worker, the message loop, and the orderly end. The speech client is
// started before all of it, in main.
//
//   int main(int argc, char** argv) {
//     StartSpeechClient({.caFile = ChooseCaFile(kBuiltCa, kInstalledCa)});
//     return RunProgram(argc, argv, settings);
//   }
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "speech/speech_client.h"
#include "text/text.h"

namespace lirato {

class MainWindow;

// The program's build settings.
struct ProgramSettings {
  std::optional<Text> tokenHost;  // host or host:port; omitted: the speech client's own
  std::optional<Text> speechHost;
};

// Runs the program until its window closes; returns the exit code.
int RunProgram(int argc, char** argv, const ProgramSettings& settings);

// A routine run once the window shows, for builds that script a user; empty by default.
void SetWindowShownHook(std::function<void(MainWindow&)> hook);

}  // namespace lirato

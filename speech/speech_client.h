// Start-up of the speech client: sets up the HTTP library and the CA the token endpoint is
// checked against. Called first thing in main, while it is the only thread.
//
//   int main() { StartSpeechClient({.caFile = ChooseCaFile(kBuiltCa, kInstalledCa)}); ... }
#pragma once

#include <string>

namespace lirato {

struct SpeechClientSettings {
  // PEM file of CA certificates trusted instead of the system store; empty: the system store.
  std::string caFile;
};

// Initialises the transport once for the process; a later call only replaces the settings.
void StartSpeechClient(const SpeechClientSettings& settings);

// The CA file to trust: installedCaFile, a path relative to the program directory, when
// it is not empty and that file exists (an installed copy); else builtCaFile.
[[nodiscard]] std::string ChooseCaFile(const std::string& builtCaFile, const std::string& installedCaFile);

}  // namespace lirato

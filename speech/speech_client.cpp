/*
 * Passes the CA file to the transport and chooses it: an installed copy beside the executable when
 * present, else the built path.
 */
#include "speech/speech_client.h"

#include <filesystem>
#include <system_error>

#include "net/transport_settings.h"
#include "speech/program_directory.h"

namespace lirato {

void StartSpeechClient(const SpeechClientSettings& settings) { InitTransport({.caFile = settings.caFile}); }

std::string ChooseCaFile(const std::string& builtCaFile, const std::string& installedCaFile) {
  if (installedCaFile.empty()) return builtCaFile;
  // The appended "/" keeps a root ProgramDirectory of "" from making the join relative.
  const std::filesystem::path installed = std::filesystem::path(ProgramDirectory() + "/") / installedCaFile;
  std::error_code error;
  return std::filesystem::is_regular_file(installed, error) ? installed.lexically_normal().string() : builtCaFile;
}

}  // namespace lirato

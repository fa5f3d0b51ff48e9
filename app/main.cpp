// Lirato: Chinese text to a spoken-audio file beside the program.
#include "app/program.h"
#include "speech/speech_client.h"

int main(int argc, char** argv) {
  // First, while this is the only thread: the HTTP library's global set-up.
  lirato::StartSpeechClient({.caFile = lirato::ChooseCaFile(LIRATO_CA_FILE, LIRATO_INSTALLED_CA_FILE)});
  return lirato::RunProgram(argc, argv,
                            {
                                .tokenHost = lirato::Text(LIRATO_TOKEN_HOST),
                                .speechHost = lirato::Text(LIRATO_SPEECH_HOST),
                            });
}

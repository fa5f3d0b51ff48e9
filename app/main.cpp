// Lirato: Chinese text to a spoken-audio file beside the program.
#include "app/program.h"

int main(int argc, char** argv) {
  return lirato::RunProgram(argc, argv,
                            {
                                .caFile = LIRATO_CA_FILE,
                                .tokenHost = lirato::Text(LIRATO_TOKEN_HOST),
                                .speechHost = lirato::Text(LIRATO_SPEECH_HOST),
                            });
}

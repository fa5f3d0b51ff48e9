// lirato-speech-service: the local token and speech endpoints. Run with --help.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "service/http/http_server.h"
#include "service/http/listen_sockets.h"
#include "service/mandarin/process_front_end.h"
#include "service/protocol/client_list.h"
#include "service/protocol/service_options.h"
#include "service/audio/synthesis_pool.h"
#include "service/audio/synthesis_worker.h"
#include "service/protocol/token_signer.h"

namespace {

// What every copy of the program carries, so public: good on loopback only.
constexpr char kClientId[] = "Tq8LmVr3KzB6nYp1HxWc5JfE";
constexpr char kClientSecret[] = "Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";

lirato::service::ServiceOptions Defaults() {
  lirato::service::ServiceOptions defaults;
  defaults.certFile = LIRATO_SERVICE_CERT_DIR "/server.pem";
  defaults.keyFile = LIRATO_SERVICE_CERT_DIR "/server.key";
  const unsigned cores = std::thread::hardware_concurrency();
  defaults.workers = cores == 0 ? 2 : static_cast<int>(cores);
  return defaults;
}

std::vector<std::string> WorkerArguments(const lirato::service::ServiceOptions& options) {
  return {"--synthesis-worker", "--max-audio-seconds=" + std::to_string(options.maxAudioSeconds)};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lirato::service;
  const auto parsed = ParseServiceOptions(std::vector<std::string>(argv + 1, argv + argc), Defaults());
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "lirato-speech-service: " << *error << "\n" << ServiceUsage();
    return 2;
  }
  const auto& options = std::get<ServiceOptions>(parsed);
  if (options.help) {
    std::cout << ServiceUsage();
    return 0;
  }
  if (options.pinyin) {
    std::string error;
    const auto* frontEnd = mandarin::ProcessFrontEnd(&error);
    if (frontEnd == nullptr) {
      std::cerr << "lirato-speech-service: " << error << "\n";
      return 1;
    }
    mandarin::PrintPinyinLines(*frontEnd, std::cin, std::cout);
    return 0;
  }
  if (options.synthesisWorker) {
    // fd 0 is the connection to the service; nothing else inherited is of use here.
    ::close_range(3, ~0U, 0);
    return RunSynthesisWorker(0, {.maxAudioSeconds = options.maxAudioSeconds});
  }

  // Taken first, so that the synthesis workers started below never see systemd's variables.
  const auto passed = TakeListenSockets();
  if (const auto* error = std::get_if<std::string>(&passed)) {
    std::cerr << "lirato-speech-service: " << *error << "\n";
    return 1;
  }

  // The files are checked before any worker starts, so that a mistake in them is told at once.
  // Instances that share --token-key accept each other's tokens; without it, tokens last
  // as long as this process.
  std::string fileError;
  const auto key = options.tokenKeyFile.empty() ? TokenSigner::NewKey()
                                                : TokenSigner::LoadKey(options.tokenKeyFile, &fileError);
  if (!key) {
    std::cerr << "lirato-speech-service: " << (fileError.empty() ? "no random bytes for the token key" : fileError)
              << "\n";
    return 1;
  }
  ClientList clients{{kClientId, kClientSecret}};
  if (!options.clientsFile.empty()) {
    auto listed = LoadClientList(options.clientsFile, &fileError);
    if (!listed) {
      std::cerr << "lirato-speech-service: " << fileError << "\n";
      return 1;
    }
    clients = std::move(*listed);
  }

  // A client that goes away mid-reply must not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  std::error_code ignored;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
  SynthesisPool pool({.program = self.empty() ? std::string(argv[0]) : self.string(),
                      .arguments = WorkerArguments(options),
                      .workers = options.workers,
                      .maxQueued = options.maxQueued,
                      .jobTimeout = options.synthesisTimeout,
                      .startTimeout = std::chrono::seconds(15)});
  // The dictionary is checked here first, so that a damaged or missing one is named as the
  // reason rather than as workers that would not start.
  {
    std::string dictionaryError;
    if (mandarin::ProcessFrontEnd(&dictionaryError) == nullptr) {
      std::cerr << "lirato-speech-service: the Mandarin dictionary is refused: " << dictionaryError << "\n";
      return 1;
    }
  }
  // The workers start first: without the voice data the service fails before it listens.
  if (!pool.Start()) {
    std::cerr << "lirato-speech-service: the synthesis workers did not start (is espeak-ng-data installed?)\n";
    return 1;
  }
  const TokenSigner tokens(*key, options.tokenLifetime);
  SpeechServer server(options, std::move(clients), tokens, pool);
  std::string error;
  if (!server.Listen(&error, std::get<ListenSockets>(passed))) {
    std::cerr << "lirato-speech-service: " << error << "\n";
    return 1;
  }
  // Judged on the sockets bound, so that sockets systemd passed count too.
  if (options.clientsFile.empty()) {
    if (const auto exposed = server.NonLoopbackAddress()) {
      std::cerr << "lirato-speech-service: " << *exposed
                << " is not a loopback address; a service that others can reach needs --clients=FILE, "
                   "since the built-in client credentials are public\n";
      return 1;
    }
  }
  std::cout << "token-port=" << server.TokenPort() << " speech-port=" << server.SpeechPort() << std::endl;
  server.Run(2);
  return 0;
}

// The service's two listeners: the HTTPS token endpoint and the plain-HTTP speech
// endpoint, with the limits of ServiceOptions. Boost.Beast stays inside http_server.cpp.
//
//   SpeechServer server(options, clients, tokens, pool);
//   if (!server.Listen(&error)) fail(error);
//   server.Run(2);   // until Stop() or SIGINT/SIGTERM
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/http/listen_sockets.h"
#include "service/protocol/service_options.h"
#include "service/audio/synthesis_pool.h"
#include "service/protocol/token_grant.h"
#include "service/protocol/token_signer.h"

namespace lirato::service {

class SpeechServer {
 public:
  // pool must have been started and outlive the server; the server stops it when it ends.
  // Only clients get tokens.
  SpeechServer(const ServiceOptions& options, ClientList clients, const TokenSigner& tokens, SynthesisPool& pool);
  ~SpeechServer();
  SpeechServer(const SpeechServer&) = delete;
  SpeechServer& operator=(const SpeechServer&) = delete;

  // Loads the certificate and binds both ports, or takes the sockets systemd passed;
  // false with *error set on failure.
  bool Listen(std::string* error, const ListenSockets& passed = {});
  [[nodiscard]] int TokenPort() const;
  [[nodiscard]] int SpeechPort() const;
  // After Listen: the first of the two bound addresses that is not loopback, as
  // "address:port" ("[address]:port" for IPv6), judged on the sockets themselves, passed
  // ones included; nullopt when both are loopback.
  [[nodiscard]] std::optional<std::string> NonLoopbackAddress() const;

  // Serves on `threads` threads until Stop() or SIGINT/SIGTERM.
  void Run(int threads);
  // Safe from any thread.
  void Stop();

  struct Impl;  // defined in http_server.cpp, where the connections use it too

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace lirato::service

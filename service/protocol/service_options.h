// The service's command line: addresses, ports, certificate, key and client files, and limits.
//
//   auto parsed = ParseServiceOptions({"--token-port=0", "--speech-port=0"}, defaults);
//   if (auto* options = std::get_if<ServiceOptions>(&parsed)) run(*options);
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace lirato::service {

struct ServiceOptions {
  std::string address = "127.0.0.1";
  int tokenPort = 18443;   // HTTPS; 0 picks a free port
  int speechPort = 18080;  // plain HTTP; 0 picks a free port
  std::string certFile;
  std::string keyFile;
  int workers = 2;                       // synthesis worker processes
  std::size_t maxQueued = 16;            // synthesis jobs waiting for a worker
  int maxConnections = 256;              // open connections of the speech port
  int maxTokenConnections = 64;          // open connections of the token port
  std::size_t maxHeaderBytes = 8 * 1024;
  std::size_t maxBodyBytes = 4 * 1024 * 1024;
  std::size_t maxTextBytes = 4 * 1024 * 1024;  // decoded UTF-8 of tex
  int maxAudioSeconds = 4 * 3600;
  std::chrono::seconds requestLineTimeout{5};  // to send a request line (and the TLS handshake)
  std::chrono::seconds readTimeout{15};  // to receive one whole request
  std::chrono::seconds writeTimeout{60}; // to send one whole reply
  std::chrono::seconds synthesisTimeout{120};
  std::chrono::seconds tokenLifetime{30 * 24 * 3600};
  std::string tokenKeyFile;              // HMAC key of the tokens (32 bytes or more); empty: a new one
  std::string clientsFile;               // clients that get tokens; empty: the built-in one, loopback only
  bool quiet = false;                    // no line per request on stderr
  bool synthesisWorker = false;          // run as a worker process on fd 0
  bool pinyin = false;                   // print the syllables of each stdin line and exit
  bool help = false;
};

// Text of --help.
[[nodiscard]] std::string ServiceUsage();

// Options from the arguments after argv[0], starting from defaults. Each option is
// "--name=value" or "--name value"; the error text names the first bad argument.
[[nodiscard]] std::variant<ServiceOptions, std::string> ParseServiceOptions(
    const std::vector<std::string>& arguments, const ServiceOptions& defaults);

}  // namespace lirato::service

// What the HTTP server's parts share: the server's state (options, tokens, the pool, the
// connection budgets, the io_context and the acceptors) and the small names around it.
// Included by the server's own sources only; Beast stays inside service/http/.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "service/http/http_server.h"
#include "service/protocol/connection_budget.h"

namespace lirato::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

inline constexpr std::string_view kSpeechPath = "/text2audio";
inline constexpr char kServerName[] = "lirato-speech-service";
// Audio waiting for a slow client, per connection; as much again may be in the write.
inline constexpr std::size_t kReplyBufferBytes = 128 * 1024;

enum class Endpoint { Token, Speech };

inline std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

// Beast of Boost 1.74 hands out boost::string_view.
inline std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

struct SpeechServer::Impl {
  Impl(const ServiceOptions& options, ClientList clients, const TokenSigner& tokens, SynthesisPool& pool)
      : options(options), clients(std::move(clients)), tokens(tokens), pool(pool) {}
  // Pool completions post to the io_context, so the pool ends before it does.
  ~Impl() { pool.Stop(); }

  const ServiceOptions& options;
  const ClientList clients;
  const TokenSigner& tokens;
  SynthesisPool& pool;
  ConnectionBudget tokenBudget{static_cast<std::size_t>(options.maxTokenConnections)};
  ConnectionBudget speechBudget{static_cast<std::size_t>(options.maxConnections)};
  // Connections being told 503 on the way out (at most kMaxRefusing in http_server.cpp).
  std::atomic<int> refusing{0};

  asio::io_context io;
  ssl::context tls{ssl::context::tls_server};
  // Accept handlers and Stop run on several io threads; one strand keeps them from
  // touching an acceptor at the same time.
  asio::strand<asio::io_context::executor_type> acceptorStrand = asio::make_strand(io);
  tcp::acceptor tokenAcceptor{acceptorStrand};
  tcp::acceptor speechAcceptor{acceptorStrand};
  asio::signal_set signals{io, SIGINT, SIGTERM};

  void Log(Endpoint endpoint, std::string_view method, std::string_view target, unsigned status,
           std::size_t bytes, SteadyClock::time_point start) const {
    if (options.quiet) return;
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    // Only the path: the token endpoint's query carries the client secret.
    const std::string path(PathOf(target));
    std::fprintf(stderr, "%s %.*s %s %u %zu bytes %.3f s\n", endpoint == Endpoint::Token ? "token" : "speech",
                 static_cast<int>(method.size()), method.data(), path.c_str(), status, bytes, seconds);
  }

  void Accept(tcp::acceptor& acceptor, Endpoint endpoint);
  template <class Connection>
  void Admit(std::shared_ptr<Connection> connection, Endpoint endpoint);
};

}  // namespace lirato::service

/*
 * Accepts connections on the two listeners and runs the io_context. Listen sets up TLS, then
 * either takes over the sockets systemd passed or binds new ones. Run starts the signal wait and
 * one accept loop per acceptor, then runs io on the given number of threads. Each accepted socket
 * goes to Admit, which starts it, has it refuse with 503, or drops it. Stop posts onto the
 * acceptor strand, so closing the acceptors never overlaps an accept handler. Listen must come
 * before Run.
 */
#include "service/http/http_server.h"

#include <thread>
#include <vector>

#include "service/http/connection.h"
#include "service/http/server_state.h"
#include "service/http/tls_policy.h"
#include "service/protocol/loopback_address.h"

namespace lirato::service {
namespace {

// Connections being told 503 at once; past this many they are closed unanswered.
constexpr int kMaxRefusing = 64;

}  // namespace

void SpeechServer::Impl::Accept(tcp::acceptor& acceptor, Endpoint endpoint) {
  // Each accepted socket gets its own strand, so one connection's handlers never run at the same
  // time on different io threads.
  acceptor.async_accept(asio::make_strand(io), [this, &acceptor, endpoint](beast::error_code error,
                                                                           tcp::socket socket) {
    // An aborted accept or a closed acceptor means Stop ran; returning without re-arming ends this
    // endpoint's loop.
    if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (!error) {
      if (endpoint == Endpoint::Token) {
        Admit(std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(*this, endpoint, std::move(socket),
                                                                                tls),
              endpoint);
      } else {
        Admit(std::make_shared<Connection<beast::tcp_stream>>(*this, endpoint, std::move(socket)), endpoint);
      }
    }
    // The loop re-arms after any other accept error too, so one failed accept does not stop the
    // listening.
    Accept(acceptor, endpoint);
  });
}

template <class Connection>
void SpeechServer::Impl::Admit(std::shared_ptr<Connection> connection, Endpoint endpoint) {
  // Each endpoint has its own budget, sized in Impl from maxTokenConnections or maxConnections.
  ConnectionBudget& budget = endpoint == Endpoint::Token ? tokenBudget : speechBudget;
  if (budget.Admit(connection) == ConnectionBudget::Admission::Admitted) return connection->Start();
  // Every place is busy with a reply: say so, unless so many are being told already that
  // answering would itself hold unbounded descriptors.
  if (refusing.fetch_add(1) < kMaxRefusing) return connection->Refuse();
  // Undoes this call's increment. Nothing here keeps the connection, so it is closed without an
  // answer.
  --refusing;
}

SpeechServer::SpeechServer(const ServiceOptions& options, ClientList clients, const TokenSigner& tokens,
                           SynthesisPool& pool)
    : impl_(std::make_unique<Impl>(options, std::move(clients), tokens, pool)) {}

SpeechServer::~SpeechServer() = default;

bool SpeechServer::Listen(std::string* error, const ListenSockets& passed) {
  beast::error_code code;
  // The TLS policy is applied before the certificate is loaded, so Listen fails early if OpenSSL
  // refuses the version or suite limits.
  impl_->tls.set_options(ssl::context::default_workarounds);
  if (!ApplyTlsPolicy(impl_->tls.native_handle(), error)) return false;
  impl_->tls.use_certificate_chain_file(impl_->options.certFile, code);
  if (code) {
    *error = "cannot load the certificate " + impl_->options.certFile + ": " + code.message();
    return false;
  }
  impl_->tls.use_private_key_file(impl_->options.keyFile, ssl::context::pem, code);
  if (code) {
    *error = "cannot load the key " + impl_->options.keyFile + ": " + code.message();
    return false;
  }
  const auto address = asio::ip::make_address(impl_->options.address, code);
  if (code) {
    *error = "bad address " + impl_->options.address;
    return false;
  }
  // open shares code and *error with Listen and returns true once the acceptor is listening.
  const auto open = [&](tcp::acceptor& acceptor, int port, int passedFd, int passedFamily, const char* what) {
    if (passedFd >= 0) {
      // Bound and listening already: systemd holds the port and passed the socket.
      acceptor.assign(passedFamily == AF_INET6 ? tcp::v6() : tcp::v4(), passedFd, code);
      if (code) *error = std::string("cannot take the ") + what + " socket systemd passed: " + code.message();
      return !code;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), code);
    // reuse_address lets a restarted service bind a port that still has connections in TIME_WAIT.
    if (!code) acceptor.set_option(asio::socket_base::reuse_address(true), code);
    if (!code) acceptor.bind(endpoint, code);
    if (!code) acceptor.listen(asio::socket_base::max_listen_connections, code);
    if (code) *error = std::string("cannot listen on the ") + what + " port " + std::to_string(port) + ": " + code.message();
    return !code;
  };
  // The && stops early: if the token port fails, the speech port is never opened and *error names
  // the token port.
  return open(impl_->tokenAcceptor, impl_->options.tokenPort, passed.token, passed.tokenFamily, "token") &&
         open(impl_->speechAcceptor, impl_->options.speechPort, passed.speech, passed.speechFamily, "speech");
}

int SpeechServer::TokenPort() const { return impl_->tokenAcceptor.local_endpoint().port(); }
int SpeechServer::SpeechPort() const { return impl_->speechAcceptor.local_endpoint().port(); }

std::optional<std::string> SpeechServer::NonLoopbackAddress() const {
  for (const tcp::acceptor* acceptor : {&impl_->tokenAcceptor, &impl_->speechAcceptor}) {
    beast::error_code code;
    const tcp::endpoint bound = acceptor->local_endpoint(code);
    // A bound address that cannot be read is reported as exposed, not as nullopt, so the caller
    // refuses to run.
    if (code) return "an address that cannot be read (" + code.message() + ")";
    const std::string address = bound.address().to_string();
    if (IsLoopbackAddress(address)) continue;
    // IPv6 is put in brackets so the port's colon stands apart, e.g. "[::]:8443".
    const std::string host = bound.address().is_v6() ? "[" + address + "]" : address;
    return host + ":" + std::to_string(bound.port());
  }
  return std::nullopt;
}

void SpeechServer::Run(int threads) {
  // SIGINT and SIGTERM take the same path as a call to Stop.
  impl_->signals.async_wait([this](beast::error_code error, int) {
    if (!error) Stop();
  });
  impl_->Accept(impl_->tokenAcceptor, Endpoint::Token);
  impl_->Accept(impl_->speechAcceptor, Endpoint::Speech);
  std::vector<std::thread> extra;
  // threads - 1 extra threads run io; with threads at 1 or less only the calling thread serves.
  for (int i = 1; i < threads; ++i) extra.emplace_back([this] { impl_->io.run(); });
  impl_->io.run();
  // io.run returns after Stop calls io.stop. Joining makes sure no extra thread is still in io
  // when Run returns.
  for (auto& thread : extra) thread.join();
}

void SpeechServer::Stop() {
  asio::post(impl_->acceptorStrand, [impl = impl_.get()] {
    beast::error_code ignored;
    impl->tokenAcceptor.close(ignored);
    impl->speechAcceptor.close(ignored);
    impl->signals.cancel(ignored);
    impl->io.stop();
  });
}

}  // namespace lirato::service

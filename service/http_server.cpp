/*
 * Serves both endpoints through one Impl. Accept counts every connection against maxConnections
 * and makes a Connection over TLS for the token endpoint or plain TCP for speech. Each Connection
 * is a chain of async steps: Start (with a TLS handshake on the token endpoint), ReadHeader, an
 * optional 100 Continue, ReadBody, Handle, Send, and then either ReadHeader again or Close, Drain
 * and Discard. Every handler captures shared_from_this, so a Connection lives while an operation
 * is pending, and its destructor gives back its count. Token requests go to GrantToken. Speech
 * requests are checked for path, method, content type and form, then submitted to the pool, whose
 * completion posts back onto the connection's strand.
 */
#include "service/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <array>
#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>
#include <type_traits>

#include "service/form_decoding.h"
#include "service/json_text.h"
#include "service/synthesis_request.h"

namespace lirato::service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Response = http::response<http::string_body>;
using SteadyClock = std::chrono::steady_clock;

// Compared with the target only after PathOf strips the query.
constexpr std::string_view kSpeechPath = "/text2audio";
constexpr char kServerName[] = "lirato-speech-service";

enum class Endpoint { Token, Speech };

// "/text2audio?x=1" gives "/text2audio". With no '?', find returns npos and substr keeps the whole
// target.
std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

// Beast of Boost 1.74 hands out boost::string_view.
std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

}  // namespace

struct SpeechServer::Impl {
  Impl(const ServiceOptions& options, ClientCredentials credentials, TokenStore& tokens, SynthesisPool& pool)
      : options(options), credentials(std::move(credentials)), tokens(tokens), pool(pool) {}
  // Pool completions post to the io_context, so the pool ends before it does.
  ~Impl() { pool.Stop(); }

  const ServiceOptions& options;
  const ClientCredentials credentials;
  TokenStore& tokens;
  SynthesisPool& pool;
  // Counts live Connection objects of both endpoints together. Accept increments it and
  // ~Connection decrements it.
  std::atomic<int> connections{0};

  // Members are destroyed in reverse order, so the signal set and the acceptors go before io. The
  // destructor body, and with it pool.Stop, runs before any member is destroyed.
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
    // %.*s is used because method is a string_view with no terminator; path was copied into a
    // std::string for c_str.
    std::fprintf(stderr, "%s %.*s %s %u %zu bytes %.3f s\n", endpoint == Endpoint::Token ? "token" : "speech",
                 static_cast<int>(method.size()), method.data(), path.c_str(), status, bytes, seconds);
  }

  void Accept(tcp::acceptor& acceptor, Endpoint endpoint);
};

namespace {

Response JsonResponse(unsigned status, std::string body, unsigned version, bool keepAlive) {
  Response response{static_cast<http::status>(status), version};
  response.set(http::field::server, kServerName);
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.body() = std::move(body);
  response.keep_alive(keepAlive);
  response.prepare_payload();
  return response;
}

Response SpeechError(const ServiceError& error, unsigned version, bool keepAlive) {
  return JsonResponse(static_cast<unsigned>(error.httpStatus), SpeechErrorBody(error.errNo, error.message),
                      version, keepAlive);
}

// The JSON error for a request that could not be read whole, by endpoint.
Response UnreadableRequest(Endpoint endpoint, const beast::error_code& error) {
  // Any other parse error keeps the default of 400.
  int status = 400;
  std::string_view message = "请求格式错误";
  if (error == http::error::body_limit) {
    status = 413;
    message = "请求过大";
  } else if (error == http::error::header_limit) {
    status = 431;
    message = "请求头过大";
  }
  if (endpoint == Endpoint::Token) {
    // The token endpoint answers in the OAuth form, with Beast's own error text as the
    // description.
    return JsonResponse(static_cast<unsigned>(status), OAuthErrorBody("invalid_request", error.message()), 11,
                        false);
  }
  return SpeechError(RequestError(status, message), 11, false);
}

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  // The token endpoint passes the socket and the TLS context to build an ssl_stream; the speech
  // endpoint passes only the socket.
  template <class... StreamArguments>
  Connection(SpeechServer::Impl& server, Endpoint endpoint, StreamArguments&&... streamArguments)
      : server_(server), endpoint_(endpoint), stream_(std::forward<StreamArguments>(streamArguments)...) {}

  // Matches Accept's fetch_add and runs when the last handler's shared_ptr is released.
  ~Connection() { --server_.connections; }

  void Start() {
    // This deadline bounds the TLS handshake; ReadHeader(false) then sets a fresh one for the
    // request.
    deadline_ = SteadyClock::now() + server_.options.readTimeout;
    Lowest().expires_at(deadline_);
    if constexpr (kTls) {
      stream_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code error) {
                                // On a handshake error no handler continues, so the last reference
                                // drops and the socket closes with the Connection.
                                if (!error) self->ReadHeader(false);
                              });
    } else {
      ReadHeader(false);
    }
  }

 private:
  // Any stream other than a plain tcp_stream is treated as TLS.
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  // Timeouts and raw socket calls go to the underlying tcp_stream, below any TLS layer.
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  // A new request has the whole read time-out to arrive, header and body together.
  void ReadHeader(bool keepDeadline) {
    // Each request gets a new parser, since a Beast parser reads only one message.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.options.maxHeaderBytes));
    parser_->body_limit(server_.options.maxBodyBytes);
    // Every call here passes false, so each new request, including one after a keep-alive reply,
    // gets a full readTimeout.
    if (!keepDeadline) deadline_ = SteadyClock::now() + server_.options.readTimeout;
    Lowest().expires_at(deadline_);
    // buffer_ outlives the parser, so bytes read past one request stay there for the next.
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                              self->OnHeader(error);
                            });
  }

  void OnHeader(beast::error_code error) {
    if (error) return OnReadError(error);
    // Marks when the request began, for the time that Log reports.
    started_ = SteadyClock::now();
    const auto& request = parser_->get();
    // curl and others hold the body back until told to go on.
    if (beast::iequals(request[http::field::expect], "100-continue") && !parser_->is_done()) {
      // Kept in a member because async_write needs the message alive until the write completes.
      continue_.emplace(http::status::continue_, request.version());
      http::async_write(stream_, *continue_,
                        [self = this->shared_from_this()](beast::error_code writeError, std::size_t) {
                          if (writeError) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    // Reuses deadline_, so the header and the body share one readTimeout.
    Lowest().expires_at(deadline_);
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                       if (error) return self->OnReadError(error);
                       // Clears the expiry so the time spent queued and synthesising is not cut
                       // short; Send sets the write timeout later.
                       self->Lowest().expires_never();
                       self->Handle();
                     });
  }

  void OnReadError(const beast::error_code& error) {
    // A client that left or timed out gets nothing; one that sent something unreadable
    // is told why before the connection closes.
    if (error == http::error::end_of_stream || error == http::error::partial_message ||
        error.category() != http::make_error_code(http::error::bad_method).category()) {
      return Close();
    }
    started_ = SteadyClock::now();
    // The request was never parsed, so the log shows "-" for the method and the target.
    Send(UnreadableRequest(endpoint_, error), "-", "-");
  }

  void Handle() {
    // request_ owns the message from here on; the views passed to GrantToken and Log point into
    // it.
    request_ = parser_->release();
    const unsigned version = request_.version();
    const bool keepAlive = request_.keep_alive();
    if (endpoint_ == Endpoint::Token) {
      const TokenReply reply = GrantToken({.method = View(request_.method_string()),
                                           .target = View(request_.target()),
                                           .contentType = View(request_[http::field::content_type]),
                                           .body = request_.body()},
                                          server_.credentials, server_.tokens, TokenStore::Clock::now());
      Response response = JsonResponse(static_cast<unsigned>(reply.httpStatus), reply.body, version, keepAlive);
      // Together these keep token replies out of caches.
      response.set(http::field::cache_control, "no-store");
      response.set(http::field::pragma, "no-cache");
      return Send(std::move(response));
    }

    // The path is checked before the method, so a GET to a wrong path gets 404, not 405.
    if (PathOf(View(request_.target())) != kSpeechPath) {
      return Send(SpeechError(RequestError(404, "路径不存在"), version, keepAlive));
    }
    if (request_.method() != http::verb::post) {
      Response response = SpeechError(RequestError(405, "只接受 POST 请求"), version, keepAlive);
      response.set(http::field::allow, "POST");
      return Send(std::move(response));
    }
    const auto contentType = View(request_[http::field::content_type]);
    // A missing Content-Type is accepted; only a present type that is not a form gets 415.
    if (!contentType.empty() && !IsFormContentType(contentType)) {
      return Send(SpeechError(RequestError(415, "请求体应为 application/x-www-form-urlencoded"), version,
                              keepAlive));
    }
    auto parsed = ParseSynthesisRequest(
        request_.body(), {.maxTextBytes = server_.options.maxTextBytes},
        [this](std::string_view token) { return server_.tokens.IsValid(token, TokenStore::Clock::now()); });
    if (const auto* failure = std::get_if<ServiceError>(&parsed)) {
      return Send(SpeechError(*failure, version, keepAlive));
    }
    auto& request = std::get<SynthesisRequest>(parsed);
    // The format is copied before the job is moved away, since the completion needs it for
    // Content-Type.
    const AudioFormat format = request.job.format;
    // The completion captures self, so the Connection lives through synthesis. It posts onto the
    // stream's executor, the connection's strand, so Synthesised runs in step with the
    // connection's other handlers.
    const bool queued = server_.pool.Submit(
        std::move(request.job), [self = this->shared_from_this(), format, version,
                                 keepAlive](SynthesisResult result) mutable {
          asio::post(self->stream_.get_executor(), [self, format, version, keepAlive,
                                                    result = std::move(result)]() mutable {
            self->Synthesised(std::move(result), format, version, keepAlive);
          });
        });
    // When the pool does not take the job, the client is told the service is busy.
    if (!queued) Send(SpeechError(BusyError(), version, keepAlive));
  }

  void Synthesised(SynthesisResult result, AudioFormat format, unsigned version, bool keepAlive) {
    // Too-long audio has its own error; any other outcome that is not Audio becomes an internal
    // error.
    if (result.outcome == SynthesisOutcomeKind::AudioTooLong) {
      return Send(SpeechError(AudioTooLongError(), version, keepAlive));
    }
    if (result.outcome != SynthesisOutcomeKind::Audio) {
      return Send(SpeechError(InternalError(), version, keepAlive));
    }
    Response response{http::status::ok, version};
    response.set(http::field::server, kServerName);
    response.set(http::field::content_type, std::string(ContentType(format)));
    response.body() = std::move(result.audio);
    response.keep_alive(keepAlive);
    response.prepare_payload();
    Send(std::move(response));
  }

  // Logs with the current request_'s method and target; this overload is used once a request has
  // been parsed.
  void Send(Response response) { Send(std::move(response), View(request_.method_string()), View(request_.target())); }

  void Send(Response response, std::string_view method, std::string_view target) {
    // Logged before the write, so the logged status does not show whether the client received the
    // reply.
    server_.Log(endpoint_, method, target, response.result_int(), response.body().size(), started_);
    // The shared_ptr keeps the message alive through async_write; the handler resets it after
    // reading keep_alive.
    response_ = std::make_shared<Response>(std::move(response));
    // Replaces the cleared expiry, so a client that does not read cannot hold the write open for
    // ever.
    Lowest().expires_after(server_.options.writeTimeout);
    http::async_write(stream_, *response_,
                      [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                        // keep_alive is read before the reset, which destroys the response.
                        const bool again = !error && self->response_->keep_alive();
                        self->response_.reset();
                        // After a write error the socket closes at once, with no shutdown or
                        // drain.
                        if (error) return self->Lowest().close();
                        // Every reply without keep-alive, including those from UnreadableRequest,
                        // ends through Close.
                        if (!again) return self->Close();
                        self->ReadHeader(false);
                      });
  }

  void Close() {
    // Two seconds bound the TLS shutdown and the draining together. When they pass, the pending
    // read fails and Discard's handler closes the socket.
    Lowest().expires_after(std::chrono::seconds(2));
    if constexpr (kTls) {
      // A shutdown error is ignored; the drain follows either way.
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->Drain(); });
    } else {
      Drain();
    }
  }

  // Closing with unread request bytes pending would reset the connection and could
  // destroy the error reply before the client reads it: stop sending, then discard what
  // still comes (raw bytes, past any TLS) until the client closes or Close's time runs out.
  void Drain() {
    beast::error_code ignored;
    // Half-closes the connection, so the client reads the reply and then end of file.
    Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
    Discard();
  }

  // Reads again and again until an error: the client closing, or Close's two seconds running out.
  void Discard() {
    Lowest().async_read_some(asio::buffer(discard_),
                             [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                               // Any error closes the socket and ends the handler chain, which
                               // releases the Connection.
                               if (error) return self->Lowest().close();
                               self->Discard();
                             });
  }

  SpeechServer::Impl& server_;
  Endpoint endpoint_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::request<http::string_body> request_;
  std::optional<http::response<http::empty_body>> continue_;
  std::shared_ptr<Response> response_;
  std::array<char, 4096> discard_{};
  // One deadline for the header and body reads of the current request.
  SteadyClock::time_point deadline_;
  SteadyClock::time_point started_ = SteadyClock::now();
};

}  // namespace

void SpeechServer::Impl::Accept(tcp::acceptor& acceptor, Endpoint endpoint) {
  acceptor.async_accept(asio::make_strand(io), [this, &acceptor, endpoint](beast::error_code error,
                                                                           tcp::socket socket) {
    if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (!error) {
      // Over the limit the connection is dropped at once: that is what bounds the
      // descriptors and memory a flood of idle or slow clients can hold.
      if (connections.fetch_add(1) >= options.maxConnections) {
        // No Connection was made to decrement the count, so this call undoes its own increment
        // before closing the socket.
        --connections;
        beast::error_code ignored;
        socket.close(ignored);
      } else if (endpoint == Endpoint::Token) {
        // Every token connection builds its ssl_stream from the one tls context.
        std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(*this, endpoint, std::move(socket), tls)
            ->Start();
      } else {
        std::make_shared<Connection<beast::tcp_stream>>(*this, endpoint, std::move(socket))->Start();
      }
    }
    Accept(acceptor, endpoint);
  });
}

SpeechServer::SpeechServer(const ServiceOptions& options, ClientCredentials credentials, TokenStore& tokens,
                           SynthesisPool& pool)
    : impl_(std::make_unique<Impl>(options, std::move(credentials), tokens, pool)) {}

SpeechServer::~SpeechServer() = default;

bool SpeechServer::Listen(std::string* error, const ListenSockets& passed) {
  beast::error_code code;
  // Beside the workarounds, these options turn off SSLv2, SSLv3, TLS 1.0 and TLS 1.1.
  impl_->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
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
  // The && stops early: if the token port fails, the speech port is never opened.
  return open(impl_->tokenAcceptor, impl_->options.tokenPort, passed.token, passed.tokenFamily, "token") &&
         open(impl_->speechAcceptor, impl_->options.speechPort, passed.speech, passed.speechFamily, "speech");
}

int SpeechServer::TokenPort() const { return impl_->tokenAcceptor.local_endpoint().port(); }
int SpeechServer::SpeechPort() const { return impl_->speechAcceptor.local_endpoint().port(); }

void SpeechServer::Run(int threads) {
  impl_->signals.async_wait([this](beast::error_code error, int) {
    if (!error) Stop();
  });
  impl_->Accept(impl_->tokenAcceptor, Endpoint::Token);
  impl_->Accept(impl_->speechAcceptor, Endpoint::Speech);
  std::vector<std::thread> extra;
  // threads - 1 extra threads; the calling thread serves as well.
  for (int i = 1; i < threads; ++i) extra.emplace_back([this] { impl_->io.run(); });
  impl_->io.run();
  // Joined so that no thread is still running io when Run returns.
  for (auto& thread : extra) thread.join();
}

void SpeechServer::Stop() {
  // Posting onto the acceptor strand keeps the closing from overlapping a running accept handler.
  asio::post(impl_->acceptorStrand, [impl = impl_.get()] {
    beast::error_code ignored;
    impl->tokenAcceptor.close(ignored);
    impl->speechAcceptor.close(ignored);
    impl->signals.cancel(ignored);
    // Makes every io.run call return, even with connections still open; their pending handlers do
    // not run afterwards.
    impl->io.stop();
  });
}

}  // namespace lirato::service

// One client connection of either port: reads requests under the server's limits and
// time-outs, answers tokens, and streams a speech job's audio as it is encoded. Its lifetime
// is held by its pending operation (and by its job while one runs).
//
//   std::make_shared<Connection<beast::tcp_stream>>(server, Endpoint::Speech, std::move(socket))->Start();
#pragma once

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "service/http/http_replies.h"
#include "service/http/server_state.h"
#include "service/mandarin/normalize_text.h"
#include "service/protocol/connection_budget.h"
#include "service/protocol/form_decoding.h"
#include "service/protocol/reply_stream.h"
#include "service/protocol/synthesis_request.h"
#include "service/protocol/utf8.h"

namespace lirato::service {

template <class Stream>
class Connection : public ConnectionBudget::Member, public std::enable_shared_from_this<Connection<Stream>> {
 public:
  template <class... StreamArguments>
  Connection(SpeechServer::Impl& server, Endpoint endpoint, StreamArguments&&... streamArguments)
      : server_(server), endpoint_(endpoint), stream_(std::forward<StreamArguments>(streamArguments)...) {
    Waiting(SteadyClock::now());
  }

  ~Connection() override {
    if (refused_) --server_.refusing;
    if (reply_) reply_->Abandon();
  }

  // Serves requests until the client leaves or a limit cuts it off.
  void Start() { Begin([self = this->shared_from_this()] { self->WaitRequestLine(); }); }

  // Answers 503 in the endpoint's JSON and closes: the port's budget is full of busy connections.
  void Refuse() {
    refused_ = true;
    Busy();
    Begin([self = this->shared_from_this()] {
      self->started_ = SteadyClock::now();
      Response response = ExchangeError(self->endpoint_, 503, "连接过多，请稍后再试", "too many connections");
      response.set(http::field::retry_after, "1");
      self->Send(std::move(response), "-", "-");
    });
  }

 protected:
  void Evict() override {
    asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
      beast::error_code ignored;
      self->Lowest().socket().close(ignored);
    });
  }

 private:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  // The TLS handshake counts as part of the wait for the first request line.
  template <class Next>
  void Begin(Next next) {
    requestStart_ = SteadyClock::now();
    if constexpr (kTls) {
      Lowest().expires_at(LineDeadline());
      stream_.async_handshake(ssl::stream_base::server, [next = std::move(next)](beast::error_code error) {
        if (!error) next();
      });
    } else {
      next();
    }
  }

  SteadyClock::time_point LineDeadline() const {
    return requestStart_ + std::min<SteadyClock::duration>(server_.options.requestLineTimeout,
                                                           server_.options.readTimeout);
  }

  // A connection gets a short time to send its request line, so that idle sockets do not
  // hold places; the rest of the request then has the read time-out, counted from the start.
  // The header block is gathered whole before Beast parses it: its parser checks the
  // header limit per read, which a header sent in small pieces would slip past.
  void WaitRequestLine() {
    const auto waiting = buffer_.data();
    const std::string_view received(static_cast<const char*>(waiting.data()), waiting.size());
    if (received.find("\r\n\r\n") != std::string_view::npos || received.find("\n\n") != std::string_view::npos) {
      return ReadHeader();
    }
    if (received.size() >= server_.options.maxHeaderBytes) {
      started_ = SteadyClock::now();
      Busy();
      return Send(UnreadableRequest(endpoint_, http::error::header_limit), "-", "-");
    }
    const bool lineDone = received.find('\n') != std::string_view::npos;
    Lowest().expires_at(lineDone ? requestStart_ + server_.options.readTimeout : LineDeadline());
    const std::size_t room = server_.options.maxHeaderBytes - received.size();
    stream_.async_read_some(buffer_.prepare(std::min<std::size_t>(room, 16 * 1024)),
                            [self = this->shared_from_this()](beast::error_code error, std::size_t got) {
                              if (error) return self->Close();
                              self->buffer_.commit(got);
                              self->WaitRequestLine();
                            });
  }

  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.options.maxHeaderBytes));
    parser_->body_limit(server_.options.maxBodyBytes);
    deadline_ = requestStart_ + server_.options.readTimeout;
    Lowest().expires_at(deadline_);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                              self->OnHeader(error);
                            });
  }

  void OnHeader(beast::error_code error) {
    if (error) return OnReadError(error);
    started_ = SteadyClock::now();
    const auto& request = parser_->get();
    // A body in a coding the service cannot undo has no length it can find: refuse and close.
    switch (RequestCodings(request)) {
      case TransferCodings::Unsupported:
        return Send(ExchangeError(endpoint_, 501, "不支持的传输编码", "unsupported transfer coding"),
                    View(request.method_string()), View(request.target()));
      case TransferCodings::Malformed:
        return Send(ExchangeError(endpoint_, 400, "传输编码格式错误", "malformed Transfer-Encoding"),
                    View(request.method_string()), View(request.target()));
      case TransferCodings::None:
      case TransferCodings::Chunked:
        break;
    }
    // curl and others hold the body back until told to go on.
    if (beast::iequals(request[http::field::expect], "100-continue") && !parser_->is_done()) {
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
    Lowest().expires_at(deadline_);
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                       if (error) return self->OnReadError(error);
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
    Send(UnreadableRequest(endpoint_, error), "-", "-");
  }

  void Handle() {
    Busy();
    request_ = parser_->release();
    const unsigned version = request_.version();
    const bool keepAlive = request_.keep_alive();
    if (endpoint_ == Endpoint::Token) {
      const TokenReply reply = GrantToken({.method = View(request_.method_string()),
                                           .target = View(request_.target()),
                                           .contentType = View(request_[http::field::content_type]),
                                           .body = request_.body()},
                                          server_.clients, server_.tokens, TokenSigner::Clock::now());
      Response response = JsonResponse(static_cast<unsigned>(reply.httpStatus), reply.body, version, keepAlive);
      response.set(http::field::cache_control, "no-store");
      response.set(http::field::pragma, "no-cache");
      return Send(std::move(response));
    }

    if (PathOf(View(request_.target())) != kSpeechPath) {
      return Send(SpeechError(RequestError(404, "路径不存在"), version, keepAlive));
    }
    if (request_.method() != http::verb::post) {
      Response response = SpeechError(RequestError(405, "只接受 POST 请求"), version, keepAlive);
      response.set(http::field::allow, "POST");
      return Send(std::move(response));
    }
    const auto contentType = View(request_[http::field::content_type]);
    if (!contentType.empty() && !IsFormContentType(contentType)) {
      return Send(SpeechError(RequestError(415, "请求体应为 application/x-www-form-urlencoded"), version,
                              keepAlive));
    }
    auto parsed = ParseSynthesisRequest(
        request_.body(), {.maxTextBytes = server_.options.maxTextBytes},
        [this](std::string_view token) { return server_.tokens.IsValid(token, TokenSigner::Clock::now()); });
    if (const auto* failure = std::get_if<ServiceError>(&parsed)) {
      return Send(SpeechError(*failure, version, keepAlive));
    }
    auto& request = std::get<SynthesisRequest>(parsed);
    // Refused here, like an empty text, rather than answered with a file of silence.
    if (!mandarin::HasSomethingToRead(DecodeUtf8(request.job.text))) {
      return Send(SpeechError(NothingToReadError(), version, keepAlive));
    }
    out_.version = version;
    out_.keepAlive = keepAlive;
    out_.format = request.job.format;
    // The reply tells this connection about new audio through its strand; it holds the
    // connection only weakly, so a connection that ends abandons its job.
    reply_ = std::make_shared<ReplyStream>(kReplyBufferBytes, [weak = this->weak_from_this(),
                                                              executor = stream_.get_executor()] {
      asio::post(executor, [weak] {
        if (const auto self = weak.lock()) self->Pump();
      });
    });
    if (!server_.pool.Submit(std::move(request.job), reply_)) {
      reply_.reset();
      return Send(SpeechError(BusyError(), version, keepAlive));
    }
    holder_ = this->shared_from_this();
    Watch();
  }

  // While a job runs, the connection reads on, to see a client that leaves: its job is
  // then dropped or cancelled. Pipelined requests collect in the buffer meanwhile.
  void Watch() {
    if (buffer_.size() >= server_.options.maxHeaderBytes + server_.options.maxBodyBytes) return;
    watching_ = true;
    Lowest().socket().async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](
                                                                 beast::error_code error, std::size_t got) {
      self->watching_ = false;
      if (!error) self->buffer_.commit(got);
      if (auto next = std::exchange(self->afterWatch_, {})) return next();
      if (!self->reply_) return;
      if (error) return self->ClientGone();
      self->Watch();
    });
  }

  // Runs next once no watching read is pending.
  void AfterWatch(std::function<void()> next) {
    if (!watching_) return next();
    afterWatch_ = std::move(next);
    beast::error_code ignored;
    Lowest().socket().cancel(ignored);
  }

  void ClientGone() {
    reply_->Abandon();
    reply_.reset();
    holder_.reset();
    server_.Log(endpoint_, View(request_.method_string()), View(request_.target()), 499, out_.sent, started_);
    beast::error_code ignored;
    Lowest().socket().close(ignored);
  }

  // Moves the job's audio on: the header with the first bytes, then a chunk per batch,
  // one write at a time; the pool is held back meanwhile by the reply's bounded buffer.
  void Pump() {
    if (out_.writing || !reply_) return;
    auto taken = reply_->Take();
    out_.chunk += taken.bytes;
    if (taken.ended) {
      out_.ended = true;
      out_.outcome = taken.outcome;
    }
    if (!out_.serializer) {
      if (out_.chunk.empty()) {
        if (out_.ended) EndWithoutAudio();
        return;
      }
      return StartStreaming();
    }
    if (!out_.chunk.empty()) return WriteChunk();
    if (out_.ended) EndStreaming();
  }

  void EndWithoutAudio() {
    reply_.reset();
    holder_.reset();
    Send(SpeechError(out_.outcome == SynthesisOutcomeKind::AudioTooLong ? AudioTooLongError() : InternalError(),
                     out_.version, out_.keepAlive));
  }

  void StartStreaming() {
    auto& response = out_.response.emplace(http::status::ok, out_.version);
    response.set(http::field::server, kServerName);
    response.set(http::field::content_type, std::string(ContentType(out_.format)));
    response.keep_alive(out_.keepAlive);
    response.chunked(true);
    response.body().data = nullptr;
    response.body().more = true;
    out_.serializer.emplace(response);
    out_.writing = true;
    Lowest().expires_after(server_.options.writeTimeout);
    http::async_write_header(stream_, *out_.serializer,
                             [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                               self->out_.writing = false;
                               if (error) return self->Abort();
                               self->Pump();
                             });
  }

  void WriteChunk() {
    WriteBody(out_.chunk.data(), out_.chunk.size(), true, [](const auto& self) {
      self->out_.sent += self->out_.chunk.size();
      self->out_.chunk.clear();
      self->Pump();
    });
  }

  void EndStreaming() {
    // A reply that failed after its header went out cannot become an error any more: it
    // ends without its last chunk, which the client sees as a broken transfer.
    if (out_.outcome != SynthesisOutcomeKind::Audio) return Abort();
    WriteBody(nullptr, 0, false, [](const auto& self) {
      self->server_.Log(self->endpoint_, View(self->request_.method_string()), View(self->request_.target()), 200,
                        self->out_.sent, self->started_);
      const bool again = self->out_.keepAlive;
      self->reply_.reset();
      self->holder_.reset();
      self->out_.Reset();
      self->AfterWatch([self, again] {
        if (again) return self->NextRequest();
        self->Close();
      });
    });
  }

  // One piece of the streamed body (more = false: the last chunk); then() runs once it is
  // on the wire, and a failed write aborts the reply instead.
  template <typename Then>
  void WriteBody(void* data, std::size_t size, bool more, Then then) {
    auto& body = out_.response->body();
    body.data = data;
    body.size = size;
    body.more = more;
    out_.writing = true;
    Lowest().expires_after(server_.options.writeTimeout);
    http::async_write(stream_, *out_.serializer,
                      [self = this->shared_from_this(), then](beast::error_code error, std::size_t) {
                        self->out_.writing = false;
                        if (error == http::error::need_buffer) error = {};
                        if (error) return self->Abort();
                        then(self);
                      });
  }

  void Abort() {
    if (reply_) reply_->Abandon();
    reply_.reset();
    holder_.reset();
    server_.Log(endpoint_, View(request_.method_string()), View(request_.target()), 500, out_.sent, started_);
    beast::error_code ignored;
    Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    Lowest().close();
  }

  void Send(Response response) { Send(std::move(response), View(request_.method_string()), View(request_.target())); }

  void Send(Response response, std::string_view method, std::string_view target) {
    Busy();
    server_.Log(endpoint_, method, target, response.result_int(), response.body().size(), started_);
    response_ = std::make_shared<Response>(std::move(response));
    Lowest().expires_after(server_.options.writeTimeout);
    http::async_write(stream_, *response_,
                      [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                        const bool again = !error && self->response_->keep_alive();
                        self->response_.reset();
                        if (error) return self->Lowest().close();
                        self->AfterWatch([self, again] {
                          if (!again) return self->Close();
                          self->NextRequest();
                        });
                      });
  }

  void NextRequest() {
    requestStart_ = SteadyClock::now();
    Waiting(requestStart_);
    WaitRequestLine();
  }

  void Close() {
    Lowest().expires_after(std::chrono::seconds(2));
    if constexpr (kTls) {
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
    Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
    Discard();
  }

  void Discard() {
    Lowest().async_read_some(asio::buffer(discard_),
                             [self = this->shared_from_this()](beast::error_code error, std::size_t) {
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
  // A streamed reply: the job's output and the chunked serializer that writes it.
  struct Streamed {
    unsigned version = 11;
    bool keepAlive = false;
    AudioFormat format = AudioFormat::Mp3;
    std::optional<http::response<http::buffer_body>> response;
    std::optional<http::response_serializer<http::buffer_body>> serializer;
    std::string chunk;  // being written, or waiting for the write before it
    bool writing = false;
    bool ended = false;
    SynthesisOutcomeKind outcome = SynthesisOutcomeKind::Failed;
    std::size_t sent = 0;
    void Reset() {
      serializer.reset();
      response.reset();
      chunk.clear();
      writing = ended = false;
      outcome = SynthesisOutcomeKind::Failed;
      sent = 0;
    }
  };
  std::shared_ptr<ReplyStream> reply_;
  std::shared_ptr<Connection> holder_;  // keeps the connection while its job runs
  Streamed out_;
  bool watching_ = false;
  std::function<void()> afterWatch_;
  SteadyClock::time_point requestStart_;
  SteadyClock::time_point deadline_;
  SteadyClock::time_point started_ = SteadyClock::now();
  bool refused_ = false;
};

}  // namespace lirato::service

/*
 * Builds the server's JSON replies. JsonResponse sets the server name, the JSON content type,
 * keep-alive and the length. SpeechError and ExchangeError use it to give each endpoint its own
 * error form, and UnreadableRequest turns a Beast read error into a status for ExchangeError.
 * RequestCodings joins every Transfer-Encoding header line into one list for CheckTransferCodings.
 */
#include "service/http/http_replies.h"

#include <boost/range/iterator_range.hpp>

#include "service/protocol/json_text.h"

namespace lirato::service {

Response JsonResponse(unsigned status, std::string body, unsigned version, bool keepAlive) {
  Response response{static_cast<http::status>(status), version};
  response.set(http::field::server, kServerName);
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.body() = std::move(body);
  response.keep_alive(keepAlive);
  // prepare_payload takes Content-Length from the body, so it must come after the body is moved
  // in.
  response.prepare_payload();
  return response;
}

Response SpeechError(const ServiceError& error, unsigned version, bool keepAlive) {
  return JsonResponse(static_cast<unsigned>(error.httpStatus), SpeechErrorBody(error.errNo, error.message),
                      version, keepAlive);
}

Response ExchangeError(Endpoint endpoint, int status, std::string_view message, std::string_view description) {
  if (endpoint == Endpoint::Token) {
    // The token endpoint gets the OAuth form with "invalid_request" and the description. The reply
    // is HTTP/1.1 (11) and not keep-alive, since the exchange itself failed.
    return JsonResponse(static_cast<unsigned>(status), OAuthErrorBody("invalid_request", description), 11, false);
  }
  return SpeechError(RequestError(status, message), 11, false);
}

Response UnreadableRequest(Endpoint endpoint, const beast::error_code& error) {
  // Checked in order: body_limit gives 413, header_limit gives 431, and any other error gives 400.
  if (error == http::error::body_limit) return ExchangeError(endpoint, 413, "请求过大", error.message());
  if (error == http::error::header_limit) return ExchangeError(endpoint, 431, "请求头过大", error.message());
  return ExchangeError(endpoint, 400, "请求格式错误", error.message());
}

TransferCodings RequestCodings(const http::request_parser<http::string_body>::value_type& request) {
  std::string joined;
  bool present = false;
  for (const auto& field : boost::make_iterator_range(request.equal_range(http::field::transfer_encoding))) {
    // Lines are joined with commas, so "chunked" and "gzip" on two lines become "chunked,gzip".
    // present lets the check tell a missing header from an empty one.
    if (present) joined += ',';
    joined += View(field.value());
    present = true;
  }
  return CheckTransferCodings(joined, present);
}

}  // namespace lirato::service

// The server's JSON replies: errors in each endpoint's form, and the request's transfer
// codings read from its header lines.
//
//   Send(ExchangeError(Endpoint::Speech, 400, "请求格式错误", "bad request"));
#pragma once

#include <boost/beast/http.hpp>

#include <string>
#include <string_view>

#include "service/http/server_state.h"
#include "service/protocol/service_error.h"
#include "service/protocol/transfer_coding.h"

namespace lirato::service {

namespace http = beast::http;
using Response = http::response<http::string_body>;

// A JSON reply with the server's name, the body's length and the connection's keep-alive.
[[nodiscard]] Response JsonResponse(unsigned status, std::string body, unsigned version, bool keepAlive);

// A speech request's error in the speech endpoint's JSON form.
[[nodiscard]] Response SpeechError(const ServiceError& error, unsigned version, bool keepAlive);

// The JSON error of the HTTP exchange itself, in each endpoint's form; the connection closes after it.
[[nodiscard]] Response ExchangeError(Endpoint endpoint, int status, std::string_view message,
                                     std::string_view description);

// The JSON error for a request that could not be read whole: 413, 431, else 400.
[[nodiscard]] Response UnreadableRequest(Endpoint endpoint, const beast::error_code& error);

// Every Transfer-Encoding line of the request, as one list.
[[nodiscard]] TransferCodings RequestCodings(const http::request_parser<http::string_body>::value_type& request);

}  // namespace lirato::service

// The token endpoint's logic: the OAuth 2.0 client-credentials grant (RFC 6749 sections
// 4.4, 5.1 and 5.2) for the query of a GET, as the client sends it, or a form POST.
//
//   TokenReply reply = GrantToken({.method = "GET", .target = "/oauth/2.0/token?grant_type=..."},
//                                 clients, signer, TokenSigner::Clock::now());
#pragma once

#include <string>
#include <string_view>

#include "service/protocol/client_list.h"
#include "service/protocol/token_signer.h"

namespace lirato::service {

inline constexpr std::string_view kTokenPath = "/oauth/2.0/token";

struct TokenRequest {
  std::string_view method = {};       // "GET" or "POST"
  std::string_view target = {};       // path and query
  std::string_view contentType = {};  // of a POST body
  std::string_view body = {};
};

struct TokenReply {
  int httpStatus = 200;
  std::string body;  // JSON
};

// 200 with {"access_token":..,"token_type":"bearer","expires_in":..}, "access_token"
// first; otherwise an RFC 6749 error object: 404 for another path, 405 for another
// method, 400 invalid_request (malformed, missing or repeated parameter),
// 401 invalid_client (a client id not in clients, or not with its own secret),
// 400 unsupported_grant_type, 500 server_error when no token could be made.
[[nodiscard]] TokenReply GrantToken(const TokenRequest& request, const ClientList& clients,
                                    const TokenSigner& signer, TokenSigner::Clock::time_point now);

}  // namespace lirato::service

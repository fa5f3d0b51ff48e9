// Why no access token came back, read from what the token endpoint's exchange left, and the
// short GBK words that name it.
//
//   ClassifyTokenReply({.answered = true, .status = 401}) == TokenFailure::CredentialsRefused
//   DescribeTokenFailure(TokenFailure::Unreachable) == Gbk("服务不可达")
#pragma once

#include <string_view>

#include "speech/message_language.h"
#include "text/text.h"

namespace lirato {

enum class TokenFailure {
  None,                // a token was read
  Unreachable,         // no answer: no connection, a refused or broken exchange
  CertificateRefused,  // the endpoint's certificate is not trusted (another CA, wrong host, expired)
  CredentialsRefused,  // 401 or 403, or an OAuth 2.0 "invalid_client"/"unauthorized_client" error
  NoTokenInReply,      // an answer without a token in it
};

struct TokenExchange {
  bool answered = false;            // a response's header block arrived
  bool certificateRefused = false;  // the transport did not trust the endpoint's certificate
  int status = 0;                   // the response's status code; 0 when not answered
  std::string_view body{};          // the response's body
  bool tokenRead = false;           // a token was cut out of the body
};

// The failure an exchange shows; None when a token was read, whatever else it shows.
[[nodiscard]] TokenFailure ClassifyTokenReply(const TokenExchange& exchange);

// "服务不可达", "证书不受信任", "凭据被拒绝" or "服务未返回令牌" (in English: "service
// unreachable", "certificate not trusted", ...); empty for None.
[[nodiscard]] Text DescribeTokenFailure(TokenFailure failure, Language language = Language::Chinese);

}  // namespace lirato

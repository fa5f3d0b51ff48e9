/*
 * Classifies a token exchange by checks in a fixed order, so the first match wins: a read token,
 * then no answer, then a 401 or 403 status, then OAuth client errors in the body.
 * DescribeTokenFailure turns the result into short words in the chosen language.
 */
#include "speech/token_failure.h"


namespace lirato {

TokenFailure ClassifyTokenReply(const TokenExchange& exchange) {
  if (exchange.tokenRead) return TokenFailure::None;
  if (!exchange.answered) {
    return exchange.certificateRefused ? TokenFailure::CertificateRefused : TokenFailure::Unreachable;
  }
  // For example, a 400 whose body holds "invalid_client" gives CredentialsRefused, while a 500
  // without either code gives NoTokenInReply.
  if (exchange.status == 401 || exchange.status == 403) return TokenFailure::CredentialsRefused;
  // RFC 6749, section 5.2: a refused client may also be answered 400 with these codes.
  const bool clientRefused = exchange.body.find("\"invalid_client\"") != std::string_view::npos ||
                             exchange.body.find("\"unauthorized_client\"") != std::string_view::npos;
  return clientRefused ? TokenFailure::CredentialsRefused : TokenFailure::NoTokenInReply;
}

Text DescribeTokenFailure(TokenFailure failure, Language language) {
  switch (failure) {
    case TokenFailure::None:
      return {};
    case TokenFailure::Unreachable:
      return Phrase(language, "服务不可达", "service unreachable");
    case TokenFailure::CertificateRefused:
      return Phrase(language, "证书不受信任", "certificate not trusted");
    case TokenFailure::CredentialsRefused:
      return Phrase(language, "凭据被拒绝", "credentials refused");
    case TokenFailure::NoTokenInReply:
      return Phrase(language, "服务未返回令牌", "no token in the reply");
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

}  // namespace lirato

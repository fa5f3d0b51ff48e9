#include "speech/token_failure.h"

#include "text/code_page.h"

namespace lirato {

TokenFailure ClassifyTokenReply(const TokenExchange& exchange) {
  if (exchange.tokenRead) return TokenFailure::None;
  if (!exchange.answered) {
    return exchange.certificateRefused ? TokenFailure::CertificateRefused : TokenFailure::Unreachable;
  }
  if (exchange.status == 401 || exchange.status == 403) return TokenFailure::CredentialsRefused;
  // RFC 6749, section 5.2: a refused client may also be answered 400 with these codes.
  const bool clientRefused = exchange.body.find("\"invalid_client\"") != std::string_view::npos ||
                             exchange.body.find("\"unauthorized_client\"") != std::string_view::npos;
  return clientRefused ? TokenFailure::CredentialsRefused : TokenFailure::NoTokenInReply;
}

Text DescribeTokenFailure(TokenFailure failure) {
  switch (failure) {
    case TokenFailure::None:
      return {};
    case TokenFailure::Unreachable:
      return Gbk("服务不可达");
    case TokenFailure::CertificateRefused:
      return Gbk("证书不受信任");
    case TokenFailure::CredentialsRefused:
      return Gbk("凭据被拒绝");
    case TokenFailure::NoTokenInReply:
      return Gbk("服务未返回令牌");
  }
  return {};
}

}  // namespace lirato

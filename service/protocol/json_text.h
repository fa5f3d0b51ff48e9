// JSON bodies of the service's replies: string escaping and the two error objects
// (the speech endpoint's err_no/err_msg, the token endpoint's OAuth error).
//
//   std::string body = SpeechErrorBody(501, "参数错误");  // {"err_no":501,"err_msg":"参数错误"}
#pragma once

#include <string>
#include <string_view>

namespace lirato::service {

// text as a JSON string literal with its quotes; control bytes become \uXXXX, bytes of
// 0x80 and above pass through (the input is UTF-8).
[[nodiscard]] std::string JsonString(std::string_view text);

// {"err_no":errNo,"err_msg":message}
[[nodiscard]] std::string SpeechErrorBody(int errNo, std::string_view message);

// {"error":code,"error_description":description} (RFC 6749 section 5.2).
[[nodiscard]] std::string OAuthErrorBody(std::string_view code, std::string_view description);

}  // namespace lirato::service

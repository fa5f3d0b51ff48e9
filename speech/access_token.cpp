/*
 * Fetches an access token with one HTTPS request carrying the client-credentials grant in its
 * query string, then sorts a missing token into a TokenFailure from what the transfer recorded.
 * FetchAccessToken is the same call with the cause dropped.
 */
#include "speech/access_token.h"

#include "net/http_request_winhttp.h"
#include "net/response_headers.h"
#include "text/search.h"
#include "text/slice.h"

namespace lirato {
namespace {

// The three digits after "HTTP/1.1 "; 0 when there are none.
[[nodiscard]] int StatusCode(const Text& headerBlock) {
  // Reads the first three characters that StatusTextOf gives; "200 OK" gives 200, and any
  // non-digit among them gives 0.
  const Text status = StatusTextOf(headerBlock);
  if (status.length() < 3) return 0;
  int code = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const char digit = status.view()[i];
    if (digit < '0' || digit > '9') return 0;
    code = code * 10 + (digit - '0');
  }
  return code;
}

}  // namespace

Text FetchAccessToken(const std::optional<Text>& clientId, const std::optional<Text>& clientSecret,
                      const std::optional<Text>& tokenHost, const std::function<bool()>& abandon) {
  return FetchAccessTokenWithCause(clientId, clientSecret, tokenHost, abandon).token;
}

AccessToken FetchAccessTokenWithCause(const std::optional<Text>& clientId, const std::optional<Text>& clientSecret,
                                      const std::optional<Text>& tokenHost, const std::function<bool()>& abandon) {
  // One given credential is never paired with a built-in one.
  const bool bothGiven = clientId.has_value() && clientSecret.has_value();
  const Text id = bothGiven ? *clientId : Text(kBuiltInClientId);
  const Text secret = bothGiven ? *clientSecret : Text(kBuiltInClientSecret);
  const Text host = tokenHost.value_or(DefaultTokenHost());

  // grant_type, client_id and client_secret all go in the query string; id and secret are inserted
  // as they are.
  const Text url = TextConcat({"https://", host, "/oauth/2.0/token?", "grant_type=client_credentials&client_id=", id,
                               "&client_secret=", secret});
  WinHttpCall call;
  // abandon passes straight to the transfer, which polls it.
  call.abandon = abandon;
  const Text page = HttpRequestWinHttp(url, call);
  AccessToken result;
  // Cuts from after the marker up to the next quote, so a reply holding
  // "access_token":"abc","expires_in" gives abc.
  result.token = TextBetween(page, "access_token\":\"", "\"");
  // answered is judged by whether any headers came back, and tokenRead by a non-empty token;
  // ClassifyTokenReply decides the cause from these.
  result.failure = ClassifyTokenReply({.answered = !call.returnedHeaders.empty(),
                                       .certificateRefused = call.certificateRefused,
                                       .status = StatusCode(call.returnedHeaders),
                                       .body = call.responseBytes.view(),
                                       .tokenRead = !result.token.empty()});
  return result;
}

}  // namespace lirato

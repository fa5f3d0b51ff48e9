#include "speech/access_token.h"

#include "net/http_request_winhttp.h"
#include "text/search.h"
#include "text/slice.h"

namespace lirato {

Text FetchAccessToken(const std::optional<Text>& clientId, const std::optional<Text>& clientSecret,
                      const std::optional<Text>& tokenHost, const std::function<bool()>& abandon) {
  // One given credential is never paired with a built-in one.
  const bool bothGiven = clientId.has_value() && clientSecret.has_value();
  const Text id = bothGiven ? *clientId : Text(kBuiltInClientId);
  const Text secret = bothGiven ? *clientSecret : Text(kBuiltInClientSecret);
  const Text host = tokenHost.value_or(DefaultTokenHost());

  const Text url = TextConcat({"https://", host, "/oauth/2.0/token?", "grant_type=client_credentials&client_id=", id,
                               "&client_secret=", secret});
  WinHttpCall call;
  call.abandon = abandon;
  const Text page = HttpRequestWinHttp(url, call);
  return TextBetween(page, "access_token\":\"", "\"");
}

}  // namespace lirato

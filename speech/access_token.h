// FetchAccessToken: the OAuth 2.0 client-credentials grant against the token endpoint.
// The token is cut out of the reply as the string value of "access_token"; nothing else
// in the reply is read, and nothing is cached between calls.
//
//   Text token = FetchAccessToken();   // built-in credentials, compiled-in host; empty when none
#pragma once

#include <functional>
#include <optional>

#include "speech/token_failure.h"
#include "text/text.h"

namespace lirato {

inline constexpr char kBuiltInClientId[] = "Tq8LmVr3KzB6nYp1HxWc5JfE";
inline constexpr char kBuiltInClientSecret[] = "Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";

// Host, or host:port, of the token endpoint (https) compiled into this build.
[[nodiscard]] Text DefaultTokenHost();

// The token, or empty when none could be read (transport failure, no "access_token" member,
// no closing quote). Both credentials given, even empty, are sent as given, unencoded;
// when either is omitted both built-in ones are used. tokenHost omitted: DefaultTokenHost().
// abandon, when set, is polled during the transfer; true ends it with an empty token.
[[nodiscard]] Text FetchAccessToken(const std::optional<Text>& clientId = std::nullopt,
                                    const std::optional<Text>& clientSecret = std::nullopt,
                                    const std::optional<Text>& tokenHost = std::nullopt,
                                    const std::function<bool()>& abandon = {});

struct AccessToken {
  Text token;                                 // empty when none could be read
  TokenFailure failure = TokenFailure::None;  // why not; None exactly when token is not empty
};

// FetchAccessToken, with the cause when no token came back.
[[nodiscard]] AccessToken FetchAccessTokenWithCause(const std::optional<Text>& clientId = std::nullopt,
                                                    const std::optional<Text>& clientSecret = std::nullopt,
                                                    const std::optional<Text>& tokenHost = std::nullopt,
                                                    const std::function<bool()>& abandon = {});

}  // namespace lirato

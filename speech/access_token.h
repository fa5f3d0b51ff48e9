// FetchAccessToken: the OAuth 2.0 client-credentials grant against the token endpoint.
//
//   Text token = FetchAccessToken();   // empty when none could be read
#pragma once

#include <optional>

#include "text/text.h"

namespace lirato {

inline constexpr char kBuiltInClientId[] = "Tq8LmVr3KzB6nYp1HxWc5JfE";
inline constexpr char kBuiltInClientSecret[] = "Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";

// Host, or host:port, of the token endpoint (https) compiled into this build.
[[nodiscard]] Text DefaultTokenHost();

// The token, or empty. Both credentials given (even empty) are used as given; otherwise
// both built-in ones are. tokenHost defaults to the compiled-in host.
[[nodiscard]] Text FetchAccessToken(const std::optional<Text>& clientId = std::nullopt,
                                    const std::optional<Text>& clientSecret = std::nullopt,
                                    const std::optional<Text>& tokenHost = std::nullopt);

}  // namespace lirato

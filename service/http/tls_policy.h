// The token endpoint's TLS: TLS 1.2 and 1.3 only, AEAD suites only (AES-GCM and
// ChaCha20-Poly1305, with ECDHE in TLS 1.2), chosen in the server's order; no
// renegotiation, no compression.
//
//   if (!ApplyTlsPolicy(context.native_handle(), &error)) fail(error);
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace lirato::service {

// Sets the policy on a server context; false with *error set when OpenSSL refuses a part.
[[nodiscard]] bool ApplyTlsPolicy(SSL_CTX* context, std::string* error);

}  // namespace lirato::service

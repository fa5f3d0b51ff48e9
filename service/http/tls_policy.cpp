#include "service/http/tls_policy.h"

namespace lirato::service {
namespace {

// Strongest first. CBC suites are left out (padding oracles such as LUCKY13), and so is
// plain RSA key exchange, which has no forward secrecy. The ECDSA suites serve the
// built-in certificate; the RSA ones a certificate given with --cert.
constexpr char kTls12Suites[] =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256";
constexpr char kTls13Suites[] = "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256";

}  // namespace

bool ApplyTlsPolicy(SSL_CTX* context, std::string* error) {
  if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION) != 1) {
    *error = "cannot limit TLS to versions 1.2 and 1.3";
    return false;
  }
  SSL_CTX_set_options(context, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  if (SSL_CTX_set_cipher_list(context, kTls12Suites) != 1 || SSL_CTX_set_ciphersuites(context, kTls13Suites) != 1) {
    *error = "cannot set the TLS cipher suites";
    return false;
  }
  return true;
}

}  // namespace lirato::service

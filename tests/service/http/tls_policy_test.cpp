// The token endpoint's TLS as a scanner sees it: each suite the client library knows is
// offered alone, and only the AEAD ones the service lists are negotiated (no CBC suite:
// LUCKY13 and its kin), in the server's order, with TLS 1.2 and 1.3 only.
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "tests/service/service_process.h"
#include "tests/support/loopback_port.h"

namespace lirato::testing {
namespace {

struct Offer {
  int version;              // TLS1_2_VERSION, ...
  std::string ciphers;      // TLS 1.2 and older, in the client's order
  std::string suites = {};  // TLS 1.3, in the client's order; empty: OpenSSL's default
};

using Context = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

// The suite the server chose for a handshake that offers only `offer`, or empty when the
// handshake failed. Security level 0, so that the client offers even what it would
// never use: what is refused is refused by the server.
std::string Negotiate(int port, const Offer& offer) {
  Context context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!context) return {};
  SSL_CTX_set_security_level(context.get(), 0);
  if (SSL_CTX_set_min_proto_version(context.get(), offer.version) != 1 ||
      SSL_CTX_set_max_proto_version(context.get(), offer.version) != 1 ||
      SSL_CTX_set_cipher_list(context.get(), offer.ciphers.c_str()) != 1 ||
      (!offer.suites.empty() && SSL_CTX_set_ciphersuites(context.get(), offer.suites.c_str()) != 1)) {
    return {};
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  const timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const sockaddr_in address = LoopbackAddress(port);
  std::string chosen;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    SSL* ssl = SSL_new(context.get());
    if (ssl != nullptr && SSL_set_fd(ssl, fd) == 1 && SSL_connect(ssl) == 1) {
      chosen = SSL_CIPHER_get_name(SSL_get_current_cipher(ssl));
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }
  ::close(fd);
  return chosen;
}

class TlsPolicy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new ServiceProcess({"--workers=1"}); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(service_->Started()); }
  static int Port() { return service_->TokenPort(); }

  static ServiceProcess* service_;
};
ServiceProcess* TlsPolicy::service_ = nullptr;

TEST_F(TlsPolicy, OfTheTls12SuitesOfferedOneByOneOnlyTheAeadOnesAreNegotiated) {
  Context all(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  ASSERT_TRUE(all);
  SSL_CTX_set_security_level(all.get(), 0);
  ASSERT_EQ(SSL_CTX_set_cipher_list(all.get(), "ALL:COMPLEMENTOFALL"), 1);
  const STACK_OF(SSL_CIPHER)* known = SSL_CTX_get_ciphers(all.get());
  std::set<std::string> accepted;
  int probed = 0;
  int cbc = 0;
  for (int i = 0; i < sk_SSL_CIPHER_num(known); ++i) {
    const SSL_CIPHER* cipher = sk_SSL_CIPHER_value(known, i);
    if (std::string(SSL_CIPHER_get_version(cipher)) == "TLSv1.3") continue;
    const std::string name = SSL_CIPHER_get_name(cipher);
    ++probed;
    if (!SSL_CIPHER_is_aead(cipher)) ++cbc;
    if (!Negotiate(Port(), {.version = TLS1_2_VERSION, .ciphers = name}).empty()) accepted.insert(name);
  }
  std::printf("TLS 1.2 suites offered one by one: %d (%d not AEAD); negotiated: %zu\n", probed, cbc, accepted.size());
  EXPECT_GT(cbc, 20);  // the probe offered the CBC suites a scanner would
  // The built-in certificate's key is ECDSA; the RSA suites of the list need an RSA certificate.
  EXPECT_EQ(accepted, (std::set<std::string>{"ECDHE-ECDSA-AES256-GCM-SHA384", "ECDHE-ECDSA-CHACHA20-POLY1305",
                                             "ECDHE-ECDSA-AES128-GCM-SHA256"}));
}

TEST_F(TlsPolicy, VersionsSuitesAndTheServersOrder) {
  struct Case {
    std::string name;
    Offer offer;
    std::string chosen;  // empty: refused
  };
  const Case cases[] = {
      {"1.3 AES-256-GCM", {TLS1_3_VERSION, "ALL", "TLS_AES_256_GCM_SHA384"}, "TLS_AES_256_GCM_SHA384"},
      {"1.3 ChaCha20", {TLS1_3_VERSION, "ALL", "TLS_CHACHA20_POLY1305_SHA256"}, "TLS_CHACHA20_POLY1305_SHA256"},
      {"1.3 AES-128-GCM", {TLS1_3_VERSION, "ALL", "TLS_AES_128_GCM_SHA256"}, "TLS_AES_128_GCM_SHA256"},
      {"1.3 AES-128-CCM", {TLS1_3_VERSION, "ALL", "TLS_AES_128_CCM_SHA256"}, ""},
      {"1.3 server's order",
       {TLS1_3_VERSION, "ALL", "TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_256_GCM_SHA384"},
       "TLS_AES_256_GCM_SHA384"},
      {"1.2 server's order",
       {TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-ECDSA-AES256-GCM-SHA384"},
       "ECDHE-ECDSA-AES256-GCM-SHA384"},
      {"1.2 CBC first, then AEAD", {TLS1_2_VERSION, "ECDHE-ECDSA-AES256-SHA:ECDHE-ECDSA-AES128-GCM-SHA256"},
       "ECDHE-ECDSA-AES128-GCM-SHA256"},
      {"1.1", {TLS1_1_VERSION, "ALL:COMPLEMENTOFALL"}, ""},
      {"1.0", {TLS1_VERSION, "ALL:COMPLEMENTOFALL"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Negotiate(Port(), c.offer), c.chosen);
  }
}

}  // namespace
}  // namespace lirato::testing

// Makes the test CA, the server certificate it signs and an unrelated second CA.
// Several test programs may start at once (ctest -j): each builds the set in a directory
// of its own and renames it into place; whoever loses the race uses the winner's set.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "tests/support/recording_server.h"

#ifndef LIRATO_TEST_CERT_DIR
#error "LIRATO_TEST_CERT_DIR must name the directory for the test certificates"
#endif

namespace lirato::testing {
namespace {

namespace fs = std::filesystem;

// These deleters let unique_ptr free each OpenSSL object and close each file when Require throws
// part way through, as well as on success.
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
struct BnDeleter {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// notBefore is set one day back and notAfter 3650 days ahead of the time of generation.
constexpr long kDaySeconds = 24L * 60 * 60;

// Every OpenSSL step is checked here. The first failure throws runtime_error with a "test
// certificates: " prefix, so generation never goes on with a half-built certificate.
void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

// A fresh P-256 EC key is made for each certificate; a null result throws.
PkeyPtr NewKey() {
  PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Require(key != nullptr, "key generation failed");
  return key;
}

// The extension is built from OpenSSL config text using context, which names the issuer and
// subject. It is freed before the result of X509_add_ext is checked, so it is released whether or
// not adding succeeded.
void AddExtension(X509* certificate, X509V3_CTX* context, int nid, const char* value) {
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
  Require(extension != nullptr, "bad extension");
  int added = X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
  Require(added == 1, "cannot add extension");
}

// A certificate for key with the given common name, signed by issuer (self-signed when
// issuer is null). subjectAltName is used for server certificates only.
X509Ptr MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                        const char* subjectAltName) {
  // X509_set_version(x, 2) selects X.509 version 3, the version that carries extensions.
  X509Ptr certificate(X509_new());
  Require(certificate != nullptr, "X509_new failed");
  X509* x = certificate.get();
  Require(X509_set_version(x, 2) == 1, "cannot set version");

  std::unique_ptr<BIGNUM, BnDeleter> serial(BN_new());
  // 63 random bits keep the serial positive and below 2^63, and each run gets a different serial.
  Require(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "no serial");
  Require(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x)) != nullptr, "cannot set serial");

  Require(X509_gmtime_adj(X509_getm_notBefore(x), -kDaySeconds) != nullptr, "cannot set notBefore");
  Require(X509_gmtime_adj(X509_getm_notAfter(x), 3650 * kDaySeconds) != nullptr, "cannot set notAfter");
  Require(X509_set_pubkey(x, key) == 1, "cannot set key");

  X509_NAME* name = X509_get_subject_name(x);
  Require(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("Lirato tests"), -1, -1, 0) == 1,
          "cannot set O");
  Require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                                     -1, -1, 0) == 1,
          "cannot set CN");
  // A self-signed certificate names itself as issuer; a signed one copies the issuer's subject.
  Require(X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name) == 1, "cannot set issuer");

  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // With a null issuer the certificate is its own issuer. The authority key identifier below reads
  // the key id from whichever certificate is named here.
  X509V3_set_ctx(&context, issuer ? issuer : x, x, nullptr, nullptr, 0);
  // A null subjectAltName selects the CA profile; any other value selects the server profile.
  if (subjectAltName == nullptr) {
    AddExtension(x, &context, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(x, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(x, &context, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(x, &context, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(x, &context, NID_ext_key_usage, "serverAuth");
    AddExtension(x, &context, NID_subject_alt_name, subjectAltName);
  }
  // The subject key identifier is added before "keyid:always", so a self-signed certificate
  // already has the key id that it then cites as its own authority.
  AddExtension(x, &context, NID_subject_key_identifier, "hash");
  AddExtension(x, &context, NID_authority_key_identifier, "keyid:always");

  // The certificate is signed with the issuer's key, or with its own key when issuerKey is null.
  Require(X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing failed");
  return certificate;
}

void WriteCertificate(const fs::path& path, X509* certificate) {
  // The PEM is written with no cipher, so the key file is unencrypted. FilePtr closes the file
  // when the function returns or throws.
  FilePtr file(std::fopen(path.c_str(), "w"));
  Require(file && PEM_write_X509(file.get(), certificate) == 1, "cannot write certificate");
}

void WriteKey(const fs::path& path, EVP_PKEY* key) {
  FilePtr file(std::fopen(path.c_str(), "w"));
  Require(file && PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "cannot write key");
}

// These are the four paths handed to tests. ca-key.pem is written but is not one of them.
TestCertificates FilesIn(const fs::path& directory) {
  return TestCertificates{
      .caFile = (directory / "ca.pem").string(),
      .serverCertFile = (directory / "server.pem").string(),
      .serverKeyFile = (directory / "server-key.pem").string(),
      .otherCaFile = (directory / "other-ca.pem").string(),
  };
}

// The error_code overloads make a missing or unreadable file count as incomplete instead of
// throwing. Empty files also count as incomplete, which catches a set another process is still
// writing.
bool Complete(const TestCertificates& files) {
  for (const auto& file : {files.caFile, files.serverCertFile, files.serverKeyFile, files.otherCaFile}) {
    std::error_code error;
    if (!fs::is_regular_file(file, error) || fs::file_size(file, error) == 0) return false;
  }
  return true;
}

// The CA must exist before the server certificate, which it signs. The second CA is self-signed
// and shares no key with the first, so it can stand for a CA the server does not chain to.
void Generate(const fs::path& directory) {
  PkeyPtr caKey = NewKey();
  X509Ptr ca = MakeCertificate(caKey.get(), "Lirato Test CA", nullptr, nullptr, nullptr);
  PkeyPtr serverKey = NewKey();
  X509Ptr server = MakeCertificate(serverKey.get(), "localhost", ca.get(), caKey.get(),
                                   "IP:127.0.0.1,DNS:localhost");
  PkeyPtr otherKey = NewKey();
  X509Ptr other = MakeCertificate(otherKey.get(), "Lirato Other Test CA", nullptr, nullptr, nullptr);

  WriteCertificate(directory / "ca.pem", ca.get());
  WriteKey(directory / "ca-key.pem", caKey.get());
  WriteCertificate(directory / "server.pem", server.get());
  WriteKey(directory / "server-key.pem", serverKey.get());
  WriteCertificate(directory / "other-ca.pem", other.get());
}

TestCertificates MakeTestCertificates() {
  const fs::path directory(LIRATO_TEST_CERT_DIR);
  TestCertificates shared = FilesIn(directory);
  // When a complete set is already in place, nothing is generated.
  if (Complete(shared)) return shared;

  fs::create_directories(directory.parent_path());
  std::random_device entropy;
  fs::path staging = directory;
  // The process id plus a random number keeps staging names apart across concurrent test programs.
  // The staging directory sits beside the target so the rename stays within one directory tree.
  staging += ".tmp." + std::to_string(getpid()) + "." + std::to_string(entropy());
  fs::create_directories(staging);
  Generate(staging);

  std::error_code error;
  // Renaming onto a directory that already exists and is not empty fails, so only one process can
  // install its set this way.
  fs::rename(staging, directory, error);
  if (!error) return shared;
  // Another process got there first, or a broken set is in the way: keep our own.
  if (Complete(shared)) {
    fs::remove_all(staging, error);
    return shared;
  }
  return FilesIn(staging);
}

}  // namespace

// The set is built once per process on first use, and the language makes that initialization
// thread-safe. If MakeTestCertificates throws, the static is not initialized and the next call
// tries again.
const TestCertificates& GetTestCertificates() {
  static const TestCertificates certificates = MakeTestCertificates();
  return certificates;
}

}  // namespace lirato::testing

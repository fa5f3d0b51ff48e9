/*
 * Issues and checks 32-byte tokens that carry their own expiry. Issue writes an 8-byte big-endian
 * expiry and 8 random bytes, appends Mac's truncated HMAC of those 16 bytes, and hex-encodes all
 * 32. IsValid reverses each step and rejects on length, then hex, then MAC, then expiry. The key
 * and lifetime are set at construction and only read afterwards; NewKey and LoadKey give keys of
 * kMinKeyBytes or more for the constructor.
 */
#include "service/protocol/token_signer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>

#include "service/protocol/private_file.h"

namespace lirato::service {
namespace {

constexpr std::size_t kSignedBytes = 16;  // expiry and nonce
constexpr std::size_t kMacBytes = 16;     // HMAC-SHA256 cut to 128 bits (RFC 2104 section 5)
constexpr std::size_t kTokenBytes = kSignedBytes + kMacBytes;

// Each byte becomes two lower-case digits, high nibble first: 0xAB gives "ab".
std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
  return out;
}

// Upper-case digits give -1, so Unhex accepts only the lower-case form that Hex writes.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unhex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<char>(high << 4 | low);
  }
  return out;
}

}  // namespace

TokenSigner::TokenSigner(std::string key, std::chrono::seconds lifetime)
    : key_(std::move(key)), lifetime_(lifetime) {}

std::optional<std::string> TokenSigner::NewKey() {
  std::string key(kMinKeyBytes, '\0');
  // RAND_bytes returns 1 on success; any other result means no key is returned.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1) return std::nullopt;
  return key;
}

std::optional<std::string> TokenSigner::LoadKey(const std::string& path, std::string* error) {
  auto key = ReadPrivateFile(path, "token key", kMaxKeyBytes, error);
  if (!key) return std::nullopt;
  // ReadPrivateFile already caps the size at kMaxKeyBytes, so only the lower bound is checked
  // here.
  if (key->size() < kMinKeyBytes) {
    *error = "the token key " + path + " holds " + std::to_string(key->size()) + " bytes; it needs " +
             std::to_string(kMinKeyBytes) + " or more";
    return std::nullopt;
  }
  return key;
}

std::string TokenSigner::Mac(std::string_view signedBytes) const {
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
       reinterpret_cast<const unsigned char*>(signedBytes.data()), signedBytes.size(), mac.data(), &length);
  // Only the first kMacBytes of the 32-byte SHA-256 output are kept.
  return {reinterpret_cast<const char*>(mac.data()), kMacBytes};
}

std::optional<TokenSigner::Issued> TokenSigner::Issue(Clock::time_point now) const {
  // Expiry in Unix seconds: now at 1000 s with a 3600 s lifetime gives 4600.
  const auto expiry = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch() + lifetime_).count();
  std::string signedBytes(kSignedBytes, '\0');
  for (int i = 0; i < 8; ++i) {
    // Byte i holds bits 63-8i down to 56-8i, so byte 0 is the most significant; 4600 (0x11F8) ends
    // in the bytes 0x11 0xF8.
    signedBytes[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint64_t>(expiry) >> (56 - 8 * i));
  }
  if (RAND_bytes(reinterpret_cast<unsigned char*>(signedBytes.data()) + 8, 8) != 1) return std::nullopt;
  return Issued{Hex(signedBytes + Mac(signedBytes)), lifetime_};
}

bool TokenSigner::IsValid(std::string_view token, Clock::time_point now) const {
  // Checking for exactly 64 digits first means Unhex yields exactly kTokenBytes bytes, so the
  // fixed offsets below stay in range.
  if (token.size() != 2 * kTokenBytes) return false;
  const auto bytes = Unhex(token);
  if (!bytes) return false;
  const std::string_view signedBytes = std::string_view(*bytes).substr(0, kSignedBytes);
  const std::string expected = Mac(signedBytes);
  // The MAC is checked before the expiry is read, so the expiry bytes are used only once they are
  // known to come from Issue under this key.
  if (CRYPTO_memcmp(expected.data(), bytes->data() + kSignedBytes, kMacBytes) != 0) return false;
  std::uint64_t expiry = 0;
  for (int i = 0; i < 8; ++i) expiry = expiry << 8 | static_cast<unsigned char>((*bytes)[static_cast<std::size_t>(i)]);
  const auto nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A token is valid while now is strictly before its expiry. With expiry 4600 it passes at 4599 s
  // and fails at 4600 s; a clock before 1970 always fails.
  return nowSeconds >= 0 && static_cast<std::uint64_t>(nowSeconds) < expiry;
}

}  // namespace lirato::service

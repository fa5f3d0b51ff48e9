// Access tokens that carry their own expiry, so that nothing is stored and any instance
// that holds the same key accepts them: 8 bytes of expiry (Unix seconds, big-endian),
// 8 random bytes, then the first 16 bytes of HMAC-SHA256 over those 16 under the key,
// written as 64 lower-case hex digits. Safe to use from several threads.
//
//   TokenSigner signer(*TokenSigner::NewKey(), std::chrono::days(30));
//   auto issued = signer.Issue(TokenSigner::Clock::now());
//   bool ok = signer.IsValid(issued->token, TokenSigner::Clock::now());
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lirato::service {

class TokenSigner {
 public:
  // Wall-clock time: instances that share a key must agree on what an expiry means.
  using Clock = std::chrono::system_clock;

  inline static constexpr std::size_t kMinKeyBytes = 32;
  // A key file is read up to this size.
  inline static constexpr std::size_t kMaxKeyBytes = 4096;

  struct Issued {
    std::string token;              // 64 lower-case hex digits
    std::chrono::seconds lifetime;  // expires_in
  };

  // key: kMinKeyBytes bytes or more (a shorter key is the caller's fault; see LoadKey).
  TokenSigner(std::string key, std::chrono::seconds lifetime);

  // 32 random bytes, or nullopt when the system has none to give.
  [[nodiscard]] static std::optional<std::string> NewKey();
  // The bytes of the key file, or nullopt with *error set when it is no private file
  // (ReadPrivateFile: a regular file of mode 0600 or tighter) or holds fewer than
  // kMinKeyBytes or more than kMaxKeyBytes bytes.
  [[nodiscard]] static std::optional<std::string> LoadKey(const std::string& path, std::string* error);

  // A new token valid until now + lifetime; nullopt when no random bytes could be had.
  [[nodiscard]] std::optional<Issued> Issue(Clock::time_point now) const;

  // True when token was signed with this key and now is before its expiry. The signature
  // is compared in constant time; a token of another length or with other characters is
  // simply false.
  [[nodiscard]] bool IsValid(std::string_view token, Clock::time_point now) const;

 private:
  [[nodiscard]] std::string Mac(std::string_view signedBytes) const;

  std::string key_;
  std::chrono::seconds lifetime_;
};

}  // namespace lirato::service

// Issued access tokens: random opaque strings with an expiry, kept in memory, at most
// `capacity` of them. Safe to use from several threads.
//
//   TokenStore store(100000, std::chrono::days(30));
//   auto issued = store.Issue(Clock::now());
//   bool ok = store.IsValid(issued->token, Clock::now());
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace lirato::service {

class TokenStore {
 public:
  using Clock = std::chrono::steady_clock;

  struct Issued {
    std::string token;              // 64 lower-case hex digits (32 random bytes)
    std::chrono::seconds lifetime;  // expires_in
  };

  TokenStore(std::size_t capacity, std::chrono::seconds lifetime);

  // A new token valid until now + lifetime; nullopt when no random bytes could be had.
  // Expired tokens are dropped first; when the store is still full, the oldest token is
  // dropped, since every client job fetches a fresh one.
  [[nodiscard]] std::optional<Issued> Issue(Clock::time_point now);

  // True when token was issued here and now is before its expiry.
  [[nodiscard]] bool IsValid(std::string_view token, Clock::time_point now) const;

  [[nodiscard]] std::size_t Size() const;

 private:
  void DropExpired(Clock::time_point now);

  std::size_t capacity_;
  std::chrono::seconds lifetime_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Clock::time_point> expiries_;
  // Tokens in order of issue, which with one lifetime is also the order of expiry.
  std::deque<std::pair<Clock::time_point, std::string>> byExpiry_;
};

}  // namespace lirato::service

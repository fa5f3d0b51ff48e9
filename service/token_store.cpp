/*
 * Issues random hex tokens and checks them against their expiry. expiries_ answers lookups, while
 * byExpiry_ holds the same tokens in issue order so that expired and oldest ones come off its
 * front. Both change together under mutex_.
 */
#include "service/token_store.h"

#include <openssl/rand.h>

#include <array>

namespace lirato::service {
namespace {

std::optional<std::string> RandomToken() {
  std::array<unsigned char, 32> bytes{};
  // RAND_bytes returns 1 only on success; anything else fails the issue, with no other source of
  // bytes used.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    // High nibble first, so the byte 0x3A becomes "3a" and 32 bytes become 64 characters.
    token.push_back(kHex[byte >> 4]);
    token.push_back(kHex[byte & 0x0F]);
  }
  return token;
}

}  // namespace

TokenStore::TokenStore(std::size_t capacity, std::chrono::seconds lifetime)
    : capacity_(capacity == 0 ? 1 : capacity), lifetime_(lifetime) {}

std::optional<TokenStore::Issued> TokenStore::Issue(Clock::time_point now) {
  auto token = RandomToken();
  if (!token) return std::nullopt;
  const std::lock_guard lock(mutex_);
  DropExpired(now);
  // With capacity 3 and three live tokens, the earliest issued is dropped before the new one goes
  // in.
  while (expiries_.size() >= capacity_ && !byExpiry_.empty()) {
    expiries_.erase(byExpiry_.front().second);
    byExpiry_.pop_front();
  }
  const auto expiry = now + lifetime_;
  expiries_.emplace(*token, expiry);
  byExpiry_.emplace_back(expiry, *token);
  return Issued{std::move(*token), lifetime_};
}

bool TokenStore::IsValid(std::string_view token, Clock::time_point now) const {
  const std::lock_guard lock(mutex_);
  const auto found = expiries_.find(std::string(token));
  // An expired token still in the map fails on the time comparison even before DropExpired removes
  // it.
  return found != expiries_.end() && now < found->second;
}

std::size_t TokenStore::Size() const {
  const std::lock_guard lock(mutex_);
  return expiries_.size();
}

void TokenStore::DropExpired(Clock::time_point now) {
  // Stops at the first unexpired entry; this holds only while callers pass a now that never goes
  // backward, since then issue order matches expiry order.
  while (!byExpiry_.empty() && byExpiry_.front().first <= now) {
    expiries_.erase(byExpiry_.front().second);
    byExpiry_.pop_front();
  }
}

}  // namespace lirato::service

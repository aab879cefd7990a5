#include "sim/Tickets.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "shared/Base64.h"

namespace sim {

namespace {

constexpr std::size_t kMinimumPrefix = 16;

bool sameBytes(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

Tickets& Tickets::shared() {
  static Tickets tickets;
  return tickets;
}

void Tickets::issue(std::uint64_t userId, std::uint32_t serviceId, std::string ticket) {
  std::lock_guard lock(mutex_);
  tickets_[{userId, serviceId}] = std::move(ticket);
}

void Tickets::revoke(std::uint64_t userId, std::uint32_t serviceId) {
  std::lock_guard lock(mutex_);
  tickets_.erase({userId, serviceId});
}

void Tickets::clear() {
  std::lock_guard lock(mutex_);
  tickets_.clear();
}

bool Tickets::accepts(std::uint64_t userId, std::uint32_t serviceId,
                      std::string_view base64) const {
  auto bytes = decodeBase64(base64);
  if (!bytes || bytes->empty()) return false;
  std::lock_guard lock(mutex_);
  auto it = tickets_.find({userId, serviceId});
  return it != tickets_.end() && sameBytes(it->second, *bytes);
}

bool Tickets::acceptsPrefix(std::uint64_t userId, std::uint32_t serviceId,
                            std::string_view bytes) const {
  if (bytes.size() < kMinimumPrefix) return false;
  std::lock_guard lock(mutex_);
  auto it = tickets_.find({userId, serviceId});
  if (it == tickets_.end() || bytes.size() > it->second.size()) return false;
  return sameBytes(std::string_view(it->second).substr(0, bytes.size()), bytes);
}

std::optional<std::uint64_t> Tickets::owner(std::uint32_t serviceId,
                                            std::string_view base64) const {
  auto bytes = decodeBase64(base64);
  if (!bytes || bytes->empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  for (const auto& [key, ticket] : tickets_)
    if (key.second == serviceId && sameBytes(ticket, *bytes)) return key.first;
  return std::nullopt;
}

std::optional<std::string> Tickets::ticket(std::uint64_t userId, std::uint32_t serviceId) const {
  std::lock_guard lock(mutex_);
  auto it = tickets_.find({userId, serviceId});
  if (it == tickets_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Tickets::decodeBase64(std::string_view text) {
  // The app writes "+" as "*" in some addresses; both spellings name one ticket.
  std::string standard(text);
  std::replace(standard.begin(), standard.end(), '*', '+');
  return varsk::Base64::decodeStrict(standard);
}

}  // namespace sim

#include "sim/login/LoginAccounts.h"

#include <charconv>

#include "sim/service/ServiceInterface.h"

namespace sim {

namespace {
// The bit of an account's `SaferFlag` that secure login sets.
constexpr long long kSecureLoginFlag = 0x400;
}  // namespace

const SimAccount* LoginAccounts::find(const std::string& userId) const {
  std::uint64_t id = 0;
  auto [end, ec] = std::from_chars(userId.data(), userId.data() + userId.size(), id);
  if (ec != std::errc() || end != userId.data() + userId.size()) return nullptr;
  return accounts_.findByUserId(id);
}

std::string LoginAccounts::password(const SimAccount& account) const {
  std::lock_guard lock(mutex_);
  auto it = changed_.find(account.userId);
  return it == changed_.end() ? account.password : it->second;
}

bool LoginAccounts::passwordMatches(const std::string& userId, const std::string& password) const {
  const SimAccount* account = find(userId);
  return account && this->password(*account) == password;
}

bool LoginAccounts::changePassword(const std::string& userId, std::string password) {
  const SimAccount* account = find(userId);
  if (!account) return false;
  std::lock_guard lock(mutex_);
  changed_[account->userId] = std::move(password);
  return true;
}

bool LoginAccounts::mobileLoginOnly(const SimAccount& account) const {
  std::function<bool(std::uint64_t)> check;
  {
    std::lock_guard lock(mutex_);
    check = mobileLoginOnly_;
  }
  return check && account.isBound() && check(account.userId);
}

void LoginAccounts::serve(const std::shared_ptr<LoginAccounts>& accounts,
                          ServiceInterface& service) {
  service.setPasswordHooks(
      [accounts](const std::string& userId, const std::string& password) {
        return accounts->passwordMatches(userId, password);
      },
      [accounts](const std::string& userId, const std::string& password) {
        accounts->changePassword(userId, password);
      });
  std::lock_guard lock(accounts->mutex_);
  accounts->mobileLoginOnly_ = [&service](std::uint64_t userId) {
    const auto flags =
        platform::jsonInteger(service.account(std::to_string(userId)), "SaferFlag").value_or(0);
    return (flags & kSecureLoginFlag) != 0;
  };
}

}  // namespace sim

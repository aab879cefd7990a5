#include "sim/login/LoginAccounts.h"

#include <charconv>

#include "sim/service/ServiceInterface.h"

namespace sim {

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

void LoginAccounts::serve(const std::shared_ptr<LoginAccounts>& accounts,
                          ServiceInterface& service) {
  service.setPasswordHooks(
      [accounts](const std::string& userId, const std::string& password) {
        return accounts->passwordMatches(userId, password);
      },
      [accounts](const std::string& userId, const std::string& password) {
        accounts->changePassword(userId, password);
      });
}

}  // namespace sim

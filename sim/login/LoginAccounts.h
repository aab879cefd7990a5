#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sim/SimAccounts.h"

namespace sim {

class ServiceInterface;

// The accounts the login host logs players in with: the data set as read, with the passwords
// players have changed since through the service interface. Any thread.
class LoginAccounts {
 public:
  explicit LoginAccounts(SimAccounts accounts) : accounts_(std::move(accounts)) {}

  // The data set as read; its passwords are those before any change.
  const SimAccounts& all() const { return accounts_; }
  std::string password(const SimAccount& account) const;
  // By the user id as the service interface sends it (decimal text).
  bool passwordMatches(const std::string& userId, const std::string& password) const;
  // False for a user id of no account.
  bool changePassword(const std::string& userId, std::string password);
  // Whether the account has secure login switched on: it logs in with its mobile number only.
  // Never before the service interface is served.
  bool mobileLoginOnly(const SimAccount& account) const;

  // The service interface checks old passwords here and stores new ones, so that a change
  // holds at the next login and the old password no longer does; the login host asks it
  // whether an account has secure login switched on. `service` must outlive the logins.
  static void serve(const std::shared_ptr<LoginAccounts>& accounts, ServiceInterface& service);

 private:
  const SimAccount* find(const std::string& userId) const;

  const SimAccounts accounts_;
  mutable std::mutex mutex_;
  std::map<std::uint64_t, std::string> changed_;
  std::function<bool(std::uint64_t userId)> mobileLoginOnly_;
};

}  // namespace sim

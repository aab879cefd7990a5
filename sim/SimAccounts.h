#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sim {

// One player account of the simulated maker. The password is kept plain in the data file;
// the services compare salted digests of it, as the real ones compare stored digests.
struct SimAccount {
  std::string account;  // account name; empty for a mobile number bound to no account
  std::string email;
  std::string mobile;
  std::string password;
  std::uint64_t userId = 0;
  std::string userName;  // the user name the login host hands out with the account
  std::string nickName;
  bool banned = false;
  std::string banText;
  std::vector<std::uint64_t> friends;  // user ids

  bool isBound() const { return !account.empty() && userId != 0; }
};

// The account data set of the simulated services: `accounts.json` in a data directory.
// Loaded once and read-only afterwards, so any thread may read it.
class SimAccounts {
 public:
  // The data directory of the repository (sim/data).
  static std::filesystem::path defaultDataDir();
  // Nothing when the file is missing or malformed; the reason goes to the log.
  static std::optional<SimAccounts> load(const std::filesystem::path& dataDir);

  const std::vector<SimAccount>& all() const { return accounts_; }
  const SimAccount* findByAccount(std::string_view account) const;
  const SimAccount* findByEmail(std::string_view email) const;
  const SimAccount* findByMobile(std::string_view mobile) const;
  const SimAccount* findByUserId(std::uint64_t userId) const;
  // By the login types of the login exchange: 1 account name, 2 e-mail address, 5 mobile.
  const SimAccount* findForLogin(int loginType, std::string_view text) const;

 private:
  std::vector<SimAccount> accounts_;
  // Positions in accounts_ by user id, the first account of each; friend lists look up many.
  std::unordered_map<std::uint64_t, std::size_t> byUserId_;
};

}  // namespace sim

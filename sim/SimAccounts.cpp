#include "sim/SimAccounts.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

namespace sim {

namespace {

template <typename Match>
const SimAccount* findIf(const std::vector<SimAccount>& accounts, Match match) {
  for (const auto& a : accounts)
    if (match(a)) return &a;
  return nullptr;
}

}  // namespace

std::filesystem::path SimAccounts::defaultDataDir() {
  // The resources folder sits beside sim/ at the top of the repository.
  return std::filesystem::path(VARSK_DEFAULT_RESOURCES).parent_path() / "sim" / "data";
}

std::optional<SimAccounts> SimAccounts::load(const std::filesystem::path& dataDir) {
  auto path = dataDir / "accounts.json";
  auto bytes = platform::readFile(path);
  if (!bytes) {
    platform::log("SimAccounts: cannot read " + path.string());
    return std::nullopt;
  }
  auto json = platform::parseJson(*bytes);
  if (!json || !json->is_object() || !(*json)["accounts"].is_array()) {
    platform::log("SimAccounts: " + path.string() + " holds no \"accounts\" array");
    return std::nullopt;
  }
  SimAccounts set;
  for (const auto& item : (*json)["accounts"]) {
    if (!item.is_object()) continue;
    SimAccount a;
    a.account = platform::jsonText(item, "account");
    a.email = platform::jsonText(item, "email");
    a.mobile = platform::jsonText(item, "mobile");
    a.password = platform::jsonText(item, "password");
    a.userId = static_cast<std::uint64_t>(platform::jsonInteger(item, "userId").value_or(0));
    a.userName = platform::jsonText(item, "userName");
    a.nickName = platform::jsonText(item, "nickName");
    if (auto banned = item.find("banned"); banned != item.end() && banned->is_boolean())
      a.banned = banned->get<bool>();
    a.banText = platform::jsonText(item, "banText");
    if (auto friends = item.find("friends"); friends != item.end() && friends->is_array())
      for (const auto& f : *friends)
        if (auto id = platform::jsonInteger(f))
          a.friends.push_back(static_cast<std::uint64_t>(*id));
    if (a.userId != 0) set.byUserId_.emplace(a.userId, set.accounts_.size());
    set.accounts_.push_back(std::move(a));
  }
  return set;
}

const SimAccount* SimAccounts::findByAccount(std::string_view account) const {
  if (account.empty()) return nullptr;
  return findIf(accounts_, [&](const SimAccount& a) { return a.account == account; });
}

const SimAccount* SimAccounts::findByEmail(std::string_view email) const {
  if (email.empty()) return nullptr;
  return findIf(accounts_, [&](const SimAccount& a) { return a.email == email; });
}

const SimAccount* SimAccounts::findByMobile(std::string_view mobile) const {
  if (mobile.empty()) return nullptr;
  return findIf(accounts_, [&](const SimAccount& a) { return a.mobile == mobile; });
}

const SimAccount* SimAccounts::findByUserId(std::uint64_t userId) const {
  auto it = byUserId_.find(userId);
  return it == byUserId_.end() ? nullptr : &accounts_[it->second];
}

const SimAccount* SimAccounts::findForLogin(int loginType, std::string_view text) const {
  switch (loginType) {
    case 1:
      return findByAccount(text);
    case 2:
      return findByEmail(text);
    case 5:
      return findByMobile(text);
    default:
      return nullptr;
  }
}

}  // namespace sim

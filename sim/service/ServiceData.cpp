#include "sim/service/ServiceData.h"

#include <algorithm>
#include <stdexcept>

#include "platform/foundation/Files.h"

namespace sim {

namespace {

using Json = platform::Json;

Json readDocument(const std::filesystem::path& dir, const char* name, Json::value_t kind) {
  auto path = dir / name;
  auto bytes = platform::readFile(path);
  if (!bytes) throw std::runtime_error("service data: cannot read " + path.string());
  auto parsed = platform::parseJson(*bytes);
  if (!parsed) throw std::runtime_error("service data: not JSON: " + path.string());
  if (parsed->type() != kind)
    throw std::runtime_error("service data: wrong shape: " + path.string());
  return *parsed;
}

std::string idText(const Json& value) { return platform::jsonText(value); }

}  // namespace

ServiceData ServiceData::load(const std::filesystem::path& serviceDir) {
  ServiceData data;
  auto accounts = readDocument(serviceDir, "accounts.json", Json::value_t::object);
  data.accountTemplate = accounts.value("template", Json::object());
  for (const auto& account : accounts.value("accounts", Json::array())) {
    auto id = idText(account.value("UserId", Json()));
    if (id.empty()) throw std::runtime_error("service data: an account without UserId");
    data.accounts[id] = account;
  }

  auto messages = readDocument(serviceDir, "messages.json", Json::value_t::object);
  for (auto it = messages["personal"].begin(); it != messages["personal"].end(); ++it) {
    auto& list = data.personalMessages[it.key()];
    for (const auto& message : it.value()) {
      list.push_back(message);
      data.nextMessageId =
          std::max(data.nextMessageId, platform::jsonInteger(message, "mid").value_or(0) + 1);
      auto inner = platform::parseJson(platform::jsonText(message, "msg"));
      if (inner && inner->is_object())
        data.nextOperationId =
            std::max(data.nextOperationId, platform::jsonInteger(*inner, "optid").value_or(0) + 1);
    }
  }
  for (const auto& message : messages.value("system", Json::array()))
    data.systemMessages.push_back(message);

  data.recharge = readDocument(serviceDir, "recharge.json", Json::value_t::object);
  data.news = readDocument(serviceDir, "news.json", Json::value_t::object);
  data.videos = readDocument(serviceDir, "videos.json", Json::value_t::object);
  data.version = readDocument(serviceDir, "version.json", Json::value_t::object);
  data.heroes = readDocument(serviceDir, "heroes.json", Json::value_t::object);
  data.items = readDocument(serviceDir, "items.json", Json::value_t::object);
  data.soul = readDocument(serviceDir, "soulitems.json", Json::value_t::object);
  data.skins = readDocument(serviceDir, "skins.json", Json::value_t::array);

  auto activities = readDocument(serviceDir, "activities.json", Json::value_t::object);
  for (const auto& item : activities.value("activities", Json::array()))
    data.activities.push_back(item);
  for (auto it = activities["signUps"].begin(); it != activities["signUps"].end(); ++it) {
    for (const auto& entry : it.value()) {
      SignUp signUp;
      signUp.userId = idText(entry.value("UserId", Json()));
      signUp.signIn = static_cast<int>(platform::jsonInteger(entry, "SignIn").value_or(0));
      data.signUps[it.key()][signUp.userId] = signUp;
    }
  }

  data.welfare = readDocument(serviceDir, "welfare.json", Json::value_t::object);
  data.misc = readDocument(serviceDir, "misc.json", Json::value_t::object);
  for (const auto& key : data.misc.value("qrKeys", Json::array()))
    data.qrKeys[platform::jsonText(key)] = {};
  return data;
}

std::filesystem::path ServiceData::defaultDataDir() { return VARSK_SIM_DATA_DIR; }

bool ServiceData::qrKeyUsable(const std::string& key, double now) const {
  auto it = qrKeys.find(key);
  if (it == qrKeys.end() || it->second.confirmedBy) return false;
  if (!it->second.shownAt) return true;
  return key == pcKey && now - *it->second.shownAt <= kPcKeyLifetime;
}

const ServiceData::Json* ServiceData::operationMessage(const std::string& userId,
                                                       long long optid) const {
  auto list = personalMessages.find(userId);
  if (list == personalMessages.end()) return nullptr;
  for (const auto& message : list->second) {
    if (platform::jsonInteger(message, "subType").value_or(0) != 13) continue;
    auto inner = platform::parseJson(platform::jsonText(message, "msg"));
    if (inner && platform::jsonInteger(*inner, "optid").value_or(-1) == optid) return &message;
  }
  return nullptr;
}

ServiceData::Json* ServiceData::account(const std::string& userId) {
  auto it = accounts.find(userId);
  return it == accounts.end() ? nullptr : &it->second;
}

ServiceData::Json* ServiceData::accountByName(const std::string& userName) {
  for (auto& [id, account] : accounts)
    if (platform::jsonText(account, "UserName") == userName) return &account;
  return nullptr;
}

ServiceData::Json& ServiceData::addAccount(const std::string& userId, const std::string& userName) {
  Json account = accountTemplate.is_object() ? accountTemplate : Json::object();
  account["UserId"] = userId;
  account["UserName"] = userName;
  if (platform::jsonText(account, "NickName").empty()) account["NickName"] = userName;
  if (platform::jsonText(account, "imId").empty()) account["imId"] = userId;
  return accounts[userId] = account;
}

}  // namespace sim

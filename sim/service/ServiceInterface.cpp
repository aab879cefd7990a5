#include "sim/service/ServiceInterface.h"

#include <charconv>
#include <chrono>

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "shared/Config.h"
#include "shared/EncodingSettings.h"
#include "sim/service/AccountCommands.h"
#include "sim/service/ActivityCommands.h"
#include "sim/service/ContentCommands.h"
#include "sim/service/EncyclopediaCommands.h"
#include "sim/service/MessageCommands.h"
#include "sim/service/PaymentCommands.h"
#include "sim/service/ServiceCodec.h"
#include "sim/service/WelfareCommands.h"

namespace sim {

namespace {

using Json = platform::Json;

constexpr const char* kHostPlaceholder = "{host}";
constexpr const char* kDefaultHost = "127.0.0.1";

void expandHost(Json& value, const std::string& host) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    if (text.find(kHostPlaceholder) != std::string::npos)
      text = platform::replaceAll(text, kHostPlaceholder, host);
  } else if (value.is_structured()) {
    for (auto& child : value) expandHost(child, host);
  }
}

double systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

const char* const kSessionIdFields[] = {"id", "uid", "UserId", "userId"};

// A PC client's key: "PC" and this many letters and digits that cannot be mistaken for one
// another. An operation's signature: this many hexadecimal digits.
constexpr int kPcKeyLength = 14;
constexpr int kOperationSignLength = 32;

std::optional<std::uint64_t> decimalId(const std::string& text) {
  std::uint64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

// What the log keeps of a request: its fields and file parts share one body prefix.
LoggedRequest forLog(const ServiceRequest& request, const std::string& command, double now) {
  std::size_t budget = kRequestLogBodyPrefix;
  auto take = [&budget](const std::string& bytes) {
    auto kept = loggedPrefix(bytes, budget);
    budget -= kept.size();
    return kept;
  };
  LoggedRequest kept{
      request.method, request.path, command, {}, {}, loggedHeaders(request.headers), now};
  for (const auto& [name, value] : request.fields) {
    auto keptName = take(name);
    kept.fields.emplace(std::move(keptName), take(value));
  }
  for (const auto& file : request.files) {
    auto name = take(file.name);
    auto fileName = take(file.fileName);
    kept.files.push_back(
        {std::move(name), std::move(fileName), file.contentType, take(file.bytes)});
  }
  return kept;
}

// What a logged request holds beyond its own size.
std::size_t loggedBytes(const LoggedRequest& request) {
  std::size_t bytes = request.method.size() + request.path.size() + request.command.size();
  for (const auto& [name, value] : request.fields) bytes += name.size() + value.size();
  for (const auto& [name, value] : request.headers) bytes += name.size() + value.size();
  for (const auto& file : request.files)
    bytes += file.name.size() + file.fileName.size() + file.contentType.size() + file.bytes.size();
  return bytes;
}

}  // namespace

std::string envelopeText(const Envelope& envelope, const std::string& host) {
  Json reply = {{"code", envelope.code}, {"msg", envelope.msg}, {"content", envelope.content}};
  expandHost(reply, host.empty() ? kDefaultHost : host);
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ServiceInterface::ServiceInterface(const std::filesystem::path& dataDir)
    : data_(std::make_unique<ServiceData>(ServiceData::load(dataDir / "service"))),
      clock_(systemNow) {
  // Read once here: the settings store is not for the server's threads.
  settings_.aesKey = varsk::Config::shared().string(varsk::kAesKey);
  settings_.aesIv = varsk::Config::shared().string(varsk::kAesIv);
  AccountCommands::addTo(commands_);
  PaymentCommands::addTo(commands_);
  MessageCommands::addTo(commands_);
  ContentCommands::addTo(commands_);
  EncyclopediaCommands::addTo(commands_);
  ActivityCommands::addTo(commands_);
  WelfareCommands::addTo(commands_);
}

ServiceInterface::~ServiceInterface() = default;

ServiceReply ServiceInterface::handle(const ServiceRequest& request) {
  auto commandField = request.fields.find("command");
  std::string command = commandField == request.fields.end() ? "" : commandField->second;
  // The request is logged and takes its scripted reply as it arrives, even when held.
  std::shared_ptr<ReplyGate> gate;
  std::optional<ScriptedReply> script;
  {
    std::lock_guard lock(mutex_);
    auto logged = forLog(request, command, clock_());
    const std::size_t bytes = loggedBytes(logged);
    log_.add(std::move(logged), bytes);
    script = takeScript(command);
    if (auto held = holds_.find(command); held != holds_.end()) gate = held->second;
  }
  // Outside the lock: other requests go on while this one waits.
  if (gate) gate->pass();

  std::lock_guard lock(mutex_);
  double now = clock_();
  ServiceReply reply;
  if (script && script->body) {
    reply.body = *script->body;
  } else if (script && script->code) {
    reply.body = envelopeText({*script->code, script->msg, script->content}, request.host);
  } else {
    reply.body = envelopeText(run(command, request, now), request.host);
  }
  if (script) {
    if (script->status) reply.status = *script->status;
    if (script->contentType) reply.contentType = *script->contentType;
    reply.delaySeconds = script->delaySeconds;
    reply.dropConnection = script->dropConnection;
  }
  return reply;
}

std::vector<std::string> ServiceInterface::commands() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : commands_) names.push_back(name);
  return names;
}

Envelope ServiceInterface::run(const std::string& command, const ServiceRequest& request,
                               double now) {
  auto it = commands_.find(command);
  if (it == commands_.end()) return {codes::kUnknownCommand, "未知命令：" + command, nullptr};
  const CommandSpec& entry = it->second;
  bool checked = false;
  if (entry.session == SessionRule::kRequired || entry.session == SessionRule::kRequiredByName ||
      (entry.session == SessionRule::kOptional && request.fields.count("ST"))) {
    bool valid = entry.session == SessionRule::kRequiredByName ? sessionValidByName(request)
                                                               : sessionValid(request);
    if (!valid) return {codes::kLoginExpired, "登录超时，请重新登录", nullptr};
    checked = true;
  }
  CommandContext context(request, *data_, settings_, now, checked);
  try {
    return entry.handler(context);
  } catch (const CommandError& error) {
    return {error.code, error.what(), nullptr};
  } catch (const std::exception& error) {
    // A data set the command cannot read: answered like a server fault, the sim keeps running.
    platform::log(std::string("service sim: ") + command + ": " + error.what());
    return {codes::kServerFault, "服务器繁忙，请稍后重试", nullptr};
  }
}

bool ServiceInterface::sessionValid(const ServiceRequest& request) const {
  auto st = request.fields.find("ST");
  if (st == request.fields.end() || st->second.empty()) return false;
  for (const char* name : kSessionIdFields) {
    auto id = request.fields.find(name);
    if (id == request.fields.end()) continue;
    return checkById_ ? checkById_(id->second, st->second)
                      : tickets_.checkById(id->second, st->second);
  }
  return sessionValidByName(request);
}

bool ServiceInterface::sessionValidByName(const ServiceRequest& request) const {
  auto st = request.fields.find("ST");
  auto name = request.fields.find("userName");
  if (st == request.fields.end() || st->second.empty() || name == request.fields.end())
    return false;
  return checkByName_ ? checkByName_(name->second, st->second)
                      : tickets_.checkByName(name->second, st->second);
}

std::optional<ScriptedReply> ServiceInterface::takeScript(const std::string& command) {
  auto it = scripts_.find(command);
  if (it == scripts_.end()) return std::nullopt;
  ScriptedReply reply = it->second;
  if (it->second.times > 0 && --it->second.times == 0) scripts_.erase(it);
  return reply;
}

void ServiceInterface::setSessionCheckById(SessionCheck check) {
  std::lock_guard lock(mutex_);
  checkById_ = std::move(check);
}

void ServiceInterface::setSessionCheckByName(SessionCheck check) {
  std::lock_guard lock(mutex_);
  checkByName_ = std::move(check);
}

void ServiceInterface::checkSessionsWith(const Tickets& tickets, SimAccounts accounts) {
  setSessionCheckById([&tickets](const std::string& userId, const std::string& st) {
    auto id = decimalId(userId);
    return id && tickets.accepts(*id, kServiceId, st);
  });
  auto shared = std::make_shared<const SimAccounts>(std::move(accounts));
  setSessionCheckByName([&tickets, shared](const std::string& userName, const std::string& st) {
    auto owner = tickets.owner(kServiceId, st);
    const SimAccount* account = owner ? shared->findByUserId(*owner) : nullptr;
    return account && account->account == ServiceCodec::accountName(userName);
  });
}

void ServiceInterface::setPasswordHooks(
    std::function<bool(const std::string&, const std::string&)> verify,
    std::function<void(const std::string&, const std::string&)> store) {
  std::lock_guard lock(mutex_);
  settings_.verifyPassword = std::move(verify);
  settings_.storePassword = std::move(store);
}

void ServiceInterface::setClock(std::function<double()> clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

void ServiceInterface::setImLookupHost(const std::string& host) {
  std::lock_guard lock(mutex_);
  data_->misc["imip"] = host;
}

void ServiceInterface::script(const std::string& command, ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  if (reply.times == 0) return;
  scripts_[command] = std::move(reply);
}

void ServiceInterface::clearScripts() {
  std::lock_guard lock(mutex_);
  scripts_.clear();
}

ReplyHold ServiceInterface::hold(const std::string& command, int count) {
  auto gate = std::make_shared<ReplyGate>(count);
  std::lock_guard lock(mutex_);
  auto& slot = holds_[command];
  if (slot) slot->open();
  slot = gate;
  return ReplyHold(gate);
}

void ServiceInterface::releaseHolds() {
  std::lock_guard lock(mutex_);
  for (auto& [command, gate] : holds_) gate->open();
}

std::vector<LoggedRequest> ServiceInterface::requests() const {
  std::lock_guard lock(mutex_);
  return log_.entries();
}

std::vector<LoggedRequest> ServiceInterface::requests(const std::string& command) const {
  std::lock_guard lock(mutex_);
  std::vector<LoggedRequest> out;
  for (const auto& entry : log_)
    if (entry.command == command) out.push_back(entry);
  return out;
}

std::optional<LoggedRequest> ServiceInterface::lastRequest(const std::string& command) const {
  std::lock_guard lock(mutex_);
  for (auto it = log_.rbegin(); it != log_.rend(); ++it)
    if (it->command == command) return *it;
  return std::nullopt;
}

void ServiceInterface::clearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

platform::Json ServiceInterface::account(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  const Json* found = data_->account(userId);
  return found ? *found : Json();
}

void ServiceInterface::patchAccount(const std::string& userId, const platform::Json& fields) {
  std::lock_guard lock(mutex_);
  Json* found = data_->account(userId);
  Json& target = found ? *found : data_->addAccount(userId, userId);
  for (auto it = fields.begin(); it != fields.end(); ++it) target[it.key()] = it.value();
}

std::optional<std::string> ServiceInterface::smsCode(const std::string& mobile) const {
  std::lock_guard lock(mutex_);
  for (auto it = data_->smsCodes.rbegin(); it != data_->smsCodes.rend(); ++it)
    if (it->mobile == mobile) return it->code;
  return std::nullopt;
}

std::vector<ServiceData::SmsCode> ServiceInterface::smsSentTo(const std::string& mobile) const {
  std::lock_guard lock(mutex_);
  std::vector<ServiceData::SmsCode> sent;
  for (const auto& sms : data_->smsCodes)
    if (sms.mobile == mobile) sent.push_back(sms);
  return sent;
}

long long ServiceInterface::postPersonalMessage(const std::string& userId, int subType,
                                                const platform::Json& inner) {
  std::lock_guard lock(mutex_);
  return addPersonalMessage(userId, subType, inner);
}

long long ServiceInterface::addPersonalMessage(const std::string& userId, int subType,
                                               const platform::Json& inner) {
  long long mid = data_->nextMessageId++;
  data_->personalMessages[userId].push_back(
      Json{{"mid", mid},
           {"subType", subType},
           {"date", static_cast<long long>(clock_())},
           {"msg", inner.dump(-1, ' ', false, Json::error_handler_t::replace)}});
  return mid;
}

void ServiceInterface::addQrKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  data_->qrKeys[key] = {};
}

bool ServiceInterface::publishSoulList(const std::string& list, const platform::Json& rows) {
  std::lock_guard lock(mutex_);
  return EncyclopediaCommands::publishSoulList(*data_, list, rows);
}

std::optional<std::string> ServiceInterface::qrKeyConfirmedBy(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = data_->qrKeys.find(key);
  return it == data_->qrKeys.end() ? std::nullopt : it->second.confirmedBy;
}

std::string ServiceInterface::issuePcKey() {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
  std::string key;
  do {
    key = "PC";
    for (int i = 0; i < kPcKeyLength; ++i) key.push_back(kAlphabet[pick(data_->random)]);
  } while (data_->qrKeys.count(key));
  data_->qrKeys[key] = {.shownAt = clock_(), .confirmedBy = std::nullopt};
  data_->pcKey = key;
  return key;
}

std::string ServiceInterface::pcLoginKey() {
  std::lock_guard lock(mutex_);
  auto it = data_->qrKeys.find(data_->pcKey);
  if (it != data_->qrKeys.end() &&
      (it->second.confirmedBy || data_->qrKeyUsable(data_->pcKey, clock_())))
    return data_->pcKey;
  return issuePcKey();
}

std::string ServiceInterface::renewPcLoginKey() {
  std::lock_guard lock(mutex_);
  return issuePcKey();
}

ServiceInterface::QrKeyState ServiceInterface::qrKeyState(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = data_->qrKeys.find(key);
  if (it == data_->qrKeys.end()) return QrKeyState::kUnknown;
  if (it->second.confirmedBy) return QrKeyState::kApproved;
  return data_->qrKeyUsable(key, clock_()) ? QrKeyState::kWaiting : QrKeyState::kExpired;
}

platform::Json ServiceInterface::queueOperation(const std::string& userId,
                                                const platform::Json& operation) {
  std::lock_guard lock(mutex_);
  auto field = [&](const char* name, Json fallback) {
    return operation.is_object() && operation.contains(name) ? operation[name] : fallback;
  };
  std::uniform_int_distribution<int> nibble(0, 15);
  std::string sign;
  for (int i = 0; i < kOperationSignLength; ++i)
    sign.push_back("0123456789abcdef"[nibble(data_->random)]);
  std::string title = platform::jsonText(field("opttitle", "修改密码"));
  Json inner = {
      {"msg", "账号操作确认：" + title},
      {"opttitle", title},
      {"opttext", field("opttext", "有人正在修改您的账号密码，请确认是否为本人操作")},
      {"options", field("options", "是本人操作:1|不是本人操作:2")},
      {"optid", data_->nextOperationId++},
      {"optsign", sign},
      {"opttimeout", field("opttimeout", 300)},
  };
  Json queued = inner;
  queued["mid"] = addPersonalMessage(userId, 13, inner);
  return queued;
}

std::vector<ServiceData::Feedback> ServiceInterface::feedback() const {
  std::lock_guard lock(mutex_);
  return data_->feedback;
}

std::map<std::string, std::string> ServiceInterface::deviceTokens() const {
  std::lock_guard lock(mutex_);
  return data_->deviceTokens;
}

std::vector<ServiceData::OperationAnswer> ServiceInterface::operationAnswers() const {
  std::lock_guard lock(mutex_);
  return data_->operationAnswers;
}

std::optional<std::string> ServiceInterface::upload(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = data_->uploads.find(path);
  if (it == data_->uploads.end()) return std::nullopt;
  return it->second;
}

OrderBook::NotifyResult ServiceInterface::paymentNotify(
    const std::map<std::string, std::string>& fields) {
  std::lock_guard lock(mutex_);
  return data_->orders.notify(fields, *data_, clock_());
}

std::optional<OrderBook::State> ServiceInterface::orderState(const std::string& orderId) const {
  std::lock_guard lock(mutex_);
  const auto& orders = data_->orders.orders();
  auto it = orders.find(orderId);
  if (it == orders.end()) return std::nullopt;
  return it->second.state;
}

}  // namespace sim

#include "sim/service/CommandContext.h"

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Text.h"
#include "sim/service/ServiceCodec.h"

namespace sim {

namespace {

constexpr const char* kServiceTimeZone = "Asia/Shanghai";

}  // namespace

Envelope okReply(platform::Json content, std::string msg) {
  return Envelope{codes::kOk, std::move(msg), std::move(content)};
}

const platform::Json& member(const platform::Json& object, const std::string& key) {
  static const platform::Json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

CommandContext::CommandContext(const ServiceRequest& request, ServiceData& data,
                               const ServiceSettings& settings, double now, bool sessionChecked)
    : request_(request),
      data_(data),
      settings_(settings),
      now_(now),
      sessionChecked_(sessionChecked) {}

bool CommandContext::has(const std::string& name) const { return request_.fields.count(name) > 0; }

std::string CommandContext::text(const std::string& name) const {
  auto it = request_.fields.find(name);
  if (it == request_.fields.end()) throw CommandError(codes::kBadField, "参数错误：缺少" + name);
  return it->second;
}

std::string CommandContext::textOr(const std::string& name, const std::string& fallback) const {
  auto it = request_.fields.find(name);
  return it == request_.fields.end() ? fallback : it->second;
}

std::optional<long long> CommandContext::optionalInteger(const std::string& name) const {
  auto it = request_.fields.find(name);
  if (it == request_.fields.end()) return std::nullopt;
  const std::string& value = it->second;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno != 0)
    throw CommandError(codes::kBadField, "参数错误：" + name + "不是整数");
  return n;
}

long long CommandContext::integer(const std::string& name) const {
  auto n = optionalInteger(name);
  if (!n) throw CommandError(codes::kBadField, "参数错误：缺少" + name);
  return *n;
}

double CommandContext::number(const std::string& name) const {
  std::string value = text(name);
  // Decimal as the client writes numbers: no hexadecimal, exponent, infinity or NaN, which
  // strtod would take too.
  if (!platform::regexMatches("-?[0-9]{1,15}(\\.[0-9]{1,15})?", value))
    throw CommandError(codes::kBadField, "参数错误：" + name + "不是数字");
  return std::strtod(value.c_str(), nullptr);
}

std::string CommandContext::userId() const {
  for (const char* name : {"id", "uid", "UserId", "userId"})
    if (auto it = request_.fields.find(name); it != request_.fields.end()) return it->second;
  throw CommandError(codes::kBadField, "参数错误：缺少用户");
}

CommandContext::Json& CommandContext::account() { return accountOf(userId()); }

CommandContext::Json& CommandContext::accountOf(const std::string& id) {
  if (auto* found = data_.account(id)) return *found;
  if (sessionChecked_ && id == userId())
    return data_.addAccount(id, ServiceCodec::accountName(textOr("userName", id)));
  throw CommandError(codes::kNoAccount, "用户不存在");
}

std::string CommandContext::today() const {
  auto date = platform::calendarDate(now_, kServiceTimeZone);
  return platform::formatString("%04d-%02d-%02d", date.year, date.month, date.day);
}

std::string CommandContext::claimKey(const std::string& user, const std::string& kind,
                                     const std::string& day) {
  return user + "|" + kind + "|" + day;
}

bool CommandContext::claimedToday(const std::string& user, const std::string& kind) const {
  return data_.claims.count(claimKey(user, kind, today())) > 0;
}

void CommandContext::claimToday(const std::string& user, const std::string& kind) {
  data_.claims.insert(claimKey(user, kind, today()));
}

std::string CommandContext::randomDigits(int count) {
  std::uniform_int_distribution<int> first(1, 9), digit(0, 9);
  std::string out;
  for (int i = 0; i < count; ++i)
    out += static_cast<char>('0' + (i == 0 ? first(data_.random) : digit(data_.random)));
  return out;
}

std::string CommandContext::randomHex(int count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uniform_int_distribution<int> nibble(0, 15);
  std::string out;
  for (int i = 0; i < count; ++i) out += kHex[nibble(data_.random)];
  return out;
}

}  // namespace sim

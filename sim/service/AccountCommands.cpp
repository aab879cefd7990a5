/*
 * Handlers of the service's account commands, registered by addTo under the names the client
 * sends, each with a session rule. They share the state in ctx.data(): SMS codes, device checks,
 * password tries, QR keys, uploads and operation answers. Most flows take two commands: one sends
 * a code through sendSms and returns its id (with a sign for some), and a later one presents id
 * and code to checkSms, then marks the code used once its own checks pass. Every refusal is a
 * thrown CommandError carrying the service's result code and message.
 */
#include "sim/service/AccountCommands.h"

#include <string_view>

#include "platform/foundation/Text.h"
#include "sim/service/ServiceCodec.h"

namespace sim {

namespace {

using Json = platform::Json;
using SmsCode = ServiceData::SmsCode;

// Result codes these commands return besides the shared ones in codes.
constexpr int kSecurityQuestionUnset = 1704;
constexpr int kBadAnswer = 1706;
constexpr int kMobileMismatch = 3505;
constexpr int kVerificationGone = 3506;
constexpr int kOperationGone = 3601;
constexpr int kQrKeyExpired = 3701;
// SaferFlag bits: saferConfig sets the reminder bit directly, while the secure-login bit needs a
// code sent by switchSms.
constexpr long long kReminderBit = 0x200;
constexpr long long kSecureLoginBit = 0x400;
// Lifetime in seconds; the message text gives it as 600 / 60 = 10 minutes.
constexpr double kSmsCodeLifetime = 600;
constexpr int kSmsCodeDigits = 6;
constexpr int kSmsCodeTries = 5;
// Wrong old passwords in a row before the password change refuses an account for a while.
constexpr int kPasswordTries = 5;
constexpr double kPasswordLockSeconds = 15 * 60;
constexpr int kTooManyTries = 1707;
// Purpose prefix of new-device codes; newDeviceCode appends the device check's take, and
// checkNewDeviceCode strips the prefix to find that check again.
constexpr const char* kDevicePurpose = "device:";
// Filled with the purpose text, the code and the lifetime in minutes.
constexpr const char* kSmsTextFormat =
    "【Tolven】您正在%s，验证码%s，%d分钟内有效。如非本人操作，请忽略本短信。";

bool isMobileNumber(const std::string& text) {
  // The pattern describes eleven digits: a 1, a digit from 3 to 9, then nine more.
  return platform::regexMatches("1[3-9][0-9]{9}", text);
}

bool hasBoundMobile(const Json& account) {
  return platform::jsonInteger(account, "IsBindMobile").value_or(0) != 0;
}

std::string maskedMobile(const std::string& mobile) {
  // 13812345678 becomes 138****5678; a text of any other length comes back unmasked.
  if (mobile.size() != 11) return mobile;
  return mobile.substr(0, 3) + "****" + mobile.substr(7);
}

// What each kind of code is for, in the text of its message.
std::string smsPurposeText(const std::string& purpose) {
  if (purpose == "bind") return "绑定手机";
  if (purpose == "unbind") return "更换绑定手机";
  if (purpose == "safer:1") return "开启安全登录";
  if (purpose == "safer:0") return "关闭安全登录";
  // Every other purpose, each "device:" one included, gets the new-device text.
  return "验证新设备登录";
}

// Sends a code to a mobile number, at most once a minute per number and purpose.
SmsCode& sendSms(CommandContext& ctx, const std::string& purpose, const std::string& userId,
                 const std::string& mobile) {
  auto& data = ctx.data();
  // The interval comes from misc.smsIntervalSeconds, 60 when absent; a second code for the same
  // number and purpose within it is refused, while another purpose or number goes through.
  double interval =
      platform::jsonDouble(data.misc.value("smsIntervalSeconds", Json(60))).value_or(60);
  for (const auto& sent : data.smsCodes)
    if (sent.mobile == mobile && sent.purpose == purpose && ctx.now() - sent.time < interval)
      throw CommandError(codes::kSmsTooOften, "该手机操作过于频繁，请稍后再试");
  SmsCode sms;
  sms.id = data.nextSmsId++;
  sms.purpose = purpose;
  sms.userId = userId;
  sms.mobile = mobile;
  std::string fixed = platform::jsonText(data.misc, "smsCode");
  // A non-empty misc.smsCode replaces the six random digits for every code sent.
  sms.code = fixed.empty() ? ctx.randomDigits(kSmsCodeDigits) : fixed;
  sms.sign = ctx.randomHex(32);
  sms.text = platform::formatString(kSmsTextFormat, smsPurposeText(purpose).c_str(),
                                    sms.code.c_str(), static_cast<int>(kSmsCodeLifetime / 60));
  sms.time = ctx.now();
  data.smsCodes.push_back(sms);
  // The reference points into data.smsCodes, so it holds only until the next code is added.
  return data.smsCodes.back();
}

// The code `id` sent to the user for `purpose` (or, with an empty purpose, for a new device),
// when `code` matches it (both read as integers, as the client sends them) and `sign` matches
// where one was given out. A code serves once, within its lifetime, and a few wrong tries
// spend it; every refusal carries the service's reason. The caller marks it used.
SmsCode& checkSms(CommandContext& ctx, long long id, const std::string& purpose,
                  const std::string& userId, long long code, const std::string* sign) {
  for (auto& sent : ctx.data().smsCodes) {
    if (sent.id != id) continue;
    // An empty purpose accepts any new-device code; otherwise the purpose must match exactly.
    bool forPurpose = purpose.empty() ? platform::startsWith(sent.purpose, kDevicePurpose)
                                      : sent.purpose == purpose;
    // A code of another purpose or user gets the same plain refusal as an unknown id, and counts
    // no try.
    if (!forPurpose || (!userId.empty() && sent.userId != userId)) break;
    if (sent.used) throw CommandError(codes::kWrongSmsCode, "验证码已使用，请重新获取");
    if (ctx.now() - sent.time > kSmsCodeLifetime)
      throw CommandError(codes::kWrongSmsCode, "验证码已过期，请重新获取");
    // After five wrong tries the code is refused even when the right digits come.
    if (sent.failedTries >= kSmsCodeTries)
      throw CommandError(codes::kWrongSmsCode, "验证码错误次数过多，请重新获取");
    // Compared as integers, so a stored "012345" matches a sent 12345; a wrong code or sign counts
    // one try and ends in the plain refusal.
    if (std::stoll(sent.code) != code || (sign && *sign != sent.sign)) {
      ++sent.failedTries;
      break;
    }
    return sent;
  }
  throw CommandError(codes::kWrongSmsCode, "验证码错误");
}

bool passwordMatches(CommandContext& ctx, Json& account, const std::string& password) {
  auto userId = platform::jsonText(account, "UserId");
  // A verifyPassword hook in the settings decides when set; otherwise the account's stored
  // "password" must equal the text.
  if (ctx.settings().verifyPassword) return ctx.settings().verifyPassword(userId, password);
  return platform::jsonText(account, "password") == password;
}

Envelope getUserLoginInfo(CommandContext& ctx) {
  Json& account = ctx.account();
  std::string devid = ctx.textOr("devid", "");
  // Only accounts with verifyNewDevices and a bound mobile check devices; a devid listed in
  // knownDevices passes.
  bool verify = account.value("verifyNewDevices", false) && hasBoundMobile(account);
  if (verify) {
    bool known = false;
    for (const auto& device : account.value("knownDevices", Json::array()))
      known = known || platform::jsonText(device) == devid;
    if (!known) {
      // An unknown device gets a random take that keys a device check holding user, devid and
      // mobile; the reply shows only the masked mobile, and ndvc sends the code to it.
      std::string take = ctx.randomHex(24);
      std::string mobile = platform::jsonText(account, "Mobile");
      ctx.data().deviceChecks[take] = {platform::jsonText(account, "UserId"), devid, mobile};
      return Envelope{codes::kNewDevice, "检测到您在新设备上登录，请先验证手机",
                      Json{{"take", take}, {"mobile", maskedMobile(mobile)}}};
    }
  }
  Json baseInfo = {
      {"UserId", platform::jsonText(account, "UserId")},
      {"UserName", platform::jsonText(account, "UserName")},
      {"NickName", platform::jsonText(account, "NickName")},
      {"UserImage", platform::jsonText(account, "UserImage")},
      {"IsBindMobile", platform::jsonInteger(account, "IsBindMobile").value_or(0)},
      {"Mobile", platform::jsonText(account, "Mobile")},
      {"SaferFlag", platform::jsonInteger(account, "SaferFlag").value_or(0)},
  };
  Json content = {
      {"baseInfo", baseInfo},
      {"vipLk", {{"level", platform::jsonInteger(account, "level").value_or(0)}}},
      {"imip", platform::jsonText(ctx.data().misc, "imip")},
      {"tongBao", {{"balance", platform::jsonInteger(account, "tongBao").value_or(0)}}},
      {"points", {{"balance", platform::jsonInteger(account, "points").value_or(0)}}},
  };
  return okReply(content);
}

Envelope qrCodeLogin(CommandContext& ctx) {
  std::string key = ctx.text("key");
  if (!ctx.data().qrKeyUsable(key, ctx.now()))
    throw CommandError(kQrKeyExpired, "二维码已过期，请刷新后重新扫描");
  // The name the session was checked for: the PC client logs in as the session's player.
  ctx.data().qrKeys[key].confirmedBy = ctx.text("userName");
  return okReply(nullptr, "登录成功");
}

Envelope uploadHeadImage(CommandContext& ctx) {
  Json& account = ctx.account();
  auto bytes = ServiceCodec::base64Decode(ctx.text("data"));
  if (!bytes || bytes->empty()) throw CommandError(codes::kBadField, "图片数据错误");
  const char* extension = ".img";
  // The leading bytes pick the extension (a PNG signature .png, a JPEG start .jpg, else .img); the
  // counter keeps each path apart, e.g. /uploads/head/42_3.png.
  if (platform::startsWith(*bytes, "\x89PNG")) extension = ".png";
  if (platform::startsWith(*bytes, "\xFF\xD8")) extension = ".jpg";
  auto& data = ctx.data();
  std::string path = "/uploads/head/" + platform::jsonText(account, "UserId") + "_" +
                     std::to_string(data.nextUpload++) + extension;
  data.uploads[path] = *bytes;
  // The URL keeps the literal "{host}" text ahead of the path.
  account["UserImage"] = "http://{host}" + path;
  return okReply(Json{{"image", account["UserImage"]}}, "上传成功");
}

std::optional<std::string> decryptField(CommandContext& ctx, const std::string& name) {
  if (!ctx.has(name)) return std::nullopt;
  // An absent field gives no value; a present one is decrypted with the settings' AES key and IV.
  return ServiceCodec::aesDecrypt(ctx.text(name), ctx.settings().aesKey, ctx.settings().aesIv);
}

// A password change is no way to guess passwords: after kPasswordTries wrong ones in a row
// the account takes none, right or wrong, for kPasswordLockSeconds.
Envelope updatePassword(CommandContext& ctx) {
  Json& account = ctx.accountOf(ctx.text("UserId"));
  // Tries are kept per account UserId; the first lookup creates a record with no wrong tries and
  // no lock.
  auto& tries = ctx.data().passwordTries[platform::jsonText(account, "UserId")];
  if (ctx.now() < tries.lockedUntil)
    throw CommandError(kTooManyTries, "密码错误次数过多，请稍后再试");
  auto wrong = [&](const char* message) {
    // The fifth wrong try in a row clears the count and locks the account for 900 seconds; tries
    // one to four only count.
    if (++tries.wrong >= kPasswordTries) {
      tries.wrong = 0;
      tries.lockedUntil = ctx.now() + kPasswordLockSeconds;
    }
    return CommandError(codes::kWrongOldPassword, message);
  };
  auto oldPassword = decryptField(ctx, "OldPwd");
  // A missing, undecryptable or wrong old password counts one try.
  if (!oldPassword || !passwordMatches(ctx, account, *oldPassword)) throw wrong("原密码错误");
  std::string secondary = platform::jsonText(account, "secondaryPassword");
  if (!secondary.empty()) {
    auto given = decryptField(ctx, "SecPwd");
    if (!given || *given != secondary) throw wrong("原密码或二级密码错误");
  }
  // The count clears once old and secondary passwords pass, so a badly formed new password costs
  // no try.
  tries.wrong = 0;
  auto newPassword = decryptField(ctx, "NewPwd");
  // The new password must be 6 to 15 letters or digits.
  if (!newPassword || !platform::regexMatches("[A-Za-z0-9]{6,15}", *newPassword))
    throw CommandError(codes::kBadNewPassword, "新密码格式错误");
  // A storePassword hook in the settings, when set, receives the new password as well as the
  // account record.
  if (ctx.settings().storePassword)
    ctx.settings().storePassword(platform::jsonText(account, "UserId"), *newPassword);
  account["password"] = *newPassword;
  return okReply(nullptr, "密码修改成功");
}

Envelope checkSecondaryPassword(CommandContext& ctx) {
  Json& account = ctx.accountOf(ctx.text("UserId"));
  // Answers only whether a secondary password is set, never its value.
  if (platform::jsonText(account, "secondaryPassword").empty())
    throw CommandError(codes::kNoSecondaryPassword, "该账号未设置二级密码");
  return okReply(Json{{"HasSecPwd", 1}});
}

Envelope checkSecurityQuestion(CommandContext& ctx) {
  Json& account = ctx.account();
  std::string question = platform::jsonText(account, "securityQuestion");
  if (question.empty()) throw CommandError(kSecurityQuestionUnset, "该账号未设置密码保护问题");
  return okReply(Json{{"question", question}});
}

Envelope setSecurityQuestion(CommandContext& ctx) {
  Json& account = ctx.account();
  std::string question = ctx.text("question");
  std::string answer = ctx.text("answer");
  // Counted in UTF-16 units, so six Chinese characters reach the minimum of 6.
  auto length = platform::utf16Length(answer);
  if (question.empty()) throw CommandError(codes::kBadField, "请选择密码保护问题");
  if (length < 6 || length > 16) throw CommandError(kBadAnswer, "答案的长度必须为6-16个字符");
  account["securityQuestion"] = question;
  account["securityAnswer"] = answer;
  return okReply(nullptr, "密保设置成功");
}

Envelope bindMobile(CommandContext& ctx) {
  Json& account = ctx.account();
  std::string mobile = ctx.text("mobile");
  if (!isMobileNumber(mobile)) throw CommandError(codes::kBadField, "手机号码格式错误");
  if (hasBoundMobile(account)) throw CommandError(codes::kMobileTaken, "该账号已绑定手机号");
  // A number bound to any account is refused before a code goes out.
  for (const auto& [id, other] : ctx.data().accounts)
    if (hasBoundMobile(other) && platform::jsonText(other, "Mobile") == mobile)
      throw CommandError(codes::kMobileTaken, "该手机号已被绑定");
  auto& sms = sendSms(ctx, "bind", platform::jsonText(account, "UserId"), mobile);
  return okReply(Json{{"bid", sms.id}}, "验证码已发送");
}

Envelope checkBindCode(CommandContext& ctx) {
  Json& account = ctx.account();
  auto& sms = checkSms(ctx, ctx.integer("bid"), "bind", platform::jsonText(account, "UserId"),
                       ctx.integer("verificationCode"), nullptr);
  // Checked again when the code comes back, as another account may have bound the number
  // meanwhile.
  for (const auto& [id, other] : ctx.data().accounts)
    if (hasBoundMobile(other) && platform::jsonText(other, "Mobile") == sms.mobile)
      throw CommandError(codes::kMobileTaken, "该手机号已被绑定");
  sms.used = true;
  account["IsBindMobile"] = 1;
  account["Mobile"] = sms.mobile;
  return okReply(nullptr, "手机绑定成功");
}

Envelope unbindMobile(CommandContext& ctx) {
  Json& account = ctx.account();
  std::string mobile = ctx.text("mobile");
  if (!hasBoundMobile(account) || platform::jsonText(account, "Mobile") != mobile)
    throw CommandError(kMobileMismatch, "手机号与绑定手机号不一致");
  auto& sms = sendSms(ctx, "unbind", platform::jsonText(account, "UserId"), mobile);
  return okReply(Json{{"bid", sms.id}}, "验证码已发送");
}

Envelope checkUnbindCode(CommandContext& ctx) {
  Json& account = ctx.account();
  auto& sms = checkSms(ctx, ctx.integer("bid"), "unbind", platform::jsonText(account, "UserId"),
                       ctx.integer("verificationCode"), nullptr);
  sms.used = true;
  account["IsBindMobile"] = 0;
  account["Mobile"] = "";
  return okReply(nullptr, "验证成功");
}

Envelope switchSms(CommandContext& ctx) {
  Json& account = ctx.account();
  long long set = ctx.integer("set");
  long long to = ctx.integer("to");
  std::string phone = ctx.text("phone");
  // Only the secure-login bit goes through a code, and the purpose "safer:0" or "safer:1" carries
  // the direction, so a code sent to turn it on cannot turn it off.
  if (set != kSecureLoginBit || (to != 0 && to != 1))
    throw CommandError(codes::kBadField, "参数错误：set/to");
  if (!hasBoundMobile(account) || platform::jsonText(account, "Mobile") != phone)
    throw CommandError(kMobileMismatch, "手机号与绑定手机号不一致");
  auto& sms =
      sendSms(ctx, "safer:" + std::to_string(to), platform::jsonText(account, "UserId"), phone);
  return okReply(Json{{"vid", sms.id}, {"sign", sms.sign}}, "验证码已发送");
}

Envelope saferConfig(CommandContext& ctx) {
  Json& account = ctx.account();
  long long set = ctx.integer("set");
  long long to = ctx.integer("to");
  if ((set != kReminderBit && set != kSecureLoginBit) || (to != 0 && to != 1))
    throw CommandError(codes::kBadField, "参数错误：set/to");
  // The reminder bit changes without a code; the secure-login bit needs vid, vercode and sign of a
  // switchsms code for the same direction.
  if (set == kSecureLoginBit) {
    std::string sign = ctx.text("sign");
    auto& sms = checkSms(ctx, ctx.integer("vid"), "safer:" + std::to_string(to),
                         platform::jsonText(account, "UserId"), ctx.integer("vercode"), &sign);
    sms.used = true;
  }
  long long flags = platform::jsonInteger(account, "SaferFlag").value_or(0);
  // With flags 0x200, setting 0x400 to 1 gives 0x600; setting it to 0 clears only that bit.
  flags = to ? (flags | set) : (flags & ~set);
  account["SaferFlag"] = flags;
  return okReply(Json{{"SaferFlag", flags}}, "设置成功");
}

Envelope newDeviceCode(CommandContext& ctx) {
  auto it = ctx.data().deviceChecks.find(ctx.text("take"));
  if (it == ctx.data().deviceChecks.end())
    throw CommandError(kVerificationGone, "验证已失效，请重新登录");
  // User and mobile come from the device check, not from the request.
  auto& sms = sendSms(ctx, kDevicePurpose + it->first, it->second.userId, it->second.mobile);
  return okReply(Json{{"vid", sms.id}, {"sign", sms.sign}}, "验证码已发送");
}

Envelope checkNewDeviceCode(CommandContext& ctx) {
  std::string sign = ctx.text("sign");
  // With empty purpose and user, any new-device code with matching id, digits and sign passes.
  auto& sms = checkSms(ctx, ctx.integer("vid"), "", "", ctx.integer("vercode"), &sign);
  std::string take = sms.purpose.substr(std::string_view(kDevicePurpose).size());
  auto check = ctx.data().deviceChecks.find(take);
  if (check == ctx.data().deviceChecks.end())
    throw CommandError(kVerificationGone, "验证已失效，请重新登录");
  sms.used = true;
  // The device joins knownDevices, made an array first when it is not one, so the next
  // GetUserLoginInfo from it passes; the check is erased either way, so a take serves once.
  if (auto* account = ctx.data().account(check->second.userId)) {
    if (!(*account)["knownDevices"].is_array()) (*account)["knownDevices"] = Json::array();
    (*account)["knownDevices"].push_back(check->second.devid);
  }
  ctx.data().deviceChecks.erase(check);
  return okReply(nullptr, "验证成功");
}

Envelope answerOperation(CommandContext& ctx) {
  Json& account = ctx.account();
  std::string userId = platform::jsonText(account, "UserId");
  long long optid = ctx.integer("optid");
  long long optrst = ctx.integer("optrst");
  std::string optsign = ctx.text("optsign");
  const Json* message = ctx.data().operationMessage(userId, optid);
  if (!message) throw CommandError(kOperationGone, "该操作已失效");
  // The message's "msg" is itself JSON text; when it does not parse, an empty object stands in,
  // whose optsign is empty.
  Json inner = platform::parseJson(platform::jsonText(*message, "msg")).value_or(Json::object());
  if (platform::jsonText(inner, "optsign") != optsign)
    throw CommandError(kOperationGone, "该操作已失效");
  // An operation is decided once, within its time.
  for (const auto& answer : ctx.data().operationAnswers)
    if (answer.userId == userId && answer.optid == optid)
      throw CommandError(kOperationGone, "该操作已失效");
  double date = static_cast<double>(platform::jsonInteger(*message, "date").value_or(0));
  double timeout = static_cast<double>(platform::jsonInteger(inner, "opttimeout").value_or(0));
  // The operation stays open until its date plus opttimeout.
  if (ctx.now() > date + timeout) throw CommandError(kOperationGone, "该操作已超时");
  // Recording the answer makes any later answer for the same optid refused.
  ctx.data().operationAnswers.push_back({userId, optid, optrst});
  return okReply(nullptr, "操作成功");
}

}  // namespace

// Each entry pairs the command name the client sends with its session rule and handler.
void AccountCommands::addTo(CommandTable& table) {
  using enum SessionRule;
  table["GetUserLoginInfo"] = {kRequired, getUserLoginInfo};
  table["VrkAutoLogin"] = {kRequiredByName, qrCodeLogin};
  table["UploadImageFile"] = {kRequired, uploadHeadImage};
  table["UpdatePWD"] = {kRequired, updatePassword};
  table["CheckAccountSecPwdByUserId"] = {kNone, checkSecondaryPassword};
  table["CheckSecurityQuestionByUserId"] = {kNone, checkSecurityQuestion};
  table["SetSecurityQuestionByUserId"] = {kRequired, setSecurityQuestion};
  table["BindMobile"] = {kRequired, bindMobile};
  table["CheckBindVerificationCode"] = {kRequired, checkBindCode};
  table["UnbindMobile"] = {kRequired, unbindMobile};
  table["CheckUnbindVerificationCode"] = {kRequired, checkUnbindCode};
  table["appsafercfg"] = {kRequired, saferConfig};
  table["switchsms"] = {kRequired, switchSms};
  table["ndvc"] = {kNone, newDeviceCode};
  table["chkndvc"] = {kNone, checkNewDeviceCode};
  table["appchkret"] = {kRequired, answerOperation};
}

}  // namespace sim

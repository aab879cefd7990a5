#include "sim/service/WelfareCommands.h"

#include "platform/foundation/Text.h"
#include "sim/service/PaymentCommands.h"

namespace sim {

namespace {

using Json = platform::Json;

constexpr const char* kOneYuanClaim = "oneyuan";
constexpr double kOneYuanFee = 1.0;
constexpr const char* kOneYuanSubject = "App专属礼包";
// "TELK", the local date and time as yyyyMMddHHmmss and 16 random digits.
constexpr const char* kOneYuanOrderIdPattern = "TELK[0-9]{30}";
// A red packet asks for this many games played.
constexpr long long kGamesForRedPacket = 10;

const Json& welfare(CommandContext& ctx) { return ctx.data().welfare; }

std::string sessionUser(CommandContext& ctx) { return platform::jsonText(ctx.account(), "UserId"); }

Json codeReply(int code, Json data, const std::string& message) {
  return Json{{"code", code}, {"data", std::move(data)}, {"message", message}};
}

Envelope awardTypes(CommandContext& ctx) {
  return okReply(Json{{"types", welfare(ctx).value("types", Json::array())}});
}

Envelope awardCheck(CommandContext& ctx) {
  std::string type = ctx.text("awardtype");
  std::string user = sessionUser(ctx);
  const Json nums = welfare(ctx).value("awardNums", Json::object());
  long long num = nums.contains(type) ? platform::jsonInteger(nums[type]).value_or(0) : 0;
  return okReply(Json{{"rst", ctx.claimedToday(user, "award:" + type) ? 1 : 0}, {"num", num}});
}

// An award the scratch card may claim: a type on the welfare list with an amount to give.
bool awardOnOffer(CommandContext& ctx, const std::string& type) {
  const Json nums = welfare(ctx).value("awardNums", Json::object());
  if (!nums.contains(type)) return false;
  for (const auto& offered : welfare(ctx).value("types", Json::array()))
    if (platform::jsonText(offered, "type") == type) return true;
  return false;
}

Envelope awardGet(CommandContext& ctx) {
  std::string type = ctx.text("awardtype");
  std::string user = sessionUser(ctx);
  if (!awardOnOffer(ctx, type)) throw CommandError(codes::kBadField, "该福利不存在");
  if (ctx.claimedToday(user, "award:" + type)) return okReply(Json{{"rst", 1}}, "今日已领取");
  ctx.claimToday(user, "award:" + type);
  return okReply(Json{{"rst", 0}}, "领取成功");
}

Envelope appGift(CommandContext& ctx) {
  std::string user = sessionUser(ctx);
  if (ctx.claimedToday(user, "dailyhb"))
    return okReply(codeReply(-1, Json::array(), "该礼包今日已领取过"));
  ctx.claimToday(user, "dailyhb");
  return okReply(codeReply(1, welfare(ctx).value("appGift", Json::array()), "领取成功"));
}

Envelope appGiftCheck(CommandContext& ctx) {
  std::string user = sessionUser(ctx);
  return okReply(Json{{"code", 1}, {"data", ctx.claimedToday(user, "dailyhb") ? 1 : 0}});
}

// The red packet's answer code: 1 may be claimed, -2 claimed today, -3 too few games, -4 no
// bound mobile for the mobile packet, 0 no such packet.
int redPacketState(CommandContext& ctx, long long type) {
  Json& account = ctx.account();
  if (type != 1 && type != 2) return 0;
  long long games = 0;
  if (account.contains("battles"))
    games = platform::jsonInteger(account["battles"], "TL").value_or(0);
  if (ctx.claimedToday(platform::jsonText(account, "UserId"), "hongbao:" + std::to_string(type)))
    return -2;
  if (games < kGamesForRedPacket) return -3;
  if (type == 2 && platform::jsonInteger(account, "IsBindMobile").value_or(0) == 0) return -4;
  return 1;
}

Envelope redPacket(CommandContext& ctx) {
  long long type = ctx.integer("hbtype");
  int state = redPacketState(ctx, type);
  if (state != 1) {
    const char* messages[] = {"今日红包已领取过", "至少玩10局游戏才能领取红包", "请先绑定手机号"};
    std::string message = state == 0 ? "红包类型错误" : messages[-state - 2];
    return okReply(codeReply(state, nullptr, message));
  }
  ctx.claimToday(sessionUser(ctx), "hongbao:" + std::to_string(type));
  const Json amounts = welfare(ctx).value("redPackets", Json::object());
  std::string key = std::to_string(type);
  return okReply(
      codeReply(1, nullptr, amounts.contains(key) ? platform::jsonText(amounts[key]) : ""));
}

Envelope redPacketCheck(CommandContext& ctx) {
  return okReply(Json{{"code", redPacketState(ctx, ctx.integer("hbtype"))}});
}

Envelope oneYuanCheck(CommandContext& ctx) {
  std::string user = platform::jsonText(ctx.accountOf(ctx.text("uid")), "UserId");
  if (ctx.claimedToday(user, kOneYuanClaim))
    throw CommandError(codes::kOneYuanBoughtToday, "该礼包今日已购买");
  return okReply(Json{{"bought", 0}});
}

// A paid gift order: the gift counts as bought on the day it was ordered, once. Another order
// of that day paid first leaves this one paying nothing.
bool creditOneYuan(ServiceData& data, OrderBook::Order& order) {
  return data.claims
      .insert(CommandContext::claimKey(order.userId, kOneYuanClaim,
                                       platform::jsonText(order.details, "day")))
      .second;
}

// The order only opens the payment: the gift is bought once the payment app reports the order
// paid, so a cancelled or failed payment leaves it to be bought again.
Envelope oneYuanOrder(CommandContext& ctx) {
  Json& account = ctx.accountOf(ctx.text("uid"));
  std::string user = platform::jsonText(account, "UserId");
  if (ctx.text("userName") != platform::jsonText(account, "UserName"))
    throw CommandError(codes::kNoAccount, "用户不存在");
  std::string orderId = ctx.text("orderId");
  // The number goes into the signed order string: only the shape the client makes is taken.
  if (!platform::regexMatches(kOneYuanOrderIdPattern, orderId))
    throw CommandError(codes::kBadField, "参数错误：orderId");
  if (ctx.claimedToday(user, kOneYuanClaim))
    throw CommandError(codes::kOneYuanBoughtToday, "该礼包今日已购买");
  if (account.value("oneYuanWithoutPayment", false)) {
    ctx.claimToday(user, kOneYuanClaim);
    return Envelope{codes::kOneYuanGranted, "礼包已发放", nullptr};
  }
  OrderBook::Order order;
  order.id = orderId;
  order.userId = user;
  order.fee = kOneYuanFee;
  order.subject = kOneYuanSubject;
  order.openedAt = ctx.now();
  order.details = {{"day", ctx.today()}};
  order.credit = creditOneYuan;
  return okReply(PaymentCommands::openOrder(ctx, std::move(order)));
}

Envelope tenYearGift(CommandContext& ctx) {
  std::string user = sessionUser(ctx);
  Json reply = {{"ResponseData", nullptr}};
  if (ctx.claimedToday(user, "tenyear")) {
    reply["ResponseCode"] = -2;
    reply["ResponseMessage"] = "该礼包今日已领取过";
  } else {
    ctx.claimToday(user, "tenyear");
    reply["ResponseCode"] = 0;
    reply["ResponseMessage"] = "领取成功";
  }
  return okReply(reply);
}

Envelope luckyCheck(CommandContext& ctx) {
  ctx.text("uid");
  bool lucky = false;
  for (const auto& type : welfare(ctx).value("types", Json::array()))
    lucky = lucky || platform::jsonText(type, "type") == "100lucky";
  return okReply(Json{{"rst", lucky ? 1 : 0}});
}

}  // namespace

void WelfareCommands::addTo(CommandTable& table) {
  using enum SessionRule;
  table["AwardType"] = {kNone, awardTypes};
  table["AwardCheck"] = {kRequired, awardCheck};
  table["AwardGet"] = {kRequired, awardGet};
  table["dailyhb"] = {kRequired, appGift};
  table["chkdailyhb"] = {kRequired, appGiftCheck};
  table["2016hongbao"] = {kRequired, redPacket};
  table["2016hbchk"] = {kRequired, redPacketCheck};
  table["chkdailyoneyuan"] = {kNone, oneYuanCheck};
  table["dailyoneyuan_Srv"] = {kNone, oneYuanOrder};
  table["tygift"] = {kRequired, tenYearGift};
  table["chklucky"] = {kNone, luckyCheck};
}

}  // namespace sim

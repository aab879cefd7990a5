#include "sim/service/PaymentCommands.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/foundation/Text.h"

namespace sim {

namespace {

using Json = platform::Json;

constexpr int kNoOrder = 2601;
constexpr int kBadAmount = 2602;
constexpr int kNoVoucher = 2603;
// One yuan buys this much of the platform currency.
constexpr long long kCurrencyPerYuan = 100;
constexpr double kMaxYuan = 100000;

const Json* voucherType(CommandContext& ctx, long long typeId) {
  const Json& types = member(ctx.data().recharge, "voucherTypes");
  if (!types.is_array()) return nullptr;
  for (const auto& type : types)
    if (platform::jsonInteger(type, "TypeId").value_or(-1) == typeId) return &type;
  return nullptr;
}

double discountFor(const Json& type, double money) {
  double minimum = platform::jsonDouble(type.value("MinMoney", Json(0))).value_or(0);
  return money >= minimum ? platform::jsonDouble(type.value("Discount", Json(0))).value_or(0) : 0;
}

double rebate(CommandContext& ctx) {
  const Json& info = member(member(member(ctx.data().recharge, "types"), "data"), "info");
  if (!info.is_array() || info.empty()) return 0;
  return platform::jsonDouble(info[0].value("Rebate", Json(0))).value_or(0);
}

Envelope rechargeTypes(CommandContext& ctx) {
  return okReply(member(ctx.data().recharge, "types"));
}

bool usable(CommandContext& ctx, const Json& voucher) {
  return platform::jsonDouble(voucher.value("DisableTime", Json(0))).value_or(0) > ctx.now();
}

Json usableVouchers(CommandContext& ctx, Json& account) {
  Json out = Json::array();
  if (account.contains("vouchers") && account["vouchers"].is_array())
    for (const auto& voucher : account["vouchers"])
      if (usable(ctx, voucher)) out.push_back(voucher);
  return out;
}

// Where the account's voucher of that type and item is in its list; nothing when it has none.
std::optional<std::size_t> voucherIndex(Json& account, long long typeId, long long itemId) {
  if (!account.contains("vouchers") || !account["vouchers"].is_array()) return std::nullopt;
  const auto& own = account["vouchers"];
  for (std::size_t i = 0; i < own.size(); ++i)
    if (platform::jsonInteger(own[i], "ItemTypeId").value_or(-1) == typeId &&
        platform::jsonInteger(own[i], "ItemId").value_or(-1) == itemId)
      return i;
  return std::nullopt;
}

// The player's voucher of that type and item when it can pay now: not expired. An order opens
// without a session (anybody may open one for an account name), so it reserves nothing: the
// voucher is spent by the first of its orders that is paid.
Json* usableVoucher(CommandContext& ctx, Json& account, long long typeId, long long itemId) {
  auto index = voucherIndex(account, typeId, itemId);
  if (!index) return nullptr;
  Json& voucher = account["vouchers"][*index];
  return usable(ctx, voucher) ? &voucher : nullptr;
}

// A paid recharge: the currency for the full amount, the points for what was paid, and the
// voucher spent. An order whose voucher another order has spent pays nothing.
bool creditRecharge(ServiceData& data, OrderBook::Order& order) {
  Json* account = data.account(order.userId);
  if (!account) return false;
  auto typeId = platform::jsonInteger(order.details, "voucherTypeId").value_or(0);
  auto itemId = platform::jsonInteger(order.details, "voucherItemId").value_or(0);
  if (typeId != 0 || itemId != 0) {
    auto index = voucherIndex(*account, typeId, itemId);
    if (!index) return false;
    (*account)["vouchers"].erase(*index);
  }
  (*account)["tongBao"] = platform::jsonInteger(*account, "tongBao").value_or(0) +
                          platform::jsonInteger(order.details, "DepositQty").value_or(0);
  (*account)["points"] = platform::jsonInteger(*account, "points").value_or(0) +
                         platform::jsonInteger(order.details, "Points").value_or(0);
  return true;
}

// An amount of money as the client writes it: plain decimal digits with at most two decimals
// (fen), more than nothing and no more than the service takes at once.
double yuanAmount(CommandContext& ctx, const std::string& name) {
  const std::string text = ctx.text(name);
  if (!platform::regexMatches("[0-9]{1,6}(\\.[0-9]{1,2})?", text))
    throw CommandError(kBadAmount, "充值金额错误");
  const double fee = std::strtod(text.c_str(), nullptr);
  if (!(fee >= 0.01) || fee > kMaxYuan) throw CommandError(kBadAmount, "充值金额错误");
  return fee;
}

Envelope rechargeOrder(CommandContext& ctx) {
  Json* account = ctx.data().accountByName(ctx.text("userName"));
  if (!account) throw CommandError(codes::kNoAccount, "用户不存在");
  const double fee = yuanAmount(ctx, "total_fee");
  double discount = 0;
  auto typeId = ctx.optionalInteger("voucher_typeid");
  auto itemId = ctx.optionalInteger("voucher_itemid");
  if (typeId || itemId) {
    Json* voucher = usableVoucher(ctx, *account, typeId.value_or(0), itemId.value_or(0));
    const Json* type = voucherType(ctx, typeId.value_or(0));
    if (!voucher || !type) throw CommandError(kNoVoucher, "代金券不可用");
    // The amount paid is after the discount; the voucher's condition is on the full amount.
    double full = fee + platform::jsonDouble(type->value("Discount", Json(0))).value_or(0);
    discount = discountFor(*type, full);
    if (discount <= 0) throw CommandError(codes::kVoucherNotMet, "金额不符合代金券使用条件");
  }
  OrderBook::Order order;
  order.id = OrderBook::newOrderId(ctx.now());
  order.userId = platform::jsonText(*account, "UserId");
  order.fee = fee;
  order.subject = platform::jsonText(member(ctx.data().recharge, "merchant"), "subject");
  order.openedAt = ctx.now();
  order.details = {{"DepositQty", std::llround((fee + discount) * kCurrencyPerYuan)},
                   {"Points", std::llround(fee * rebate(ctx))},
                   {"Discount", discount},
                   {"linkAddr", ctx.textOr("linkAddr", "")},
                   {"voucherTypeId", typeId.value_or(0)},
                   {"voucherItemId", itemId.value_or(0)}};
  order.credit = creditRecharge;
  return okReply(PaymentCommands::openOrder(ctx, std::move(order)));
}

// What the order brought so far, in the two keys the app reads: the amount paid, and the
// currency only once it is credited.
Envelope orderDetails(CommandContext& ctx) {
  const OrderBook::Order* order = ctx.data().orders.find(ctx.text("orderId"));
  if (!order || order->userId.empty() || order->userId != ctx.text("userId"))
    throw CommandError(kNoOrder, "订单不存在");
  bool credited = order->state == OrderBook::State::kCredited;
  return okReply(Json{
      {"Total_fee", order->fee},
      {"DepositQty", credited ? order->details.value("DepositQty", Json(0)) : Json(0)},
  });
}

Envelope vouchers(CommandContext& ctx) {
  Json& account = ctx.account();
  Json infos = Json::array();
  for (const auto& voucher : usableVouchers(ctx, account))
    infos.push_back({{"ItemTypeId", voucher.value("ItemTypeId", Json(0))},
                     {"ItemId", voucher.value("ItemId", Json(0))},
                     {"DisableTime", voucher.value("DisableTime", Json(0))}});
  Json types = Json::array();
  for (const auto& type : ctx.data().recharge.value("voucherTypes", Json::array()))
    types.push_back({{"TypeId", type.value("TypeId", Json(0))},
                     {"Title", type.value("Title", Json(""))},
                     {"Desc", type.value("Desc", Json(""))}});
  return okReply(Json{{"ResCode", 0},
                      {"RowCount", infos.size()},
                      {"Infos", infos.empty() ? Json() : infos},
                      {"TELK_VoucherType", types}});
}

// The discount of a voucher type the player holds a usable voucher of, for an amount.
Envelope voucherDiscount(CommandContext& ctx) {
  Json& account = ctx.account();
  long long typeId = ctx.integer("vouid");
  const Json* type = voucherType(ctx, typeId);
  bool owned = false;
  for (const auto& voucher : usableVouchers(ctx, account))
    owned = owned || platform::jsonInteger(voucher, "ItemTypeId").value_or(-1) == typeId;
  if (!type || !owned) throw CommandError(kNoVoucher, "代金券不可用");
  return okReply(Json{{"Discount", discountFor(*type, ctx.number("money"))}});
}

}  // namespace

std::string PaymentCommands::openOrder(CommandContext& ctx, OrderBook::Order order) {
  auto& book = ctx.data().orders;
  OrderBook::Order* opened = book.open(std::move(order));
  if (!opened) throw CommandError(codes::kServerFault, "订单号重复");
  return book.orderString(*opened, member(ctx.data().recharge, "merchant"));
}

void PaymentCommands::addTo(CommandTable& table) {
  using enum SessionRule;
  table["GetAllRechargeType"] = {kNone, rechargeTypes};
  table["RechargeAlipay_Srv"] = {kNone, rechargeOrder};
  table["CheckRechargeOrderByOrderId"] = {kNone, orderDetails};
  table["chkvoucher"] = {kRequired, vouchers};
  table["calcvoucher"] = {kNone, voucherDiscount};
}

}  // namespace sim

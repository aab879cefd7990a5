#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace sim {

class ServiceData;

// The orders the sim hands to the payment app. An order is opened unpaid under a fresh number,
// goes out as a signed order string that names the sim's notify address, turns paid when the
// payment app calls that address for it, and is then credited by what its opener asked for
// (currency, a gift) exactly once.
class OrderBook {
 public:
  using Json = platform::Json;

  enum class State { kUnpaid = 0, kPaid = 1, kCredited = 2 };

  struct Order;
  // What a paid order brings the player; runs once, with the data set the order lives in.
  // False when the order can no longer bring it (what it spends is gone): the payment is then
  // refused and the order stays unpaid.
  using Credit = std::function<bool(ServiceData& data, Order& order)>;

  struct Order {
    std::string id;
    std::string userId;
    double fee = 0;  // yuan the player pays
    std::string subject;
    double openedAt = 0;
    State state = State::kUnpaid;
    std::string sign;
    std::string tradeNo;            // the payment app's number, once paid
    Json details = Json::object();  // what the opener keeps for itself
    Credit credit;
  };

  // kLate: reported after the order's pay window.
  enum class NotifyResult { kCredited, kAlreadyPaid, kUnknownOrder, kRefused, kLate };

  // Where the payment app reports a payment, on the service host.
  static constexpr const char* kNotifyPath = "/pay/notify";
  // How long an order can be paid ("it_b_pay").
  static constexpr double kPayWindowSeconds = 30 * 60;

  OrderBook();

  // "TELK", the time in the service's time zone as yyyyMMddHHmmss, and 16 decimal digits from
  // the system's cryptographic generator: 34 characters.
  static std::string newOrderId(double now);

  // Opens an unpaid order under its id; null when the id is taken.
  Order* open(Order order);
  Order* find(const std::string& id);
  const std::map<std::string, Order>& orders() const { return orders_; }
  // Unpaid and still inside its pay window.
  static bool isOpen(const Order& order, double now) {
    return order.state == State::kUnpaid && now - order.openedAt < kPayWindowSeconds;
  }

  // The signed order string of an order (key="value" fields joined by "&", out_trade_no the
  // third); the notify address names "{host}", which the reply's host replaces.
  std::string orderString(Order& order, const Json& merchant);

  // A payment the payment app reports at `now`: `out_trade_no`, `total_fee`, `trade_status` and
  // the order's `sign` must all match an order, within its pay window; the first good report
  // credits it.
  NotifyResult notify(const std::map<std::string, std::string>& fields, ServiceData& data,
                      double now);

 private:
  std::string signature(const std::string& text) const;

  std::string key_;
  std::map<std::string, Order> orders_;
};

}  // namespace sim

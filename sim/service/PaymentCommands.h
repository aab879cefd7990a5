#pragma once

#include <string>

#include "sim/service/CommandContext.h"
#include "sim/service/OrderBook.h"

namespace sim {

// Payment commands: recharge types, signed recharge orders with vouchers (opened unpaid in the
// order book, credited when the payment app reports them paid), order details from the order's
// state, the player's usable vouchers and their discounts.
class PaymentCommands {
 public:
  static void addTo(CommandTable& table);
  // Opens an unpaid order in the book and answers the server-signed order string the payment
  // app takes (its third field names the order). A number the book holds already is refused.
  static std::string openOrder(CommandContext& ctx, OrderBook::Order order);
};

}  // namespace sim
